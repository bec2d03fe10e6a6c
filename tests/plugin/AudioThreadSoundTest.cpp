// A chunk the host sets where it renders in real time (between blocks on its
// real-time audio thread, or from inside the plug-in's render) is put in
// place a moment later, off that thread. What the host sends after it comes
// after it: notes struck after it sound with it and are not released as it
// lands, a program change after it wins over it; and a state the host saves
// after it (effGetChunk, on its main thread) is the state the same calls
// give on the thread that made the instance, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "presets/LibraryLock.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/plugin/AudioThreadSoundFixture.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/TestDataFolder.h"

using namespace lumo::plugin;
using lumo::testing::HostCalls;
using lumo::testing::RenderingHost;

namespace {

using namespace lumo::testing::audio_thread_sound;

// A note struck after the chunk, the chunk landing only once the note has
// come (the sound's record is another thread's meanwhile, as while the
// editor sets a value): the note sounds with the chunk's sound, as loud as
// the same note in the chunk's sound set on the creating thread, and sounds
// on, held, after the chunk has landed.
TEST_F(AudioThreadSound, ANoteStruckAfterAChunkSoundsWithItAndIsNotReleasedAsItLands) {
  // The sound before is silent (no oscillator level); the chunk's sustains.
  const std::vector<unsigned char> chunk = chunkWith({{LEVEL_OSC1, 1.0f},
                                                     {VOLUME, 0.8f},
                                                     {CUT_OFF, 0.8f},
                                                     {LEVEL_SUSTAIN_VCA, 1.0f},
                                                     {TEMPS_ATTAQUE_VCA, 0.0f}});
  const std::vector<unsigned char> silent = chunkWith({{LEVEL_OSC1, 0.0f}, {LEVEL_OSC2, 0.0f}, {LEVEL_OSC3, 0.0f},
                                                      {LEVEL_NOISE, 0.0f}, {LEVEL_EXT, 0.0f}});
  ASSERT_FALSE(chunk.empty());
  constexpr int kBlocks = 150;
  const auto peakOfBlock = [](const std::vector<float>& stereo) {
    float peak = 0.0f;
    for (float sample : stereo) peak = std::max(peak, std::fabs(sample));
    return peak;
  };
  // The note in the chunk's sound, set on the creating thread.
  float heard = 0.0f;
  {
    auto plugin = started();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.setChunk(chunk);
    host.render(kSoundBlock);
    host.midi(0, 0x90, 60, 100);
    for (int block = 0; block < kBlocks; ++block) {
      std::vector<float> stereo;
      host.render(kSoundBlock, &stereo);
      heard = std::max(heard, peakOfBlock(stereo));
    }
  }
  ASSERT_GT(heard, 0.05f);

  for (const SetAt where : placesToSetAt(true)) {
    SCOPED_TRACE(nameOf(where));
    auto plugin = started();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.setChunk(silent);
    std::vector<float> peaks;
    // The record held by another thread until the audio thread has struck the note and rendered on.
    std::atomic<bool> holding{false}, struck{false};
    std::thread holder([&] {
      const RecordLock record = plugin->liveProgram().lockRecord();
      holding = true;
      waitFor([&] { return struck.load(); });
    });
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    onTheAudioThread(where, host, [&](const auto& setChunk) {
      setChunk(chunk);
      host.midi(0, 0x90, 60, 100);
      for (int block = 0; block < 10; ++block) {
        std::vector<float> stereo;
        host.render(kSoundBlock, &stereo);
        peaks.push_back(peakOfBlock(stereo));
      }
      struck = true;
      // Once it landed, the blocks that follow.
      waitFor([&] { return plugin->waitForPresetWorker(0); });
      while (peaks.size() < std::size_t(kBlocks)) {
        std::vector<float> stereo;
        host.render(kSoundBlock, &stereo);
        peaks.push_back(peakOfBlock(stereo));
      }
    });
    holder.join();
    const float loudest = *std::max_element(peaks.begin(), peaks.end());
    EXPECT_NEAR(loudest, heard, 0.25f * heard) << "the note in the chunk's sound";
    // Held, it sounds on to the end: no release as the chunk lands.
    const auto firstHeard = std::find_if(peaks.begin(), peaks.end(), [&](float peak) { return peak > 0.5f * heard; });
    const float quietestAfter = firstHeard == peaks.end() ? 0.0f : *std::min_element(firstHeard, peaks.end());
    EXPECT_GT(quietestAfter, 0.25f * heard) << "the note was released once it had sounded";
    EXPECT_GT(peaks.back(), 0.25f * heard) << "the note sounds on in the last block";
  }
}

// With the worker busy (a program change's load waiting for the library,
// which another thread holds), the audio thread sends program change 1,
// sets a chunk, then sends program change 3: the sound ends as program 3,
// also where the audio thread renders on for longer than MIDI waits for a
// sound (80 ms) before the library is let go, and the MIDI plays on.
TEST_F(AudioThreadSound, AProgramChangeSentAfterAChunkWinsOverIt) {
  const std::vector<unsigned char> chunk = chunkWith({{CUT_OFF, kChunkCutoff}});
  ASSERT_FALSE(chunk.empty());
  for (const SetAt where : placesToSetAt(true))
    for (const int blocksAfter : {1, 30}) {
      SCOPED_TRACE(std::string(nameOf(where)) + ", " + std::to_string(blocksAfter) + " blocks after it");
      auto plugin = started();
      ASSERT_NE(plugin, nullptr);
      const HostCalls host(*plugin);
      std::optional<lumo::presets::LibraryLock> library;
      library.emplace();  // held by this thread, as by a save waiting for another process
      bool loadWaited = false;
      RenderingHost::processLevelAskedInRender = 0;
      onTheAudioThread(where, host, [&](const auto& setChunk) {
        host.midi(0, 0xC0, 1);
        host.render(kSoundBlock);
        loadWaited = waitFor([] { return lumo::presets::LibraryLock::aBriefWaiterWaits(); });
        setChunk(chunk);
        host.midi(0, 0xC0, 3);
        for (int block = 0; block < blocksAfter; ++block) host.render(kSoundBlock);
      });
      library.reset();
      ASSERT_TRUE(loadWaited) << "the first program change's load never waited for the library";
      // Inside its render the host is not asked whether it renders offline:
      // it waits for the plug-in there whatever it renders.
      if (where == SetAt::InsideABlock) {
        EXPECT_EQ(RenderingHost::processLevelAskedInRender.load(), 0);
      }
      ASSERT_TRUE(settled(*plugin, host));
      EXPECT_FLOAT_EQ(host.get(CUT_OFF), cutoffOfPreset(3)) << "program 3, not the chunk (" << kChunkCutoff << ")";
      EXPECT_EQ(plugin->presetSession().currentPresetIndex(), 3);
    }
}

// The host saves the state on its main thread right after setting a chunk
// and a value on its audio thread: the state is the one the same calls
// give on the thread that made the instance, byte for byte, whether the
// worker is idle (saved 10 us to 2.5 ms after) or busy with a load waiting
// for the library.
TEST_F(AudioThreadSound, AStateSavedAfterAChunkSetOnTheAudioThreadIsTheChunks) {
  const std::vector<unsigned char> chunk = chunkWith({{CUT_OFF, kChunkCutoff}, {EMPHASIS, 0.6f}});
  ASSERT_FALSE(chunk.empty());
  constexpr float kSetAfter = 0.45f;
  std::vector<unsigned char> expected;
  {
    auto plugin = started();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.setChunk(chunk);
    host.set(EMPHASIS, kSetAfter);
    expected = host.getChunk();
  }
  ASSERT_EQ(expected.size(), sizeof(ProgramRecord));

  struct Case {
    const char* what;
    bool workerBusy;
    int rounds;
  };
  const Case cases[] = {{"the worker idle", false, 15}, {"the worker busy with a load", true, 2}};
  for (const SetAt where : placesToSetAt()) {
    for (const Case& c : cases) {
      // The busy worker's load is asked by MIDI, which a plain thread would wait for.
      if (c.workerBusy && !realTime) continue;
      SCOPED_TRACE(std::string(nameOf(where)) + ", " + c.what);
      for (int round = 0; round < c.rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto plugin = started();
        ASSERT_NE(plugin, nullptr);
        const HostCalls host(*plugin);
        // The library held by another thread until the state is saved.
        std::atomic<bool> held{false}, set{false}, saved{false};
        std::thread holder;
        if (c.workerBusy) {
          holder = std::thread([&] {
            const lumo::presets::LibraryLock library;
            held = true;
            waitFor([&] { return saved.load(); });
          });
          ASSERT_TRUE(waitFor([&] { return held.load(); }));
        }
        std::thread audio([&] {
          onTheAudioThread(where, host, [&](const auto& setChunk) {
            if (c.workerBusy) {
              host.midi(0, 0xC0, 2);
              host.render(kSoundBlock);
              waitFor([] { return lumo::presets::LibraryLock::aBriefWaiterWaits(); });
            }
            setChunk(chunk);
            host.set(EMPHASIS, kSetAfter);
            set = true;
          });
        });
        ASSERT_TRUE(waitFor([&] { return set.load(); }));
        // 10 us to 2.5 ms after.
        std::this_thread::sleep_for(std::chrono::microseconds(10 + 2490 * round / std::max(c.rounds - 1, 1)));
        const std::vector<unsigned char> state = host.getChunk();
        saved = true;
        audio.join();
        if (holder.joinable()) holder.join();
        ASSERT_EQ(state.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < state.size(); ++i) differing += state[i] != expected[i] ? 1 : 0;
        ProgramRecord savedRecord;
        std::memcpy(&savedRecord, state.data(), sizeof savedRecord);
        EXPECT_EQ(differing, 0u) << "bytes differ; the cutoff saved " << savedRecord.cutoff << " (the chunk's "
                                 << kChunkCutoff << "), the emphasis " << savedRecord.emphasis << " (set after it "
                                 << kSetAfter << ")";
        ASSERT_TRUE(plugin->waitForPresetWorker(20000));
      }
    }
  }
}

}  // namespace
