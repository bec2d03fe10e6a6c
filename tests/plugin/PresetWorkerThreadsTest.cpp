// The plug-in's preset worker against the library's synchronisation: MIDI
// program changes hand loads to the worker while the editor's idle on
// another thread picks up changes another process keeps making to the tree.
// Run under the thread sanitizer, which reports any access the library lock
// does not order.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/LumoBrakVEdit.h"
#include "plugin/model/ProgramRecord.h"
#include "presets/PresetFileSettings.h"
#include "tests/plugin/PresetLibraryFixture.h"

namespace {

class PresetWorkerThreadsTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  // The library with eight presets in Keys/Bass, one for each program 0-7.
  void buildLibraryOfEightBasses() {
    buildLibrary();
    for (int i = 2; i < 8; ++i) tree.addPreset(0, 0, i, "Bass" + std::to_string(i), "VOLUME 0.5\n");
  }
};

// A MIDI program change as the host's audio thread hands it over.
void sendProgramChange(AudioEffectX& plugin, int program) {
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.midiData[0] = char(0xC0);
  event.midiData[1] = char(program);
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&event);
  plugin.processEvents(&events);
}

TEST_F(PresetWorkerThreadsTest, ProgramChangeLoadsRacingSynchronisationsSeeOneWholeLibrary) {
  buildLibraryOfEightBasses();
  lumo::presets::PresetFileSettings otherSettings = lumo::presets::makeInstrumentFileSettings();
  BankLibrary other(&otherSettings);  // another process on the same data folder
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);  // Keys/Bass: 8 presets

  AEffect* effect = plugin->getAeffect();
  std::vector<float> left(64), right(64);
  float* outputs[] = {left.data(), right.data()};
  float* inputs[] = {left.data(), right.data()};
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_NO_FATAL_FAILURE(changeAsAnotherProcess(other, round));
    // The host's GUI thread idles the editor up to a synchronisation ...
    std::thread gui([&] {
      for (int k = 0; k < LumoBrakVEdit::kIdleCallsPerLibrarySync; ++k)
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    });
    // ... while the audio thread's program change sends the worker loading.
    sendProgramChange(*plugin, round % 8);
    gui.join();
    ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    plugin->processReplacing(inputs, outputs, 64);
  }
  EXPECT_GT(plugin->presetSession().presetPositionsAppliedByWorker(), 0);
  EXPECT_EQ(plugin->presetSession().presetCount(0, 0), other.getPresetCount(0, 0));
  const lumo::plugin::PresetSession& session = plugin->presetSession();
  EXPECT_NE(session.presetName(session.currentBankIndex(), session.currentSubBankIndex(), session.currentPresetIndex()),
            "Error");
}

TEST_F(PresetWorkerThreadsTest, AChunkSetRightAfterAProgramChangeWins) {
  buildLibraryOfEightBasses();
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);  // Keys/Bass: 8 presets
  plugin->setParameter(lumo::plugin::VOLUME, 0.875f);
  void* data = nullptr;
  const VstInt32 size = plugin->getChunk(&data, false);
  const std::vector<unsigned char> saved(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);

  for (int round = 0; round < 40; ++round) {
    sendProgramChange(*plugin, 2 + round % 6);
    std::vector<unsigned char> chunk = saved;
    plugin->setChunk(chunk.data(), size, false);
    ASSERT_TRUE(plugin->waitForPresetWorker(10000));
    EXPECT_FLOAT_EQ(plugin->getParameter(lumo::plugin::VOLUME), 0.875f) << "round " << round;
  }
}

// A sound re-sent as a whole (the host's setProgram, its own chunk again)
// re-sends the preset position too. Where that names the entry the session
// is on, the worker has nothing to do: it would only take the record at some
// moment of its own, behind which a value the host sets waits a block or more,
// so that two renders of the same calls could differ. A chunk naming another
// entry still moves the session, by the worker when the library is busy.
TEST_F(PresetWorkerThreadsTest, ASoundReSentWhereTheSessionStandsLeavesTheWorkerAlone) {
  buildLibraryOfEightBasses();
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 3), 0);  // Keys/Bass: 8 presets
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  void* data = nullptr;
  const VstInt32 size = plugin->getChunk(&data, false);
  ASSERT_EQ(size_t(size), sizeof(lumo::plugin::ProgramRecord));
  lumo::plugin::ProgramRecord saved;
  std::memcpy(&saved, data, sizeof saved);
  AEffect* effect = plugin->getAeffect();
  const int byWorkerBefore = plugin->presetSession().presetPositionsAppliedByWorker();

  // Sets `record` as the host's chunk while another thread of the host holds
  // the library (a save in the editor), so the positions go to the worker.
  const auto setChunkWhileTheLibraryIsBusy = [&](lumo::plugin::ProgramRecord record) {
    std::atomic<bool> held{false}, chunkSet{false};
    std::thread editor([&] {
      const lumo::presets::LibraryLock busy;
      held = true;
      while (!chunkSet) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(sizeof record), &record, 0.0f);
    chunkSet = true;
    editor.join();
  };

  effect->dispatcher(effect, effSetProgram, 0, 0, nullptr, 0.0f);
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  EXPECT_EQ(plugin->presetSession().presetPositionsAppliedByWorker(), byWorkerBefore) << "the host's setProgram";
  setChunkWhileTheLibraryIsBusy(saved);
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  EXPECT_EQ(plugin->presetSession().presetPositionsAppliedByWorker(), byWorkerBefore) << "the same chunk again";
  EXPECT_EQ(position(*plugin), "0,0,3");

  lumo::plugin::ProgramRecord elsewhere = saved;
  elsewhere.presetPosition = 5.0f / 8.0f;
  setChunkWhileTheLibraryIsBusy(elsewhere);
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  EXPECT_GT(plugin->presetSession().presetPositionsAppliedByWorker(), byWorkerBefore);
  EXPECT_EQ(position(*plugin), "0,0,5");
}

}  // namespace
