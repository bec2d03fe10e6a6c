// A MIDI program change and the notes in the same effProcessEvents, as every
// MIDI file or sequencer part that sets its sound at its start sends them:
// the notes after it sound with its preset. Where the host renders in real
// time (a real-time scheduled audio thread, 64 frames at 48 kHz) as soon as
// the preset is in place, and held on; where it renders offline (a thread of
// its own that is not real-time scheduled, or one whose host says it renders
// offline) from their own frames, the render the same, run after run, as
// the same notes after a load of that preset. A program change to the
// preset in place, asked in range or past the last preset, cuts no note.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "presets/LibraryLock.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/plugin/RenderingHostTest.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/TestDataFolder.h"

using lumo::testing::HostCalls;
using lumo::testing::RenderingHost;

namespace {

// Preset 0 is silent; the others play a held saw, each its own cutoff.
const char* const kSilentPreset = "LEVEL_OSC1 0\nLEVEL_OSC2 0\nLEVEL_OSC3 0\nLEVEL_NOISE 0\nLEVEL_EXT 0\n";
std::string tonePreset(int preset) {
  return "LEVEL_OSC1 1\nLEVEL_OSC2 0\nLEVEL_OSC3 0\nLEVEL_NOISE 0\nVOLUME 0.8\nCUT_OFF " +
         std::to_string(0.5 + 0.05 * preset) + "\nLEVEL_SUSTAIN_VCA 1\nTEMPS_ATTAQUE_VCA 0\nON_CHORUS 0\nON_DELAI 0\n";
}
constexpr int kPresetsInSubBank = 7;

float loudestOf(const std::vector<float>& sound) {
  float peak = 0.0f;
  for (float sample : sound) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// One host call of MIDI messages (frame, status, data 1, data 2).
struct MidiAt {
  int frame;
  unsigned char status, data1, data2;
};
void sendMidi(const HostCalls& host, const std::vector<MidiAt>& messages) {
  lumo::testing::MidiEventList events;
  for (const MidiAt& m : messages) events.add(m.frame, m.status, m.data1, m.data2);
  host.effect->dispatcher(host.effect, effProcessEvents, 0, 0, events.get(), 0.0f);
}

class ProgramChangeNotes : public lumo::testing::RenderingHostTest {
 protected:
  void SetUp() override {
    RenderingHostTest::SetUp();
    tree.addBank(0, "Keys", true);
    tree.addSubBank(0, 0, "Bass");
    tree.addPreset(0, 0, 0, "Hush", kSilentPreset);
    for (int preset = 1; preset < kPresetsInSubBank; ++preset)
      tree.addPreset(0, 0, preset, "Tone" + std::to_string(preset), tonePreset(preset));
    tree.addSubBank(0, 1, "Lead");
    tree.addPreset(0, 1, 0, "LeadHush", kSilentPreset);
    tree.addPreset(0, 1, 1, "LeadTone", tonePreset(kPresetsInSubBank + 2));
  }

  // A fresh instance made on this thread, resumed, on `preset`.
  std::unique_ptr<LumoBrakV> started(float rate, VstInt32 block, int preset) {
    auto plugin = RenderingHost::make();
    if (plugin == nullptr) return plugin;
    HostCalls(*plugin).start(rate, block);
    EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, preset), 0);
    EXPECT_TRUE(plugin->waitForPresetWorker(20000));
    return plugin;
  }
};

