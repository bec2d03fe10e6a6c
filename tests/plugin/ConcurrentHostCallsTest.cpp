// The host's threads meeting in one plug-in: the audio thread renders and
// plays MIDI while the main thread sets parameters, programs and chunks, and
// the preset worker loads what a program change asked for. Run under the
// thread sanitizer, which reports any access to the program record, the
// engine routing or the library that no owner orders; the checks after the
// threads meet say the sound ends where the record says.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/PreferencesStore.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/MidiEventList.h"

namespace {

using namespace lumo::plugin;

class ConcurrentHostCalls : public lumo::testing::PresetLibraryPluginTest {
 protected:
  std::unique_ptr<LumoBrakV> plugin;
  std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);

  void SetUp() override {
    buildLibrary();
    for (int i = 2; i < 8; ++i) tree.addPreset(0, 0, i, "Bass" + std::to_string(i), "VOLUME 0.5\nCUT_OFF 0.3\n");
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);  // Keys/Bass: 8 presets
    plugin->setParameter(TRAPPE_MODUL, 1.0f);      // matrix rows are wired
  }

  void render(LumoBrakV& p) {
    float* outputs[] = {left.data(), right.data()};
    float* inputs[] = {left.data(), right.data()};
    p.processReplacing(inputs, outputs, 64);
  }

  // Short MIDI messages (status, data 1, data 2) at frame 0.
  static void play(LumoBrakV& p, const std::vector<std::array<unsigned char, 3>>& messages) {
    lumo::testing::MidiEventList list;
    for (const auto& m : messages) list.add(0, m[0], m[1], m[2]);
    p.processEvents(list.get());
  }

  // The audio thread's share: a note, the modulation wheel, the pitch wheel
  // and the pedal, then a render, block after block; with `programChanges`,
  // every eighth block also sends the preset worker loading.
  void audioBlocks(int count, bool programChanges) {
    for (int block = 0; block < count; ++block) {
      const auto note = static_cast<unsigned char>(48 + block % 12);
      const auto data = static_cast<unsigned char>(block % 128);
      play(*plugin, {{0x90, note, 100},
                     {0xB0, 1, data},
                     {0xE0, 0, data},
                     {0xB0, 64, static_cast<unsigned char>(block % 2 ? 127 : 0)},
                     {0x80, note, 0}});
      if (programChanges && block % 8 == 4) play(*plugin, {{0xC0, static_cast<unsigned char>(block / 8 % 8), 0}});
      render(*plugin);
    }
  }

  // Renders until nothing is left over: MIDI held back while another thread
  // owned the record is played, and the loads it asks for are done.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      render(*plugin);
      ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    }
  }

  // The cutoff the engine's first voice runs at.
  float engineCutoff() {
    settle();
    return plugin->engine().inspectVoice(0).filterCutoff;
  }

  std::vector<unsigned char> chunkWith(int index, float value) {
    const float before = plugin->getParameter(index);
    plugin->setParameter(index, value);
    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data, false);
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    plugin->setParameter(index, before);
    return chunk;
  }
};

// Starts both sides together, so their work overlaps.
void together(const std::function<void()>& audio, const std::function<void()>& main) {
  std::atomic<int> ready{0};
  std::thread audioThread([&] {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    audio();
  });
  ready.fetch_add(1);
  while (ready.load() < 2) std::this_thread::yield();
  main();
  audioThread.join();
}

