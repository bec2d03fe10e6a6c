// A host that renders where it does not render in real time: an export or a
// command-line renderer makes the instance on its main thread and renders
// on a thread of its own, as fast as it can. A chunk or a program it sets
// there, between its blocks or before the first, is the sound from the call
// on, as on the thread that made the instance: such renders are repeatable,
// sample for sample, whatever the host answers when asked its process
// level and however its thread is scheduled.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ProgramRecord.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/TestDataFolder.h"

using namespace lumo::plugin;
using lumo::testing::HostCalls;
using lumo::testing::RenderingHost;

namespace {

constexpr float kRate = 44100.0f;
constexpr VstInt32 kRenderBlock = 512;
constexpr int kBlocksBefore = 10, kBlocksAfter = 200;
constexpr unsigned char kNote = 60;

// Where the host renders: the thread that made the instance, or a thread of
// its own, plainly or real-time scheduled.
enum class Where { CreatingThread, PlainThread, RealTimeThread };

class RenderThread : public ::testing::Test {
 protected:
  RenderThread() { RenderingHost::reset(); }
  ~RenderThread() override { RenderingHost::reset(); }

  // A fresh instance made on this thread, the host's calls made `where`
  // (joined before it returns); the stereo render of the calls `between`
  // makes after `blocksBefore` blocks, note 60 struck, then 200 blocks.
  // `first` is called on this thread once the instance is started.
  std::vector<float> renderOf(Where where, const std::function<void(const HostCalls&)>& between,
                              const std::function<void(const HostCalls&)>& first = nullptr,
                              int blocksBefore = kBlocksBefore) {
    auto plugin = RenderingHost::make();
    if (plugin == nullptr) {
      ADD_FAILURE() << "no instance";
      return {};
    }
    const HostCalls host(*plugin);
    host.start(kRate, kRenderBlock);
    if (first) first(host);
    std::vector<float> sound;
    bool scheduled = true;
    const auto calls = [&] {
      if (where == Where::RealTimeThread) scheduled = lumo::testing::scheduleInRealTime();
      for (int block = 0; block < blocksBefore; ++block) host.render(kRenderBlock);
      between(host);
      host.midi(0, 0x90, kNote, 100);
      for (int block = 0; block < kBlocksAfter; ++block) host.render(kRenderBlock, &sound);
    };
    if (where == Where::CreatingThread)
      calls();
    else
      std::thread(calls).join();
    EXPECT_TRUE(scheduled) << "the render thread was refused real-time scheduling";
    return sound;
  }

  // The calls `between` made on the host's render thread give the render
  // they give on the creating thread, run after run.
  void rendersOnItsOwnThreadAsOnTheCreatingOne(const std::function<void(const HostCalls&)>& between,
                                              const std::function<void(const HostCalls&)>& first,
                                              int blocksBefore, bool everyThread);

  static float peakOf(const std::vector<float>& sound) {
    float peak = 0.0f;
    for (float sample : sound) peak = std::max(peak, std::fabs(sample));
    return peak;
  }
  // The first host block (counted from the note) where two renders differ; -1 when none.
  static int firstDifferingBlock(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return int(i / (2 * kRenderBlock));
    return -1;
  }

  lumo::testing::TestDataFolder data;
  const std::vector<unsigned char> chunk =
      lumo::testing::fixtureChunk(LUMO_PLUGIN_FIXTURES "/scrambled_sound.chunk");
};

TEST_F(RenderThread, AChunkOrProgramSetWhereTheHostDoesNotRenderInRealTimeIsTheSoundAtOnce) {
  ASSERT_EQ(chunk.size(), sizeof(ProgramRecord));
  struct Call {
    const char* what;
    std::function<void(const HostCalls&)> first, between;
    int blocksBefore;
    bool everyThread;  // else only a real-time thread whose host says nothing, where the call's moment decides
  };
  const Call calls[] = {
      {"setChunk", nullptr, [&](const HostCalls& host) { host.setChunk(chunk); }, kBlocksBefore, true},
      {"setProgram, the chunk set first", [&](const HostCalls& host) { host.setChunk(chunk); },
       [&](const HostCalls& host) { host.setProgram(0); }, kBlocksBefore, true},
      {"setChunk before the first block", nullptr, [&](const HostCalls& host) { host.setChunk(chunk); }, 0, false},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    rendersOnItsOwnThreadAsOnTheCreatingOne(call.between, call.first, call.blocksBefore, call.everyThread);
  }
}

void RenderThread::rendersOnItsOwnThreadAsOnTheCreatingOne(const std::function<void(const HostCalls&)>& between,
                                                           const std::function<void(const HostCalls&)>& first,
                                                           int blocksBefore, bool everyThread) {
  const std::vector<float> reference = renderOf(Where::CreatingThread, between, first, blocksBefore);
  ASSERT_EQ(firstDifferingBlock(renderOf(Where::CreatingThread, between, first, blocksBefore), reference), -1)
      << "the creating thread's render is not repeatable";
  // The chunk's note sounds (the sound before the chunk peaks near 0.16).
  ASSERT_GT(peakOf(reference), 1.0f);

  struct Case {
    const char* what;
    Where where;
    VstInt32 level;  // what the host answers when asked its process level
    int runs;
  };
  const Case cases[] = {
      {"a plain thread of the host's, no process level", Where::PlainThread, kVstProcessLevelUnknown, 4},
      {"a plain thread of the host's, its process level real time", Where::PlainThread, kVstProcessLevelRealtime, 4},
      {"a real-time scheduled thread, its process level offline", Where::RealTimeThread, kVstProcessLevelOffline, 4},
      {"a real-time scheduled thread, no process level", Where::RealTimeThread, kVstProcessLevelUnknown, 2},
  };
  for (const Case& c : cases) {
    if (!everyThread && !(c.where == Where::RealTimeThread && c.level == kVstProcessLevelUnknown)) continue;
    SCOPED_TRACE(c.what);
    RenderingHost::processLevel = c.level;
    RenderingHost::processLevelAsked = 0;
    for (int run = 0; run < c.runs; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const std::vector<float> sound = renderOf(c.where, between, first, blocksBefore);
      EXPECT_EQ(firstDifferingBlock(sound, reference), -1)
          << "peak " << peakOf(sound) << ", on the creating thread " << peakOf(reference);
    }
    // A thread that is not real-time scheduled renders as it may: the host is not asked.
    if (c.where == Where::PlainThread) {
      EXPECT_EQ(RenderingHost::processLevelAsked.load(), 0);
    }
  }
}

}  // namespace