// Real time: the program change and the note at frame 0 of one call, on the
// silent preset. The note sounds with the preset asked for, as loud as the
// same note after a load of that preset, from the block the preset is in
// place on, and sounds on, held (it used to be silent: struck with the old
// sound and cut as the load began).
TEST_F(ProgramChangeNotes, InRealTimeTheNoteAfterItSoundsWithItsPresetAndIsHeld) {
  if (!realTime) GTEST_SKIP() << "the system refuses real-time scheduling";
  constexpr float kRate = 48000.0f;
  constexpr VstInt32 kBlock = 64;
  constexpr int kBlocks = 300;
  float heard = 0.0f;
  {
    auto plugin = started(kRate, kBlock, 1);
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    sendMidi(host, {{0, 0x90, 60, 100}});
    std::vector<float> sound;
    for (int block = 0; block < kBlocks; ++block) host.render(kBlock, &sound);
    heard = loudestOf(sound);
  }
  ASSERT_GT(heard, 0.05f);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto plugin = started(kRate, kBlock, 0);
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    std::vector<float> peaks;
    std::thread([&] {
      lumo::testing::scheduleInRealTime();
      lumo::testing::SoundCardPace pace(kRate);
      for (int block = 0; block < 4; ++block) {
        host.render(kBlock);
        pace.played(kBlock);
      }
      sendMidi(host, {{0, 0xC0, 1, 0}, {0, 0x90, 60, 100}});
      for (int block = 0; block < kBlocks; ++block) {
        std::vector<float> stereo;
        host.render(kBlock, &stereo);
        peaks.push_back(loudestOf(stereo));
        pace.played(kBlock);
      }
    }).join();
    const auto first = std::find_if(peaks.begin(), peaks.end(), [&](float peak) { return peak > 0.5f * heard; });
    ASSERT_NE(first, peaks.end()) << "the note was never heard; loudest " << *std::max_element(peaks.begin(), peaks.end());
    EXPECT_NEAR(*std::max_element(peaks.begin(), peaks.end()), heard, 0.25f * heard) << "as after a load of the preset";
    EXPECT_GT(*std::min_element(first, peaks.end()), 0.25f * heard) << "the note was cut once it sounded";
    const auto onset = first - peaks.begin();
    std::printf("[ figures  ] real time: the note heard from block %d (%.1f ms after the call), held %d blocks\n",
                int(onset), double(onset) * kBlock * 1000.0 / kRate, int(peaks.end() - first));
  }
}

// Where the host renders offline. A program change, then notes at their
// frames, the first in the program change's call or 5 or 400 blocks after
// it: the render from the program change on is the render of the same
// notes after a load of that preset, sample for sample, and run after run.
TEST_F(ProgramChangeNotes, OfflineTheRenderIsTheSameNotesAfterALoadOfThatPreset) {
  constexpr float kRate = 44100.0f;
  constexpr VstInt32 kBlock = 512;
  enum class Where { PlainThread, RealTimeThreadOffline };
  struct Case {
    const char* what;
    Where where;
  };
  std::vector<Case> cases = {{"a plain thread of the host's", Where::PlainThread}};
  if (realTime)
    cases.push_back({"a real-time thread, its process level offline", Where::RealTimeThreadOffline});
  else
    std::printf("[ NOTE ] the system refuses real-time scheduling: the offline real-time thread is left out\n");
  // `byProgramChange`: the program change in the call of the first notes'
  // block; else the preset loaded on the render thread before that call.
  const auto render = [&](Where where, bool byProgramChange, int gap) {
    auto plugin = started(kRate, kBlock, 0);
    std::vector<float> sound;
    if (plugin == nullptr) return sound;
    const HostCalls host(*plugin);
    std::thread([&] {
      if (where == Where::RealTimeThreadOffline) {
        lumo::testing::scheduleInRealTime();
        RenderingHost::processLevel = kVstProcessLevelOffline;
      }
      for (int block = 0; block < 3; ++block) host.render(kBlock);
      std::vector<MidiAt> first;
      if (byProgramChange) first.push_back({0, 0xC0, 2, 0});
      else
        EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 2), 0);
      if (gap == 0) {
        first.push_back({100, 0x90, 60, 100});
        first.push_back({300, 0x90, 67, 90});
      }
      sendMidi(host, first);
      for (int block = 0; block < gap + 40; ++block) {
        if (gap > 0 && block == gap) sendMidi(host, {{100, 0x90, 60, 100}, {300, 0x90, 67, 90}});
        if (block == gap + 20) sendMidi(host, {{40, 0x80, 60, 0}});
        host.render(kBlock, block >= gap ? &sound : nullptr);
      }
    }).join();
    RenderingHost::processLevel = kVstProcessLevelUnknown;
    return sound;
  };
  for (const Case& c : cases)
    for (const int gap : {0, 5, 400}) {
      SCOPED_TRACE(std::string(c.what) + ", the notes " + std::to_string(gap) + " blocks after it");
      const std::vector<float> loaded = render(c.where, false, gap);
      ASSERT_GT(loudestOf(loaded), 0.05f) << "the notes after a load";
      for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::vector<float> changed = render(c.where, true, gap);
        ASSERT_EQ(changed.size(), loaded.size());
        std::size_t differing = 0, first = changed.size();
        for (std::size_t i = 0; i < changed.size(); ++i)
          if (std::memcmp(&changed[i], &loaded[i], sizeof(float)) != 0) {
            ++differing;
            first = std::min(first, i);
          }
        EXPECT_EQ(differing, 0u) << "from block " << (first / (2 * kBlock)) << "; peak " << loudestOf(changed)
                                 << ", after a load " << loudestOf(loaded);
      }
    }
}

