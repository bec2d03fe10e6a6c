#pragma once
// The instance the tests of a sound set on the host's audio thread play: a
// library of four presets (cutoff 0.30 to 0.33), fresh instances at 48 kHz
// and 128-frame blocks, chunks of the presets' sound with values set, and
// the host's audio thread (real-time scheduled) setting a chunk between its
// blocks or inside one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/sound/RecordLock.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/plugin/RenderingHostTest.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::testing::audio_thread_sound {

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

// Another thread owns the sound's record until let go (as the editor does
// for a moment): a sound set on the audio thread cannot land meanwhile.
class RecordHolder {
 public:
  explicit RecordHolder(LumoBrakV& plugin)
      : thread_([this, &plugin] {
          const lumo::plugin::RecordLock record = plugin.liveProgram().lockRecord();
          holding_ = true;
          waitFor([this] { return letGo_.load(); });
        }) {
    waitFor([this] { return holding_.load(); });
  }
  ~RecordHolder() { letGo(); }
  RecordHolder(const RecordHolder&) = delete;
  RecordHolder& operator=(const RecordHolder&) = delete;
  void letGo() {
    letGo_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> holding_{false}, letGo_{false};
  std::thread thread_;
};

class AudioThreadSound : public RenderingHostTest {
 protected:
  void SetUp() override {
    RenderingHostTest::SetUp();
    tree.addBank(0, "Keys", true);
    tree.addSubBank(0, 0, "Bass");
    for (int preset = 0; preset < kPresets; ++preset)
      tree.addPreset(0, 0, preset, "Bass" + std::to_string(preset),
                     "CUT_OFF " + std::to_string(cutoffOfPreset(preset)) + "\nEMPHASIS 0.2\n");
  }

  // A fresh instance on this thread, resumed (blocks of `block` frames), on preset 0.
  std::unique_ptr<LumoBrakV> started(VstInt32 block = kSoundBlock) {
    auto plugin = RenderingHost::make();
    if (plugin == nullptr) return plugin;
    HostCalls(*plugin).start(kSoundRate, block);
    EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);
    EXPECT_TRUE(plugin->waitForPresetWorker(20000));
    HostCalls(*plugin).render(block);
    return plugin;
  }

  // The chunk of a fresh instance on preset 0 with `values` set.
  std::vector<unsigned char> chunkWith(const std::vector<std::pair<int, float>>& values) {
    auto plugin = started();
    if (plugin == nullptr) return {};
    return HostCalls(*plugin).chunkWith(values);
  }

  // Where the host can set its chunk on this system: between blocks only
  // where a thread may be scheduled in real time (else a plain thread's
  // chunk is set at once, which tells nothing here). With `midi` (the host
  // sends MIDI there too) nowhere then: a plain thread renders offline, and
  // its MIDI waits in effProcessEvents for the sound it follows.
  std::vector<SetAt> placesToSetAt(bool midi = false) const {
    if (realTime) return {SetAt::BetweenBlocks, SetAt::InsideABlock};
    if (midi) {
      std::printf("[ NOTE ] the system refuses real-time scheduling: a plain thread renders offline\n");
      return {};
    }
    std::printf("[ NOTE ] the system refuses real-time scheduling: a plain thread's chunk is set at once\n");
    return {SetAt::InsideABlock};
  }

  // The worker and the blocks take what each left the other: five rounds of
  // the worker's landing and a block after it. False where the worker never
  // came to rest.
  static bool settled(LumoBrakV& plugin, const HostCalls& host) {
    for (int round = 0; round < 5; ++round) {
      if (!plugin.waitForPresetWorker(20000)) return false;
      host.render(kSoundBlock);
    }
    return true;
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
};

}  // namespace lumo::testing::audio_thread_sound
