// Threads of a host's pool taking turns as its audio thread: two of them
// may set a chunk at the same moment, each noting it for the worker. The
// chunk that lands is always one of them, whole.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/HostAudioThreadRequests.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/api/ProcessLockImpl.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/TestDataFolder.h"

using namespace lumo::plugin;
using lumo::testing::HostCalls;
using lumo::testing::RenderingHost;

namespace {

using Clock = std::chrono::steady_clock;

// A render under way on another thread of the host, from its start until
// ended: it holds the sound's process lock as a block does, so that a swap
// of the sound waits for it.
class RenderUnderWay {
 public:
  explicit RenderUnderWay(ProcessLockImpl& processLock)
      : thread_([this, &processLock] {
          const ProcessLockImpl::AudioSection section(processLock);
          rendering_ = section.entered();
          while (!ends_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }) {
    while (!rendering_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RenderUnderWay() { end(); }
  RenderUnderWay(const RenderUnderWay&) = delete;
  RenderUnderWay& operator=(const RenderUnderWay&) = delete;
  void end() {
    ends_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> rendering_{false}, ends_{false};
  std::thread thread_;
};

// Two chunks that differ in every byte, of different sizes and stamps.
struct NotedChunk {
  unsigned char fill;
  int32_t size;
  uint64_t since;
  std::vector<unsigned char> bytes() const { return std::vector<unsigned char>(std::size_t(size), fill); }
  bool is(const HostAudioThreadRequests::Chunk& chunk) const {
    if (chunk.size != size || chunk.since != since) return false;
    for (int32_t i = 0; i < size; ++i)
      if (chunk.bytes[i] != fill) return false;
    return true;
  }
};

TEST(AudioThreadRequests, TwoThreadsNotingChunksAtOnceLeaveOneOfThemWhole) {
  const NotedChunk noted[2] = {{0xA5, int32_t(sizeof(ProgramRecord)), 111},
                               {0x5A, int32_t(sizeof(ProgramRecord)) - 188, 222}};
  const std::vector<unsigned char> bytes[2] = {noted[0].bytes(), noted[1].bytes()};
  auto requests = std::make_unique<HostAudioThreadRequests>();
  constexpr int kNotings = 100000;
  std::atomic<int> ready{0}, writing{2};
  std::vector<std::thread> noters;
  for (int n = 0; n < 2; ++n)
    noters.emplace_back([&, n] {
      ready.fetch_add(1);
      while (ready.load() < 3) std::this_thread::yield();
      for (int i = 0; i < kNotings; ++i) requests->noteChunk(bytes[n].data(), noted[n].size, noted[n].since);
      writing.fetch_sub(1);
    });
  // The carrier takes them as they come, as the worker does.
  int taken = 0, torn = 0;
  std::string firstTorn;
  const auto take = [&] {
    const HostAudioThreadRequests::Chunk* chunk = requests->takeChunk();
    if (chunk == nullptr) return;
    ++taken;
    if (noted[0].is(*chunk) || noted[1].is(*chunk)) return;
    if (torn++ == 0)
      firstTorn = "size " + std::to_string(chunk->size) + ", since " + std::to_string(chunk->since) + ", bytes " +
                  std::to_string(chunk->bytes[0]) + " ... " +
                  std::to_string(chunk->bytes[chunk->size > 0 ? chunk->size - 1 : 0]);
  };
  ready.fetch_add(1);
  while (writing.load() > 0) take();
  for (std::thread& noter : noters) noter.join();
  take();
  EXPECT_GT(taken, 0);
  EXPECT_EQ(torn, 0) << "of " << taken << " chunks taken; first: " << firstTorn;
}

// Two threads of a pool take turns rendering, each between its blocks
// setting a chunk of its own (real-time scheduled: nothing waits); the
// host's main thread saves the state meanwhile. Every state saved, and the
// state once they are done, is one of the two chunks whole.
TEST(AudioThreadRequests, ChunksSetByTwoThreadsOfAPoolLandWhole) {
  lumo::testing::TestDataFolder data;
  RenderingHost::reset();
  bool realTime = false;
  std::thread([&] { realTime = lumo::testing::scheduleInRealTime(); }).join();
  if (!realTime) GTEST_SKIP() << "the system refuses real-time scheduling: a plain thread's chunk is set at once";
  // The pool's host says it renders in real time: its threads take turns far
  // faster than a sound card's clock, which a host that says nothing would
  // show of an offline render.
  RenderingHost::processLevel = kVstProcessLevelRealtime;
  constexpr VstInt32 kBlock = 64;
  // A chunk of scrambled bytes (every value is held to its range), and the same bytes backwards.
  const std::vector<unsigned char> scrambled =
      lumo::testing::fixtureChunk(LUMO_PLUGIN_FIXTURES "/scrambled_sound.chunk");
  const std::vector<unsigned char> chunks[2] = {scrambled,
                                                std::vector<unsigned char>(scrambled.rbegin(), scrambled.rend())};
  // Each chunk's state, set on the thread that made an instance.
  std::vector<unsigned char> states[2];
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(chunks[n].size(), sizeof(ProgramRecord));
    auto plugin = RenderingHost::make();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.start(48000.0f, kBlock);
    host.setChunk(chunks[n]);
    states[n] = host.getChunk();
  }
  ASSERT_NE(states[0], states[1]);

  auto plugin = RenderingHost::make();
  ASSERT_NE(plugin, nullptr);
  const HostCalls host(*plugin);
  host.start(48000.0f, kBlock);
  const std::vector<unsigned char> before = host.getChunk();
  // Thousands of turns each, and the state saved a hundred times meanwhile at least.
  constexpr int kTurns = 10000, kSaves = 100;
  std::mutex turn;  // one of the pool renders at a time
  std::atomic<int> ready{0}, playing{2}, saves{0};
  std::vector<std::thread> pool;
  for (int n = 0; n < 2; ++n)
    pool.emplace_back([&, n] {
      lumo::testing::scheduleInRealTime();
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      for (int i = 0; i < kTurns || saves.load() < kSaves; ++i) {
        {
          const std::lock_guard<std::mutex> rendering(turn);
          host.render(kBlock);
        }
        host.setChunk(chunks[n]);
        // Paced, as by a sound card: the host's other threads get on meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
      playing.fetch_sub(1);
    });
  int wrong = 0;
  while (playing.load() > 0) {
    const std::vector<unsigned char> state = host.getChunk();
    saves.fetch_add(1);
    if (state != states[0] && state != states[1] && state != before) ++wrong;
  }
  for (std::thread& thread : pool) thread.join();
  ASSERT_TRUE(plugin->waitForPresetWorker(20000));
  const std::vector<unsigned char> landed = host.getChunk();
  EXPECT_EQ(wrong, 0) << "of " << saves.load() << " states saved meanwhile, neither chunk whole";
  EXPECT_TRUE(landed == states[0] || landed == states[1]) << "the chunk landed is neither one whole";
  RenderingHost::reset();
}

// The host saves the state on its main thread while a chunk lands: the
// chunk set on another thread of the host, or from inside a block and
// landed by the worker, holds the sound for its swap while a render of
// another audio thread of the host ends. Whichever comes first, the state
// saved is the one before the chunk or the chunk's, with its own control
// map (the chunk selects another than the instance's first), and the
// chunk's stays.
TEST(AudioThreadRequests, AStateSavedAsAChunkLandsIsTheOneBeforeOrTheChunks) {
  lumo::testing::TestDataFolder data;
  RenderingHost::reset();
  constexpr VstInt32 kBlock = 64;
  const std::vector<unsigned char> chunk =
      lumo::testing::fixtureChunk(LUMO_PLUGIN_FIXTURES "/scrambled_sound.chunk");
  ASSERT_EQ(chunk.size(), sizeof(ProgramRecord));
  std::vector<unsigned char> chunkState;
  {
    auto plugin = RenderingHost::make();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.start(48000.0f, kBlock);
    host.setChunk(chunk);
    chunkState = host.getChunk();
  }
  struct Case {
    const char* what;
    bool insideABlock;
  };
  const Case cases[] = {{"set on another thread of the host", false}, {"set inside a block", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin = RenderingHost::make();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.start(48000.0f, kBlock);
    const std::vector<unsigned char> before = host.getChunk();
    ASSERT_NE(before, chunkState);
    ProcessLockImpl& processLock = plugin->liveProgram().processLock();
    // A render under way, which the chunk's swap waits for.
    RenderUnderWay render(processLock);
    std::thread setting([&] {
      if (!c.insideABlock) {
        host.setChunk(chunk);
        return;
      }
      RenderingHost::duringTimeRequest = [&] { host.setChunk(chunk); };
      host.render(kBlock);
    });
    // The chunk holds the sound, waiting for the render.
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!processLock.isProcessLocked() && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(processLock.isProcessLocked()) << "the chunk never came to its swap";
    std::vector<unsigned char> saved;
    std::thread saving([&] { saved = host.getChunk(); });
    // The save on its way (a moment is enough: later, it only waits for the chunk).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    render.end();
    setting.join();
    saving.join();
    ASSERT_TRUE(plugin->waitForPresetWorker(20000));
    EXPECT_TRUE(saved == before || saved == chunkState) << "the state saved is neither the one before nor the chunk's";
    EXPECT_EQ(host.getChunk(), chunkState) << "the state once the chunk has landed";
  }
  RenderingHost::reset();
}

// Whether the thread `tid` of this process sleeps now (blocked in a wait).
bool threadSleeps(long tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t afterName = line.rfind(')');
  return afterName != std::string::npos && afterName + 2 < line.size() && line[afterName + 2] == 'S';
}

// The host sets chunk B on its main thread while the worker lands a chunk
// its audio thread set (the main thread's call waits for that landing),
// then chunk A on its audio thread: the host set A last, and A is the sound,
// whichever lands first, run after run.
TEST(AudioThreadRequests, ChunksTakeTheirPlaceAsTheHostSetsThemNotAsTheyGetIn) {
  lumo::testing::TestDataFolder data;
  RenderingHost::reset();
  constexpr VstInt32 kBlock = 64;
  const std::vector<unsigned char> landing = lumo::testing::fixtureChunk(LUMO_PLUGIN_FIXTURES "/scrambled_sound.chunk");
  ASSERT_EQ(landing.size(), sizeof(ProgramRecord));
  // B and A: the chunk of a fresh instance with a cutoff of its own.
  const auto chunkWithCutoff = [](float cutoff) {
    auto plugin = RenderingHost::make();
    const HostCalls host(*plugin);
    host.start(48000.0f, kBlock);
    host.set(CUT_OFF, cutoff);
    return host.getChunk();
  };
  const std::vector<unsigned char> chunkB = chunkWithCutoff(0.31f), chunkA = chunkWithCutoff(0.62f);
  ASSERT_NE(chunkA, chunkB);
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto plugin = RenderingHost::make();
    ASSERT_NE(plugin, nullptr);
    const HostCalls host(*plugin);
    host.start(48000.0f, kBlock);
    ProcessLockImpl& processLock = plugin->liveProgram().processLock();
    // A render under way on another audio thread of the host, which a swap waits for.
    RenderUnderWay render(processLock);
    // The audio thread sets a chunk from inside its block; the worker's
    // landing holds the sound, waiting for the render.
    std::atomic<int> step{0};
    std::thread audio([&] {
      RenderingHost::duringTimeRequest = [&] { host.setChunk(landing); };
      host.render(kBlock);
      step = 1;
      while (step.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      RenderingHost::duringTimeRequest = [&] { host.setChunk(chunkA); };
      host.render(kBlock);
    });
    const auto until = Clock::now() + std::chrono::seconds(20);
    while ((step.load() != 1 || !processLock.isProcessLocked()) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(processLock.isProcessLocked()) << "the worker never came to its swap";
    // The main thread's chunk, set now, waits for that landing.
    std::atomic<long> mainThread{0};
    std::thread main([&] {
      mainThread = long(::syscall(SYS_gettid));
      host.setChunk(chunkB);
    });
    while ((mainThread.load() == 0 || !threadSleeps(mainThread.load())) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    step = 2;
    audio.join();
    render.end();
    main.join();
    ASSERT_TRUE(plugin->waitForPresetWorker(20000));
    host.render(kBlock);
    EXPECT_NEAR(host.get(CUT_OFF), 0.62f, 1e-4f) << "chunk A, not B (0.31)";
  }
  RenderingHost::reset();
}

}  // namespace
