// How hosts pace their blocks, on a clock the test keeps: a sound card's
// interrupts, a host that fills the card's buffer as it starts, a card whose
// clock runs a little fast, exports faster than real time, a host that
// pauses between blocks of an offline render. What the host renders there,
// offline or in real time, is what a user of that host expects.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "plugin/HostRenderMode.h"

namespace {

using lumo::plugin::HostRenderMode;
using Pace = HostRenderMode::Pace;

constexpr int64_t kMillisecond = 1000000;

const char* nameOf(Pace pace) {
  switch (pace) {
    case Pace::NotShownYet: return "not shown yet";
    case Pace::RealTime: return "real time";
    case Pace::FasterThanRealTime: return "faster than real time";
  }
  return "?";
}

// A host's blocks: `blocks` of `frames` at `rate`; `gap(n)` is the time
// from block n's start to block n + 1's, in nanoseconds.
struct HostPace {
  const char* what;
  double rate;
  int32_t frames;
  int blocks;
  std::function<int64_t(int block, int64_t length)> gap;
  Pace paceAtTheEnd;
  Pace neverShown;  // a pace no block may show
};

int64_t lengthOf(int32_t frames, double rate) { return int64_t(double(frames) * 1e9 / rate); }

TEST(HostRenderMode, TellsASoundCardsPaceFromARenderFasterThanTheClock) {
  const HostPace hosts[] = {
      {"a sound card's blocks, on time", 48000.0, 64, 3000, [](int, int64_t length) { return length; },
       Pace::RealTime, Pace::FasterThanRealTime},
      {"a sound card's blocks, each half a block late or early in turn", 48000.0, 64, 3000,
       [](int block, int64_t length) { return block % 2 == 0 ? length + length / 2 : length - length / 2; },
       Pace::RealTime, Pace::FasterThanRealTime},
      {"a host filling four periods of its card's buffer as it starts", 44100.0, 1024, 400,
       [](int block, int64_t length) { return block < 3 ? int64_t(50000) : length; }, Pace::RealTime,
       Pace::FasterThanRealTime},
      {"a sound card whose clock runs 1% fast", 48000.0, 256, 20000,
       [](int, int64_t length) { return length * 99 / 100; }, Pace::RealTime, Pace::FasterThanRealTime},
      {"a sound card that stalls for 200 ms once, then plays on", 48000.0, 128, 2000,
       [](int block, int64_t length) { return block == 500 ? 200 * kMillisecond : length; }, Pace::RealTime,
       Pace::FasterThanRealTime},
      {"an export as fast as it can, 0.2 ms a block", 44100.0, 512, 400, [](int, int64_t) { return int64_t(200000); },
       Pace::FasterThanRealTime, Pace::RealTime},
      {"an export at one and a half times real time", 48000.0, 512, 2000,
       [](int, int64_t length) { return length * 2 / 3; }, Pace::FasterThanRealTime, Pace::RealTime},
      {"an export of tiny blocks, 16 frames in 50 us", 48000.0, 16, 20000, [](int, int64_t) { return int64_t(50000); },
       Pace::FasterThanRealTime, Pace::RealTime},
      {"an export that pauses a second between its blocks now and then", 44100.0, 512, 2000,
       [](int block, int64_t) { return block % 100 == 99 ? 1000 * kMillisecond : int64_t(300000); },
       Pace::FasterThanRealTime, Pace::RealTime},
  };
  for (const HostPace& host : hosts) {
    SCOPED_TRACE(host.what);
    HostRenderMode mode;
    mode.setSampleRate(host.rate);
    mode.runStarts();
    const int64_t length = lengthOf(host.frames, host.rate);
    int64_t now = 1000 * kMillisecond;
    int firstShown = -1;
    for (int block = 0; block < host.blocks; ++block) {
      mode.blockStarts(host.frames, now);
      ASSERT_NE(mode.pace(), host.neverShown) << "block " << block;
      if (firstShown < 0 && mode.pace() == host.paceAtTheEnd) firstShown = block;
      now += host.gap(block, length);
    }
    EXPECT_EQ(mode.pace(), host.paceAtTheEnd) << nameOf(mode.pace());
    std::printf("[ NOTE ] %s: %s from block %d (%.0f ms of audio)\n", host.what, nameOf(host.paceAtTheEnd), firstShown,
                double(firstShown + 1) * double(length) / double(kMillisecond));
  }
}

// An export after a while of real-time playing, and playing again after it,
// on the same thread without a suspend: each is told within a second of
// audio.
TEST(HostRenderMode, FollowsAHostFromPlayingToAnExportAndBack) {
  HostRenderMode mode;
  mode.setSampleRate(48000.0);
  mode.runStarts();
  const int64_t length = lengthOf(64, 48000.0);
  const int blocksInASecond = 48000 / 64;
  int64_t now = 0;
  const auto play = [&](int blocks, int64_t gap, Pace until) {
    for (int block = 0; block < blocks; ++block) {
      mode.blockStarts(64, now);
      now += gap;
      if (mode.pace() == until) return block;
    }
    return -1;
  };
  EXPECT_GE(play(blocksInASecond, length, Pace::RealTime), 0) << "playing";
  EXPECT_GE(play(blocksInASecond, length / 20, Pace::FasterThanRealTime), 0) << "the export";
  play(10 * blocksInASecond, length / 20, Pace::NotShownYet);  // a long export
  EXPECT_GE(play(blocksInASecond, length, Pace::RealTime), 0) << "playing again";
}

// What a thread may do where the host answers its process level, or not,
// at each pace, scheduled in real time or plainly (a thread of a sound
// server without real-time rights, an offline renderer's own thread).
TEST(HostRenderMode, TheHostsAnswerThePaceAndTheFirstBlockDecideInTurn) {
  enum class Blocks { None, Paced, Fast, Few };
  struct Case {
    const char* what;
    Blocks blocks;
    VstInt32 answer;  // kVstProcessLevelUnknown: not asked, or no answer
    bool realTimeThread;
    bool offline;
  };
  const Case cases[] = {
      {"no block yet, no answer, a real-time thread", Blocks::None, kVstProcessLevelUnknown, true, true},
      {"no block yet, real time answered, a real-time thread", Blocks::None, kVstProcessLevelRealtime, true, false},
      {"no block yet, real time answered, a plain thread", Blocks::None, kVstProcessLevelRealtime, false, true},
      {"a card's pace, offline answered", Blocks::Paced, kVstProcessLevelOffline, true, true},
      {"a card's pace, no answer, a plain thread", Blocks::Paced, kVstProcessLevelUnknown, false, false},
      {"a card's pace, the host's main thread's answer, a plain thread", Blocks::Paced, kVstProcessLevelUser, false,
       false},
      {"faster than the clock, no answer, a real-time thread", Blocks::Fast, kVstProcessLevelUnknown, true, true},
      {"faster than the clock, real time answered, a plain thread", Blocks::Fast, kVstProcessLevelRealtime, false,
       true},
      {"faster than the clock, real time answered, a real-time thread", Blocks::Fast, kVstProcessLevelRealtime, true,
       false},
      {"faster than the clock, prefetch answered, a real-time thread", Blocks::Fast, kVstProcessLevelPrefetch, true,
       false},
      {"a few blocks, no answer, a real-time thread", Blocks::Few, kVstProcessLevelUnknown, true, false},
      {"a few blocks, no answer, a plain thread", Blocks::Few, kVstProcessLevelUnknown, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRenderMode mode;
    mode.setSampleRate(48000.0);
    mode.runStarts();
    const int64_t length = lengthOf(256, 48000.0);
    const int blocks = c.blocks == Blocks::None ? 0 : c.blocks == Blocks::Few ? 3 : 100;
    const int64_t gap = c.blocks == Blocks::Fast ? length / 50 : length;
    int64_t now = 0;
    for (int block = 0; block < blocks; ++block, now += gap) mode.blockStarts(256, now);
    if (c.answer != kVstProcessLevelUnknown) mode.processLevelIs(c.answer);
    EXPECT_EQ(mode.rendersOffline(c.realTimeThread), c.offline);
  }
}

// The host's resume starts a run afresh: what its blocks showed and what it
// answered before are forgotten, and a sound set before the run's first
// block is the sound it starts with.
TEST(HostRenderMode, AResumeStartsAfresh) {
  HostRenderMode mode;
  mode.setSampleRate(48000.0);
  mode.runStarts();
  const int64_t length = lengthOf(256, 48000.0);
  int64_t now = 0;
  for (int block = 0; block < 100; ++block, now += length) mode.blockStarts(256, now);
  mode.processLevelIs(kVstProcessLevelRealtime);
  ASSERT_FALSE(mode.rendersOffline(false));
  ASSERT_FALSE(mode.rendersOffline(true));
  mode.runStarts();
  EXPECT_TRUE(mode.rendersOffline(true)) << "before the run's first block";
  mode.blockStarts(256, now + length);
  EXPECT_EQ(mode.pace(), Pace::NotShownYet);
  EXPECT_FALSE(mode.rendersOffline(true));
  EXPECT_TRUE(mode.rendersOffline(false));
}

}  // namespace