// As a MIDI file starts: a bank select (the sub-bank), a program change and
// the notes, in one call, where the host renders offline. The notes sound
// with the program of the sub-bank selected, sample for sample as after a
// load of that preset, and the instance shows it.
TEST_F(ProgramChangeNotes, OfflineABankSelectAndAProgramChangeBeforeTheNotesSelectTheSubBanksPreset) {
  constexpr VstInt32 kBlock = 512;
  const auto render = [&](bool byMidi, std::string& names) {
    std::vector<float> sound;
    auto plugin = started(44100.0f, kBlock, 0);
    if (plugin == nullptr) return sound;
    const HostCalls host(*plugin);
    std::thread([&] {
      for (int block = 0; block < 3; ++block) host.render(kBlock);
      std::vector<MidiAt> call;
      if (byMidi) {
        call.push_back({0, 0xB0, 32, 2});  // the second sub-bank (values count from 1)
        call.push_back({0, 0xC0, 1, 0});
      } else {
        EXPECT_EQ(plugin->presetSession().selectPreset(0, 1, 1), 0);
      }
      call.push_back({100, 0x90, 60, 100});
      sendMidi(host, call);
      for (int block = 0; block < 30; ++block) host.render(kBlock, &sound);
    }).join();
    constexpr int kCapacity = lumo::plugin::PresetSession::kPresetNameCapacity;
    char bank[kCapacity], subBank[kCapacity], preset[kCapacity];
    plugin->presetSession().copyCurrentNames(bank, subBank, preset);
    names = std::string(bank) + "/" + subBank + "/" + preset;
    return sound;
  };
  std::string loadedNames, selectedNames;
  const std::vector<float> loaded = render(false, loadedNames);
  ASSERT_GT(loudestOf(loaded), 0.05f);
  const std::vector<float> selected = render(true, selectedNames);
  EXPECT_EQ(selectedNames, "Keys/Lead/LeadTone");
  ASSERT_EQ(selected.size(), loaded.size());
  EXPECT_EQ(std::memcmp(selected.data(), loaded.data(), loaded.size() * sizeof(float)), 0)
      << "peak " << loudestOf(selected) << ", after a load " << loudestOf(loaded);
}