TEST_F(ConcurrentHostCalls, RenderingWhileAnotherThreadChangesTheSound) {
  const std::vector<unsigned char> chunk = chunkWith(CUT_OFF, 0.65f);
  struct Case {
    const char* what;
    int rounds;
    std::function<void(LumoBrakV&, int round)> change;  // on the main thread
    bool programChanges;                                 // the worker loads meanwhile
  };
  const auto setChunk = [&chunk](LumoBrakV& p, int) {
    std::vector<unsigned char> copy = chunk;
    p.setChunk(copy.data(), VstInt32(copy.size()), false);
  };
  const auto setProgram = [](LumoBrakV& p, int) { p.setProgram(0); };
  const std::vector<Case> cases = {
      {"parameters", 60,
       [](LumoBrakV& p, int round) {
         // Oscillator waves and switches, matrix rows, the external input,
         // motion-track markers: values and the engine routing derived from them.
         const float v = float(round % 10) / 10.0f;
         for (int index : {WAVE_OSC1, ON_OSC2, WAVE_OSC3, ON_NOISE, ON_EXT, MODULATION01_OUTPUT,
                           MODULATION01_INPUT, MODULATION02_OUTPUT, COURBE1_DEST, COURBE1_START, CUT_OFF, POLY_ON,
                           MODULATION_WHEEL_CONTROL})
           p.setParameter(index, v);
       },
       false},
      {"programs", 12, setProgram, false},
      {"chunks", 12, setChunk, false},
      {"parameters and preset loads", 30,
       [](LumoBrakV& p, int round) { p.setParameter(WAVE_OSC2, float(round % 5) / 5.0f); }, true},
      {"programs and preset loads", 12, setProgram, true},
      {"chunks and preset loads", 12, setChunk, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    together([&] { audioBlocks(40, c.programChanges); },
             [&] {
               for (int round = 0; round < c.rounds; ++round) c.change(*plugin, round);
             });
    ASSERT_NO_FATAL_FAILURE(settle());
    // Whatever came last, the engine must run at the record's cutoff: the
    // same value set anew on one thread changes nothing.
    const float cutoff = plugin->getParameter(CUT_OFF);
    const float heard = engineCutoff();
    plugin->setParameter(CUT_OFF, cutoff < 0.5f ? 0.9f : 0.1f);
    engineCutoff();
    plugin->setParameter(CUT_OFF, cutoff);
    EXPECT_EQ(heard, engineCutoff()) << "the engine follows the record";
    EXPECT_FALSE(plugin->engineLink().catchUpPending());
  }
}

TEST_F(ConcurrentHostCalls, AChunkRightAfterAProgramChangeOnTheAudioThreadWins) {
  const std::vector<unsigned char> chunk = chunkWith(VOLUME, 0.875f);
  for (int round = 0; round < 8; ++round) {
    std::atomic<bool> changed{false};
    together(
        [&] {
          // A MIDI program change sends the worker loading; rendering goes on.
          play(*plugin, {{0xC0, static_cast<unsigned char>(2 + round % 6), 0}});
          changed = true;
          audioBlocks(6, false);
        },
        [&] {
          while (!changed.load()) std::this_thread::yield();
          std::vector<unsigned char> copy = chunk;
          plugin->setChunk(copy.data(), VstInt32(copy.size()), false);
        });
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_FLOAT_EQ(plugin->getParameter(VOLUME), 0.875f) << "round " << round;
  }
}

TEST_F(ConcurrentHostCalls, AProgramChangeHeldBackDuringALoadComesAfterItUnlessAChunkCameBetween) {
  const std::vector<unsigned char> chunk = chunkWith(VOLUME, 0.875f);
  struct Case {
    const char* what;
    bool chunkBetween;
    float volume;
  };
  for (const Case& c : {Case{"played after the load", false, 0.5f}, Case{"the chunk wins", true, 0.875f}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);  // Deep: volume 0.1
    {
      ProcessLockImpl::Scope loading(plugin->liveProgram().processLock());  // another thread owns the record
      play(*plugin, {{0xC0, 3, 0}});           // Bass3: volume 0.5
    }
    if (c.chunkBetween) {
      std::vector<unsigned char> copy = chunk;
      plugin->setChunk(copy.data(), VstInt32(copy.size()), false);
    }
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_FLOAT_EQ(plugin->getParameter(VOLUME), c.volume);
  }
}

TEST_F(ConcurrentHostCalls, TwoInstancesCreatedOnTwoThreads) {
  plugin.reset();  // the last instance gone: the two below make the library and preferences anew
  std::unique_ptr<LumoBrakV> first, second;
  together([&] { second = make(); }, [&] { first = make(); });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->presetSession().bankCount(), second->presetSession().bankCount());
  EXPECT_EQ(first->presetSession().presetCount(0, 0), 8);
  EXPECT_EQ(lumo::plugin::processWideState().theBankLibrary->listenerCount(), 2u);
  ASSERT_NE(lumo::presets::thePreferences, nullptr);
  // Both play, each on its own thread, and go on two threads.
  together([&] { render(*second); },
           [&] {
             std::vector<float> l(64), r(64);
             float* outputs[] = {l.data(), r.data()};
             first->processReplacing(outputs, outputs, 64);
           });
  together([&] { second.reset(); }, [&] { first.reset(); });
  EXPECT_EQ(lumo::plugin::processWideState().theBankLibrary, nullptr) << "the last instance took the library";
  EXPECT_EQ(lumo::presets::thePreferences, nullptr);
}

