// A host whose audio thread is not scheduled in real time (a sound server or
// a host run by a user without real-time rights: SCHED_OTHER) plays its
// blocks at the sound card's pace. Chunks and programs it sets there between
// blocks, and the state it saves there right after, wait for nothing and
// allocate nothing while the editor's thread holds the sound; the blocks
// meanwhile all render, and once the editor lets go the sound set last is in
// place, as on the thread that made the instance. The same on a thread
// scheduled in real time.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/TestDataFolder.h"
#include "tests/support/ThreadHeapCalls.h"
#include "tests/support/ThreadMemoryMaps.h"

namespace {

using namespace lumo::plugin;
using lumo::testing::HostCalls;
using lumo::testing::RenderingHost;

constexpr float kPlainRate = 48000.0f;
constexpr VstInt32 kPlainBlock = 256;  // 5.3 ms
// Blocks at the card's pace before the first chunk: a sound server has
// played for a while before a user sets a sound.
constexpr int kBlocksBeforeTheSets = 40;
constexpr float kEmphasisSetAfter = 0.83f;

// The thread sanitizer's runtime may sleep inside an atomic operation, and
// a sanitizer's shadow memory faults (and may sleep) on first touches: the
// calls' sleeps are counted only without them.
#if defined(__has_feature)
#define LUMO_PLAIN_TEST_HAS_FEATURE(feature) __has_feature(feature)
#else
#define LUMO_PLAIN_TEST_HAS_FEATURE(feature) 0
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || \
    LUMO_PLAIN_TEST_HAS_FEATURE(thread_sanitizer) || LUMO_PLAIN_TEST_HAS_FEATURE(address_sanitizer)
constexpr bool kPlainSleepsAreOurs = false;
#else
constexpr bool kPlainSleepsAreOurs = true;
#endif

// What the audio thread's calls of one kind did.
struct PlainThreadCalls {
  int calls = 0, allocations = 0, maps = 0, sleeps = 0;
  template <class Call>
  void measure(Call&& call) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    lumo::testing::startCountingThreadAllocations();
    lumo::testing::startCountingThreadMaps();
    call();
    maps += lumo::testing::stopCountingThreadMaps();
    allocations += lumo::testing::stopCountingThreadAllocations();
    ::getrusage(RUSAGE_THREAD, &after);
    ++calls;
    if (kPlainSleepsAreOurs) sleeps += after.ru_nvcsw != before.ru_nvcsw ? 1 : 0;
  }
};

// Blocks on the clock, as a sound card's interrupts drive them: a late
// block starts at once, and a thread held up far behind starts afresh (a
// sound server skips the periods it missed; it never renders a burst).
class CardClock {
 public:
  CardClock() : period_(int64_t(1e9 * kPlainBlock / kPlainRate)), next_(now()) {}
  void waitForTheNextBlock() {
    const timespec due{time_t(next_ / 1000000000), long(next_ % 1000000000)};
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    next_ += period_;
    if (now() > next_) next_ = now();
  }

 private:
  static int64_t now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
  int64_t period_;
  int64_t next_;
};

class PlainAudioThread : public ::testing::Test {
 protected:
  PlainAudioThread() { RenderingHost::reset(); }
  ~PlainAudioThread() override { RenderingHost::reset(); }

  std::unique_ptr<LumoBrakV> started() {
    auto plugin = RenderingHost::make();
    if (plugin != nullptr) HostCalls(*plugin).start(kPlainRate, kPlainBlock);
    return plugin;
  }
  // The state of a fresh instance given `values`.
  std::vector<unsigned char> chunkWith(const std::vector<std::pair<int, float>>& values) {
    auto plugin = started();
    if (plugin == nullptr) return {};
    return HostCalls(*plugin).chunkWith(values);
  }

  lumo::testing::TestDataFolder data;
};

