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
#include "tests/plugin/RenderingHost.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/TestDataFolder.h"

using namespace lumo::plugin;
using lumo::testing::HostCalls;
using lumo::testing::RenderingHost;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kSoundRate = 48000.0f;
constexpr VstInt32 kSoundBlock = 128;
// Far beyond what any step here takes, even under a sanitizer on a busy machine.
constexpr auto kLongest = std::chrono::seconds(20);
// Presets 0-3 of the first sub-bank: cutoff 0.30, 0.31, 0.32, 0.33.
constexpr int kPresets = 4;
float cutoffOfPreset(int preset) { return 0.30f + 0.01f * float(preset); }
constexpr float kChunkCutoff = 0.25f;

// SetAt the host sets its chunk: between two blocks on its real-time audio
// thread, or from inside a block (its answer to audioMasterGetTime).
enum class SetAt { BetweenBlocks, InsideABlock };
const char* nameOf(SetAt where) {
  return where == SetAt::BetweenBlocks ? "between blocks on a real-time thread" : "inside a block";
}

bool waitFor(const std::function<bool()>& condition) {
  for (const auto until = Clock::now() + kLongest; !condition();) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class AudioThreadSound : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderingHost::reset();
    // Real-time scheduling for a thread of this process (root, or a real-time limit).
    std::thread([&] { realTime = lumo::testing::scheduleInRealTime(); }).join();
    tree.addBank(0, "Keys", true);
    tree.addSubBank(0, 0, "Bass");
    for (int preset = 0; preset < kPresets; ++preset)
      tree.addPreset(0, 0, preset, "Bass" + std::to_string(preset),
                     "CUT_OFF " + std::to_string(cutoffOfPreset(preset)) + "\nEMPHASIS 0.2\n");
  }
  void TearDown() override { RenderingHost::reset(); }

  // A fresh instance on this thread, resumed, on preset 0.
  std::unique_ptr<LumoBrakV> started() {
    auto plugin = RenderingHost::make();
    if (plugin == nullptr) return plugin;
    HostCalls(*plugin).start(kSoundRate, kSoundBlock);
    EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);
    EXPECT_TRUE(plugin->waitForPresetWorker(20000));
    HostCalls(*plugin).render(kSoundBlock);
    return plugin;
  }

  // The chunk of a fresh instance on preset 0 with `values` set.
  std::vector<unsigned char> chunkWith(const std::vector<std::pair<int, float>>& values) {
    auto plugin = started();
    if (plugin == nullptr) return {};
    const HostCalls host(*plugin);
    for (const auto& [index, value] : values) host.set(index, value);
    return host.getChunk();
  }

  // Where the host can set its chunk on this system: between blocks only
  // where a thread may be scheduled in real time (else a plain thread's
  // chunk is set at once, which tells nothing here).
  std::vector<SetAt> placesToSetAt() const {
    if (realTime) return {SetAt::BetweenBlocks, SetAt::InsideABlock};
    std::printf("[ NOTE ] the system refuses real-time scheduling: a plain thread's chunk is set at once\n");
    return {SetAt::InsideABlock};
  }

  // Runs `calls` on the host's audio thread: a thread of its own,
  // real-time scheduled; `calls` is given the way to set a chunk there.
  void onTheAudioThread(SetAt where, const HostCalls& host,
                        const std::function<void(const std::function<void(std::vector<unsigned char>)>&)>& calls) {
    const auto setChunk = [&](std::vector<unsigned char> bytes) {
      if (where == SetAt::BetweenBlocks) {
        host.setChunk(std::move(bytes));
        return;
      }
      bool set = false;
      RenderingHost::duringTimeRequest = [&] {
        host.setChunk(bytes);
        set = true;
      };
      host.render(kSoundBlock);
      EXPECT_TRUE(set) << "the plug-in asked no time in its render";
    };
    std::thread([&] {
      lumo::testing::scheduleInRealTime();
      host.render(kSoundBlock);  // a thread the host renders on
      calls(setChunk);
    }).join();
  }

  lumo::testing::TestDataFolder data;
  lumo::testing::LibraryTree tree{data};
  lumo::presets::RecordingUserDialogs dialogs;
  lumo::presets::ScopedUserDialogs scoped{dialogs};
  bool realTime = false;
};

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

  for (const SetAt where : placesToSetAt()) {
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
// sets a chunk, then sends program change 3: the sound ends as program 3.
TEST_F(AudioThreadSound, AProgramChangeSentAfterAChunkWinsOverIt) {
  const std::vector<unsigned char> chunk = chunkWith({{CUT_OFF, kChunkCutoff}});
  ASSERT_FALSE(chunk.empty());
  for (const SetAt where : placesToSetAt()) {
    SCOPED_TRACE(nameOf(where));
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
      host.render(kSoundBlock);
    });
    library.reset();
    ASSERT_TRUE(loadWaited) << "the first program change's load never waited for the library";
    // Inside its render the host is not asked whether it renders offline:
    // it waits for the plug-in there whatever it renders.
    if (where == SetAt::InsideABlock) {
      EXPECT_EQ(RenderingHost::processLevelAskedInRender.load(), 0);
    }
    // The worker and the blocks take what each left the other.
    for (int round = 0; round < 5; ++round) {
      ASSERT_TRUE(plugin->waitForPresetWorker(20000));
      host.render(kSoundBlock);
    }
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