// A note held on the preset in place, then a program change naming that
// preset: in range, past the last preset (taken as the last), or with a
// position written as a load writes it (3 / 7 is not 3 times 1 / 7). The
// note sounds on, as loud.
TEST_F(ProgramChangeNotes, AProgramChangeToThePresetInPlaceCutsNoNote) {
  struct Case {
    const char* what;
    int preset;
    unsigned char program;
  };
  const Case cases[] = {{"the last preset, asked in range", kPresetsInSubBank - 1, kPresetsInSubBank - 1},
                        {"the last preset, asked past it", kPresetsInSubBank - 1, kPresetsInSubBank + 2},
                        {"the last preset, asked as program 127", kPresetsInSubBank - 1, 127},
                        {"preset 3 of 7", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin = started(44100.0f, 512, c.preset);
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    sendMidi(host, {{0, 0x90, 60, 100}});
    std::vector<float> before, after;
    for (int block = 0; block < 10; ++block) host.render(512, &before);
    sendMidi(host, {{0, 0xC0, c.program, 0}});
    ASSERT_TRUE(plugin->waitForPresetWorker(20000));
    for (int block = 0; block < 10; ++block) host.render(512, &after);
    ASSERT_GT(loudestOf(before), 0.05f);
    const std::vector<float> last(after.end() - 2 * 512, after.end());
    EXPECT_GT(loudestOf(last), 0.5f * loudestOf(before)) << "the held note was cut";
  }
}

// A real-time scheduled audio thread whose host says nothing of how it
// renders, its very first call of a run a program change and a note (a
// song starting), while another thread of the host keeps the preset
// library (a save waiting for another program): effProcessEvents returns
// without waiting for the load. Served as an offline renderer before its
// blocks showed their pace, it waited for the library as long as it was kept.
TEST_F(ProgramChangeNotes, ARealTimeThreadsFirstProgramChangeWaitsForNoLoad) {
  if (!realTime) GTEST_SKIP() << "the system refuses real-time scheduling";
  auto plugin = started(48000.0f, 64, 0);
  ASSERT_NE(plugin, nullptr);
  const HostCalls host(*plugin);
  std::atomic<bool> returned{false};
  bool returnedWhileKept = false;
  {
    std::optional<lumo::presets::LibraryLock> kept;
    kept.emplace();
    std::thread audio([&] {
      lumo::testing::scheduleInRealTime();
      sendMidi(host, {{0, 0xC0, 1, 0}, {0, 0x90, 60, 100}});
      returned = true;
    });
    // A watchdog, not a figure: the call returns at once or waits for the library.
    for (int ms = 0; ms < 5000 && !returned; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    returnedWhileKept = returned;
    kept.reset();
    audio.join();
  }
  EXPECT_TRUE(returnedWhileKept) << "effProcessEvents waited for the preset library";
  ASSERT_TRUE(plugin->waitForPresetWorker(20000));
}

// A bank select and then the program number the instrument is on already
// (bank A's preset 1, then bank B's preset 1): the program change loads the
// preset of the sub-bank selected. It used to load nothing, taking the
// number in place for the preset in place.
TEST_F(ProgramChangeNotes, ABankSelectThenTheProgramNumberInPlaceLoadsTheSelectedSubBanksPreset) {
  struct Case {
    int preset;
    unsigned char program;
    const char* names;
  };
  const Case cases[] = {{0, 0, "Keys/Lead/LeadHush"}, {1, 1, "Keys/Lead/LeadTone"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    auto plugin = started(44100.0f, 512, c.preset);
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    std::thread([&] {
      host.render(512);
      sendMidi(host, {{0, 0xB0, 32, 2}, {0, 0xC0, c.program, 0}});
      host.render(512);
    }).join();
    ASSERT_TRUE(plugin->waitForPresetWorker(20000));
    constexpr int kCapacity = lumo::plugin::PresetSession::kPresetNameCapacity;
    char bank[kCapacity], subBank[kCapacity], preset[kCapacity];
    plugin->presetSession().copyCurrentNames(bank, subBank, preset);
    EXPECT_EQ(std::string(bank) + "/" + subBank + "/" + preset, c.names);
  }
}

}  // namespace
