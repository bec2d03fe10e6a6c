// What a host sets, in the orders hosts set it: values restored by
// setParameter before the first resume, rate changes while suspended, every
// host parameter automated before every block. Nothing it sets is lost or
// overtaken: the instrument plays at the rate set last, the engine plays the
// values set last, and no block has to re-send the whole record.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/sound/EngineThread.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/SignalMeasures.h"

using namespace lumo::plugin;

namespace {

constexpr VstInt32 kHostBlock = 512;
constexpr int kNoteA4 = 69;
constexpr double kA4Hz = 440.0;

// A plain sound from host parameters alone: oscillator 1 through an open
// filter, nothing that moves its pitch or adds another.
const std::vector<std::pair<int, float>> kPlainSound = {
    {VOLUME, 0.7f},           {PORTAMENTO, 0.0f},       {TUNE, 0.5f},          {DETUNE_VOIES, 0.0f},
    {DRY_WET_CHORUS, 0.0f},   {DRY_WET_DELAI, 0.0f},    {PITCH_WHEEL_CONTROL, 0.5f},
    {MODULATION_WHEEL_CONTROL, 0.0f},                   {FOOT_WHEEL_CONTROL, 0.0f},
    {MIXE_MODULATION, 0.0f},  {LEVEL_OSC1, 1.0f},       {LEVEL_OSC2, 0.0f},    {LEVEL_OSC3, 0.0f},
    {LEVEL_NOISE, 0.0f},      {LEVEL_EXT, 0.0f},        {CUT_OFF, 1.0f},       {EMPHASIS, 0.0f},
    {AMOUNT, 0.0f},           {TEMPS_ATTAQUE_VCA, 0.0f}, {LEVEL_SUSTAIN_VCA, 1.0f},
    {MODULATION01_AMOUNT, 0.0f}, {MODULATION02_AMOUNT, 0.0f}, {MODULATION03_AMOUNT, 0.0f},
    {MODULATION04_AMOUNT, 0.0f}, {MODULATION05_AMOUNT, 0.0f}, {MODULATION06_AMOUNT, 0.0f},
    {MODULATION07_AMOUNT, 0.0f}, {MODULATION08_AMOUNT, 0.0f}, {FORMANT_DRY_WET, 0.0f}};

class HostOrder : public lumo::testing::PluginTest {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override { plugin.reset(); }

  void fresh() {
    plugin.reset();
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    effect = plugin->getAeffect();
  }

  void set(int index, float value) { effect->setParameter(effect, index, value); }
  VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, 0, value, nullptr, opt);
  }
  void play(int note, int velocity) {
    lumo::testing::MidiEventList events;
    events.add(0, velocity > 0 ? 0x90 : 0x80, static_cast<unsigned char>(note), static_cast<unsigned char>(velocity));
    effect->dispatcher(effect, effProcessEvents, 0, 0, events.get(), 0.0f);
  }
  // The left channel of `frames` rendered in host blocks of `block`.
  std::vector<double> render(int frames, int block = kHostBlock) {
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    std::vector<double> out;
    float* outputs[2] = {left.data(), right.data()};
    for (int done = 0; done < frames; done += block) {
      effect->processReplacing(effect, nullptr, outputs, block);
      out.insert(out.end(), left.begin(), left.end());
    }
    return out;
  }
  // The pitch of note A4 held for half a second at `rate`, from its last 0.3 s.
  double pitchOfA4(float rate) {
    play(kNoteA4, 100);
    const std::vector<double> sound = render(int(rate / 2));
    const std::vector<double> tail(sound.end() - std::ptrdiff_t(0.3 * rate), sound.end());
    return lumo::testing::crossingFrequency(tail, rate);
  }

  std::unique_ptr<LumoBrakV> plugin;
  AEffect* effect = nullptr;
};

// ---- The rate set last, whatever came before it ----