TEST_F(PlainAudioThread, ChunksAndProgramsBetweenItsBlocksWaitForNothingWhileTheEditorHoldsTheSound) {
  const std::vector<unsigned char> chunks[2] = {
      chunkWith({{CUT_OFF, 0.25f}, {EMPHASIS, 0.3f}, {ON_CHORUS, 1.0f}}),
      chunkWith({{CUT_OFF, 0.45f}, {EMPHASIS, 0.6f}, {ON_DELAI, 1.0f}, {DRY_WET_DELAI, 0.4f}})};
  ASSERT_EQ(chunks[0].size(), sizeof(ProgramRecord));
  ASSERT_EQ(chunks[1].size(), sizeof(ProgramRecord));
  // The state the last calls give on the thread that made an instance.
  std::vector<unsigned char> expected;
  {
    auto plugin = started();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.setChunk(chunks[1]);
    host.set(EMPHASIS, kEmphasisSetAfter);
    expected = host.getChunk();
  }
  ASSERT_EQ(expected.size(), sizeof(ProgramRecord));

  struct Case {
    const char* what;
    VstInt32 level;  // what the host answers when asked its process level
    bool realTimeThread;
  };
  const Case cases[] = {{"a plain thread, the host answers nothing", kVstProcessLevelUnknown, false},
                        {"a plain thread, the host answers real time", kVstProcessLevelRealtime, false},
                        {"a real-time thread, the host answers real time", kVstProcessLevelRealtime, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool scheduled = true;
    RenderingHost::processLevel = c.level;
    auto plugin = started();
    ASSERT_NE(plugin, nullptr);
    lumo::testing::watchEngineMaps();
    const HostCalls host(*plugin);
    PlainThreadCalls sets, saves;
    int blocksDuringTheHold = 0, blocksLeftOut = 0;
    std::vector<unsigned char> savedThere;
    std::atomic<bool> holding{false}, setsDone{false};
    // The editor's thread holds the sound until the audio thread is done,
    // two seconds at most: a call that waits for it shows as a sleep.
    std::thread editor;
    std::thread audio([&] {
      if (c.realTimeThread) scheduled = lumo::testing::scheduleInRealTime();
      CardClock clock;
      const auto block = [&] {
        clock.waitForTheNextBlock();
        const int64_t rendered = plugin->engine().renderedBlockCount();
        host.render(kPlainBlock);
        if (!holding.load() || setsDone.load()) return;
        ++blocksDuringTheHold;
        if (plugin->engine().renderedBlockCount() == rendered) ++blocksLeftOut;
      };
      for (int n = 0; n < kBlocksBeforeTheSets; ++n) block();
      editor = std::thread([&] {
        const RecordLock record = plugin->liveProgram().lockRecord();
        holding = true;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             !setsDone.load() && std::chrono::steady_clock::now() < until;)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      while (!holding.load()) std::this_thread::yield();
      // The host's own buffers, made before it plays.
      std::vector<unsigned char> buffers[2] = {chunks[0], chunks[1]};
      const auto setChunk = [&](std::vector<unsigned char>& bytes) {
        host.effect->dispatcher(host.effect, effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data(), 0.0f);
      };
      for (int round = 0; round < 6; ++round) {
        sets.measure([&] { setChunk(buffers[round % 2]); });
        block();
        block();
        sets.measure([&] { host.setProgram(0); });
        block();
        block();
      }
      sets.measure([&] { setChunk(buffers[1]); });
      host.set(EMPHASIS, kEmphasisSetAfter);
      void* state = nullptr;
      VstIntPtr size = 0;
      saves.measure([&] { size = host.effect->dispatcher(host.effect, effGetChunk, 0, 0, &state, 0.0f); });
      if (state != nullptr && size > 0)
        savedThere.assign(static_cast<unsigned char*>(state), static_cast<unsigned char*>(state) + size);
      block();
      setsDone = true;
      for (int n = 0; n < 10; ++n) block();
    });
    audio.join();
    editor.join();
    if (!scheduled) {
      std::printf("[ NOTE ] the system refuses real-time scheduling: that case ran on a plain thread\n");
    }
    ASSERT_TRUE(plugin->waitForPresetWorker(20000));
    host.render(kPlainBlock);
    for (const auto* calls : {&sets, &saves}) {
      const char* what = calls == &sets ? "setChunk and setProgram" : "effGetChunk";
      EXPECT_EQ(calls->allocations, 0) << what << ": allocations in " << calls->calls << " calls";
      EXPECT_EQ(calls->maps, 0) << what << ": memory maps";
      EXPECT_EQ(calls->sleeps, 0) << what << ": calls that slept";
    }
    EXPECT_GT(blocksDuringTheHold, 0);
    EXPECT_EQ(blocksLeftOut, 0) << "of " << blocksDuringTheHold << " blocks while the editor held the sound";
    const auto differing = [&](const std::vector<unsigned char>& state) {
      if (state.size() != expected.size()) return std::string("a state of ") + std::to_string(state.size()) + " bytes";
      std::size_t bytes = 0;
      for (std::size_t i = 0; i < state.size(); ++i) bytes += state[i] != expected[i] ? 1 : 0;
      ProgramRecord record;
      std::memcpy(&record, state.data(), sizeof record);
      return std::to_string(bytes) + " bytes differ; cutoff " + std::to_string(record.cutoff) + ", emphasis " +
             std::to_string(record.emphasis);
    };
    EXPECT_EQ(savedThere, expected) << "saved on the audio thread right after its chunk: " << differing(savedThere);
    const std::vector<unsigned char> landed = host.getChunk();
    EXPECT_EQ(landed, expected) << "once the editor let go: " << differing(landed);
  }
}

}  // namespace