// The motion recorder while the editor draws: the audio thread holds a key,
// recording into track 0 the pitch wheel it plays and playing track 1, while
// the editor's thread moves a loop marker, copies out the curves, the
// markers and the play positions as its views draw them, and stores new
// curves into track 1. Afterwards the record, the editor's copies and the
// tracks agree.
TEST_F(ConcurrentHostCalls, RecordingAndPlayingWhileTheEditorReadsAndStoresTheCurves) {
  constexpr int kPoints = MotionCurve::kPointCount;
  constexpr int kVoiceHistory = 32 * 10;
  plugin->setParameter(ON_MOTION_RECORDER, 1.0f);
  plugin->setParameter(COURBE1_RECORD_ARM, 0.75f);
  plugin->setParameter(COURBE2_DEST, 3.0f);  // track 1 moves a voice setting
  render(*plugin);
  std::vector<float> stored(kPoints, 0.0f);
  std::atomic<bool> audioDone{false};
  int rounds = 0;
  float drawn = 0.0f;  // what the editor's reads add up to, so none is left out
  together(
      [&] {
        play(*plugin, {{0x90, 48, 100}});
        for (int block = 0; block < 700; ++block) {
          play(*plugin, {{0xE0, 0, static_cast<unsigned char>(block % 128)}});
          render(*plugin);
        }
        play(*plugin, {{0x80, 48, 0}});
        render(*plugin);
        audioDone = true;
      },
      [&] {
        while (!audioDone || rounds < 50) {
          ++rounds;
          // Few hand-overs: the editor sets a marker now and then.
          if (rounds % 8 == 0) plugin->setParameter(COURBE2_START, rounds % 16 ? -0.5f : -1.0f);
          for (int track = 0; track < 4; ++track) {
            const float* curve = plugin->editorServices().getMotionCurveData(track);
            const float* history = plugin->editorServices().getMotionPlayHistory(track);
            for (int i = 0; i < kPoints; ++i) drawn += curve[i];
            for (int i = 0; i < kVoiceHistory; ++i) drawn += history[i];
          }
          const float* markers = plugin->editorServices().getMotionMarkers();
          for (int i = 0; i < 8; ++i) drawn += markers[i];
          if (rounds % 4 == 0) {
            std::fill(stored.begin(), stored.end(), float(rounds % 7) / 10.0f - 0.3f);
            plugin->editorServices().storeMotionCurve(1, stored.data());
          }
        }
      });
  settle();
  EXPECT_TRUE(std::isfinite(drawn));

  // Track 0 recorded and went back to playing at the release.
  const ProgramRecord& record = *plugin->currentRecord();
  EXPECT_EQ(plugin->editorServices().getMotionRecordState(0), 0);
  EXPECT_EQ(plugin->getParameter(COURBE1_RECORD_ARM), 0.0f);
  EXPECT_TRUE(record.curveHasData(0));
  for (int i = 0; i < kPoints; ++i) ASSERT_LE(std::fabs(record.curves[0].points[i]), 0.5f) << i;
  EXPECT_GT(record.curves[0].stopMarker, -1.0f);
  EXPECT_LT(record.curves[0].stopMarker, 0.0f) << "a pass of about a second ends early in the curve";
  EXPECT_EQ(plugin->editorServices().getMotionMarkers()[4], record.curves[0].stopMarker);
  // Track 1 holds the editor's last curve; the editor's copies are the record's.
  for (int track = 0; track < 4; ++track) {
    const float* copy = plugin->editorServices().getMotionCurveData(track);
    for (int i = 0; i < kPoints; ++i) ASSERT_EQ(copy[i], record.curves[track].points[i]) << track << " " << i;
  }
  for (int i = 0; i < kPoints; ++i) ASSERT_EQ(record.curves[1].points[i], stored[static_cast<std::size_t>(i)]) << i;
  // ... and track 1 plays it: the new key's voice reads the stored value.
  play(*plugin, {{0x90, 60, 100}});
  render(*plugin);
  render(*plugin);
  int playing = 0;
  for (int voice = 0; voice < 32; ++voice)
    if (std::fabs(plugin->engine().motionTrack(1).output(voice) - stored[0] * record.curves[1].amount) < 1e-6f) ++playing;
  EXPECT_GE(playing, 1) << "no voice reads the stored curve";
}

}  // namespace