TEST_F(HostOrder, ARateSetWhileSuspendedAfterValuesPlaysNoteA4At440Hz) {
  struct Case {
    const char* what;
    std::function<void()> beforeTheRate;
  };
  const auto restore = [this] {
    for (const auto& [index, value] : kPlainSound) set(index, value);
  };
  const auto changes = [this, restore](int count) {
    return [this, restore, count] {
      restore();
      for (int n = 0; n < count; ++n) set(CUT_OFF, 0.5f + 0.5f * float(n % 2));
      set(CUT_OFF, 1.0f);
    };
  };
  const std::vector<Case> cases = {
      {"the host's values restored in two passes", [restore] { restore(), restore(); }},
      {"16 changes of one value", changes(16)},
      {"2000 changes of one value", changes(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.beforeTheRate();  // a fresh instance, not resumed yet
    dispatch(effSetSampleRate, 0, 96000.0f);
    dispatch(effSetBlockSize, kHostBlock);
    dispatch(effMainsChanged, 1);
    EXPECT_NEAR(pitchOfA4(96000.0f), kA4Hz, kA4Hz * 0.01);
    // Suspended again: a rate and more values, then resumed.
    dispatch(effMainsChanged, 0);
    c.beforeTheRate();
    dispatch(effSetSampleRate, 0, 48000.0f);
    dispatch(effMainsChanged, 1);
    EXPECT_NEAR(pitchOfA4(48000.0f), kA4Hz, kA4Hz * 0.01) << "after a second suspension";
  }
}

// An effect switched on before the host resumes has its memory from the
// worker by the first block, as one switched on between blocks has it.
TEST_F(HostOrder, AnEffectSwitchedOnBeforeTheFirstResumeHasItsLinesAtTheFirstBlock) {
  plugin->setParameter(ON_CHORUS, 0.0f);
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  ASSERT_FALSE(plugin->engine().effectHasLines(lumo::engine::kLinedChorus));
  plugin->setParameter(ON_CHORUS, 1.0f);
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  dispatch(effMainsChanged, 1);
  render(64, 64);
  EXPECT_TRUE(plugin->engine().effectHasLines(lumo::engine::kLinedChorus));
}

// The start-up preset's effects have their memory with the instance: a
// host that resumes and renders at once (an offline render) hears their
// first block, every time alike, whatever another thread is doing.
TEST_F(HostOrder, TheStartUpPresetsEffectsHaveTheirLinesAtTheFirstBlock) {
  const lumo::testing::LibraryTree library(data);
  library.addBank(0, "Bank");
  library.addSubBank(0, 0, "Sub");
  library.addPreset(0, 0, 0, "Echoes",
                    "VOLUME 0.5\nSPEED_CHORUS 0.15\nDEPTH_CHORUS 0.3\nDRY_WET_CHORUS 0.33\nON_CHORUS 1\n"
                    "SPEED_DELAI_LEFT 0.3\nDEPTH_DELAI_LEFT 0.35\nSPEED_DELAI_RIGHT 0.4\nDEPTH_DELAI_RIGHT 0.35\n"
                    "DRY_WET_DELAI 0.3\nON_DELAI 1\nSYNC_DELAI 0\n");
  fresh();
  ASSERT_EQ(plugin->getParameter(ON_DELAI), 1.0f) << "the start-up sound is the preset";
  dispatch(effMainsChanged, 1);
  render(64, 64);
  EXPECT_TRUE(plugin->engine().effectHasLines(lumo::engine::kLinedChorus));
  EXPECT_TRUE(plugin->engine().effectHasLines(lumo::engine::kLinedDelay));
}

// ---- Every host parameter, every block ----

// A host's storms of every host parameter (45 requests each), the matrix
// switched by the editor within them (16 more each time), on the threads
// that set them: a thread that may wait
// takes the engine once the hand-over queue runs short, the host's audio
// thread between its blocks takes it where no render runs, and a thread
// that must not wait while a render is under way (the record's owner
// applying the values a host left while it held the record) hands over
// what it has: three storms fit the queue.
TEST_F(HostOrder, EveryHostParameterAutomatedBeforeEveryBlockLandsWithoutACatchUp) {
  constexpr int kBlock = 64;
  enum class Setter { ThisThread, HostAudioThread, NoWaitDuringARender };
  struct Case {
    const char* what;
    Setter setter;
    int storms;       // of every host parameter, before each block
    bool matrix;      // opened or closed by the editor after every eighth value
    int blocks;
  };
  const Case cases[] = {
      {"one storm before every block", Setter::ThisThread, 1, false, 300},
      {"two storms before every block, the matrix switched within them", Setter::ThisThread, 2, true, 60},
      {"the same from the host's audio thread between its blocks", Setter::HostAudioThread, 2, true, 60},
      {"three storms from a thread that must not wait while a render is under way", Setter::NoWaitDuringARender, 3,
       false, 20},
  };
  // Smooth ramps, each parameter at its own pace, within its upper half.
  const auto ramp = [](int index, int step) {
    return 0.5f + 0.4f * float(std::sin(0.05 * double(step) * (1.0 + 0.1 * index)));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    dispatch(effSetSampleRate, 0, 48000.0f);
    dispatch(effSetBlockSize, kBlock);
    dispatch(effMainsChanged, 1);
    for (const auto& [index, value] : kPlainSound) set(index, value);
    if (c.matrix) {
      // Every row of the matrix wired (the mod wheel, at rest, to a
      // destination of its own): opening the matrix hands over 32 requests.
      ProgramRecord record = *plugin->currentRecord();
      const float destinations[ParameterDispatch::kMatrixRows] = {11.0f, 0.0f, 1.0f, 3.0f, 4.0f, 6.0f, 7.0f, 12.0f};
      for (int row = 0; row < ParameterDispatch::kMatrixRows; ++row) record.modulation[row] = {destinations[row], 4.0f, 0.5f};
      ASSERT_EQ(plugin->setChunk(&record, VstInt32(sizeof record), false), 0);
    }
    play(48, 100);
    play(55, 100);
    const int lastStep = c.blocks * c.storms - 1;
    const auto storms = [&](int block) {
      for (int storm = 0; storm < c.storms; ++storm)
        for (int index = 0; index < kHostParameterCount; ++index) {
          set(index, ramp(index, block * c.storms + storm));
          if (c.matrix && index % 8 == 7) plugin->setParameter(TRAPPE_MODUL, float(index % 16 == 7));
        }
    };
    int catchUps = 0;
    const auto blocks = [&] {
      for (int block = 0; block < c.blocks; ++block) {
        if (c.setter != Setter::NoWaitDuringARender) {
          storms(block);
        } else {
          // A render under way on the host's audio thread, as long as the storms last.
          std::atomic<bool> inside{false}, done{false};
          std::thread audio([&] {
            const ProcessLockImpl::AudioSection section(plugin->liveProgram().processLock());
            inside = section.entered();
            while (!done) std::this_thread::yield();
          });
          while (!inside) std::this_thread::yield();
          {
            const NoWaitScope noWait(plugin->engineThreads());
            storms(block);
          }
          done = true;
          audio.join();
        }
        if (plugin->engineLink().catchUpPending()) ++catchUps;
        render(kBlock, kBlock);
      }
    };
    if (c.setter == Setter::HostAudioThread) {
      std::thread audio([&] {
        render(kBlock, kBlock);  // its first callback makes it the host's audio thread
        blocks();
      });
      audio.join();
    } else {
      blocks();
    }
    EXPECT_EQ(catchUps, 0) << "blocks that re-sent the whole record, of " << c.blocks;
    // What the engine plays is the last value set: setting it again inside a
    // callback (directly) changes nothing.
    const float cutoff = plugin->engine().inspectVoice(0).filterCutoff;
    {
      const lumo::plugin::EngineThreadScope audioThread(plugin->engineThreads(), true);
      plugin->setParameter(CUT_OFF, ramp(CUT_OFF, lastStep));
    }
    render(kBlock, kBlock);
    EXPECT_EQ(plugin->engine().inspectVoice(0).filterCutoff, cutoff);
    for (int index = 0; index < kHostParameterCount; ++index)
      EXPECT_FLOAT_EQ(plugin->getParameter(index), ramp(index, lastStep)) << index;
  }
}

}  // namespace
