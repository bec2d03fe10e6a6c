// The stereo delay: where an impulse comes back for free and synchronised
// times, how echoes fall with the feedback, how settings are held to their
// ranges, the glitch-free time change, the dry path at wet 0, and the line
// length the settings need.

#include "engine/units/delay/StereoDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "EffectsTestSupport.h"
#include "tests/support/NonFiniteValues.h"

namespace {

using lumo::testing::kNaN;
using lumo::testing::kInf;
constexpr int kBlock = 44;

struct DelayRig {
  explicit DelayRig(float sampleRate = 44100.0f) {
    EXPECT_EQ(delay.init(44100, kBlock), 0);
    delay.setSampleRate(sampleRate);
    EXPECT_EQ(delay.allocateLines(), 0);  // for the longest time at this rate
  }
  void side(int id, float timeMs, float feedback, int syncOn = 0, float tempo = 120.0f, float ratio = 1.0f) {
    DelayMessage m;
    m.time = timeMs;
    m.feedback = feedback;
    m.syncOn = syncOn;
    m.tempo = tempo;
    m.syncRatio = ratio;
    delay.setParam(m, id);
  }
  void bothSides(float timeMs, float feedback) {
    side(CStereoDelay::kMsgLeft, timeMs, feedback);
    side(CStereoDelay::kMsgRight, timeMs, feedback);
  }
  void wet(float value) {
    DelayMessage m;
    m.wet = value;
    delay.setParam(m, CStereoDelay::kMsgWet);
  }
  // Switched on, then 200 ms of silence: the wet level has reached its setting.
  void startSettled() {
    delay.start();
    std::vector<float> silence(8820, 0.0f), l, r;
    run(silence, silence, l, r);
  }
  // Renders left and right inputs in engine blocks; returns the outputs.
  void run(const std::vector<float>& inLeft, const std::vector<float>& inRight, std::vector<float>& outLeft,
           std::vector<float>& outRight) {
    lumo::test::renderInBlocks(delay, inLeft, inRight, outLeft, outRight);
  }
  CStereoDelay delay;
};

struct EchoCase {
  const char* name;
  float sampleRate;
  float timeMs;
  int syncOn;
  float tempo;
  float ratio;
  long returnsAt;  // the time's whole samples plus one
};

// Test names and logs show the case by its name (stable from build to build).
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class StereoDelayEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(StereoDelayEcho, ImpulseReturnsAtTheSampleOfItsTime) {
  const EchoCase c = GetParam();
  DelayRig rig(c.sampleRate);
  rig.side(CStereoDelay::kMsgLeft, c.timeMs, 0.0f, c.syncOn, c.tempo, c.ratio);
  rig.side(CStereoDelay::kMsgRight, 100.0f, 0.0f);
  rig.wet(1.0f);
  rig.startSettled();
  const long rightReturnsAt = long(c.sampleRate * 0.1f) + 1;
  const std::size_t length = std::size_t(std::max(c.returnsAt, rightReturnsAt)) + 200;
  std::vector<float> outL, outR;
  rig.run(lumo::test::impulseAt(length, 0), lumo::test::impulseAt(length, 0), outL, outR);
  EXPECT_EQ(lumo::test::firstAbove(outL, 0.5f), c.returnsAt) << c.name;
  EXPECT_EQ(outL[std::size_t(c.returnsAt)], 1.0f) << c.name;
  EXPECT_EQ(lumo::test::firstAbove(outL, 0.0f, std::size_t(c.returnsAt) + 1), -1) << c.name << ": one echo only";
  // The right side keeps its own time.
  EXPECT_EQ(lumo::test::firstAbove(outR, 0.5f), rightReturnsAt) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StereoDelayEcho,
    ::testing::Values(EchoCase{"free 500 ms", 44100, 500, 0, 120, 1, 22051},
                      EchoCase{"free 250 ms at 48 kHz", 48000, 250, 0, 120, 1, 12001},
                      EchoCase{"one beat at 120 BPM", 44100, 1000, 1, 120, 1, 22051},
                      EchoCase{"half a beat (ratio -2)", 44100, 1000, 1, 120, -2, 11026},
                      EchoCase{"one and a half beats", 44100, 1000, 1, 120, 1.5f, 33076},
                      EchoCase{"tempo 0 keeps the free time", 44100, 300, 1, 0, 1, 13231},
                      EchoCase{"8000 ms is held to 5000", 44100, 8000, 0, 120, 1, 220501},
                      EchoCase{"a negative time is held to 0", 44100, -250, 0, 120, 1, 1},
                      EchoCase{"not a number is the longest time", 44100, kNaN, 0, 120, 1, 220501},
                      EchoCase{"5000 ms at 44.1 kHz", 44100, 5000, 0, 120, 1, 220501},
                      EchoCase{"5000 ms at 48 kHz", 48000, 5000, 0, 120, 1, 240001},
                      EchoCase{"at 96 kHz the line holds 5000 ms", 96000, 5000, 0, 120, 1, 480001},
                      EchoCase{"at 192 kHz the line holds 5000 ms too", 192000, 5000, 0, 120, 1, 960001}),
    [](const ::testing::TestParamInfo<EchoCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(StereoDelay, FeedbackHalfMakesEchoesFallBySixDecibelsEach) {
  DelayRig rig;
  rig.bothSides(100.0f, 0.5f);
  rig.wet(1.0f);
  rig.startSettled();
  const long period = 4411;  // 100 ms: 4410 samples plus one
  const std::size_t length = std::size_t(period) * 6 + 10;
  std::vector<float> outL, outR;
  rig.run(lumo::test::impulseAt(length, 0), lumo::test::impulseAt(length, 0), outL, outR);
  for (int echo = 1; echo <= 5; ++echo) {
    const std::size_t at = std::size_t(period * echo);
    const double level = 20.0 * std::log10(double(outL[at]));
    EXPECT_NEAR(level, -6.0206 * (echo - 1), 1e-3) << "echo " << echo;
    EXPECT_EQ(outL[at - 1], 0.0f);
    EXPECT_EQ(outL[at + 1], 0.0f);
  }
}

TEST(StereoDelay, SettingsAreHeldToTheirRanges) {
  const struct {
    float feedback;
    float expectedFeedback;
  } feedbacks[] = {{0.5f, 0.5f}, {1.0f, 0.99f}, {5.0f, 0.99f}, {-5.0f, 0.0f}, {kNaN, 0.0f}, {kInf, 0.99f}};
  for (const auto& f : feedbacks) {
    DelayRig rig;
    rig.side(CStereoDelay::kMsgRight, 100.0f, f.feedback);
    EXPECT_EQ(rig.delay.feedbackTarget(1), f.expectedFeedback) << f.feedback;
  }
  const struct {
    float wet;
    float expected;
  } wets[] = {{0.3f, 0.3f}, {-1.0f, 0.0f}, {7.0f, 1.0f}, {kNaN, 0.0f}};
  for (const auto& w : wets) {
    DelayRig rig;
    rig.wet(w.wet);
    EXPECT_EQ(rig.delay.wetTarget(), w.expected) << w.wet;
  }
  DelayRig rig;
  rig.side(CStereoDelay::kMsgLeft, 100.0f, 0.0f, 1, -120.0f, 1.0f);
  EXPECT_EQ(rig.delay.timeTarget(0), 0.0f) << "a negative tempo gives no negative time";
  rig.side(CStereoDelay::kMsgLeft, 100.0f, 0.0f, 1, 1e-30f, 1.0f);
  EXPECT_EQ(rig.delay.timeTarget(0), 5000.0f);
}

TEST(StereoDelay, HostileSettingsKeepTheLoopFiniteAndBounded) {
  DelayRig rig;
  rig.side(CStereoDelay::kMsgLeft, -1e30f, 5.0f);
  rig.side(CStereoDelay::kMsgRight, 1e30f, -5.0f);
  rig.wet(1e30f);
  rig.delay.start();
  const std::vector<float> noise = lumo::test::whiteNoise(44100);
  std::vector<float> outL, outR;
  rig.run(noise, noise, outL, outR);
  for (std::size_t i = 0; i < outL.size(); ++i) {
    ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
    // Feedback at most 0.99: the loop gains at most 100 times its input.
    ASSERT_LE(std::fabs(outL[i]), 100.0f) << i;
  }
}

TEST(StereoDelay, TimeChangeFadesBetweenReadPositionsWithoutAJump) {
  DelayRig rig;
  rig.bothSides(10.0f, 0.0f);
  rig.wet(1.0f);
  rig.startSettled();
  // A slow sine: its readings 10 ms apart differ by at most 0.62, which a
  // jump from one read position to the other would show in one step.
  std::vector<float> sine(44100);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = std::sin(2.0f * float(M_PI) * 10.0f * float(i) / 44100.0f);
  std::vector<float> outL, outR;
  std::vector<float> first(sine.begin(), sine.begin() + 44 * 100), second(sine.begin() + 44 * 100, sine.end());
  rig.run(first, first, outL, outR);
  rig.side(CStereoDelay::kMsgLeft, 20.0f, 0.0f);
  EXPECT_FALSE(rig.delay.fading());
  std::vector<float> afterL, afterR;
  rig.run(second, second, afterL, afterR);
  EXPECT_FALSE(rig.delay.fading()) << "the fade has ended";
  EXPECT_EQ(rig.delay.currentTime(0), 20.0f);
  float largestStep = std::fabs(afterL[0] - outL.back());
  for (std::size_t i = 1; i < afterL.size(); ++i) largestStep = std::max(largestStep, std::fabs(afterL[i] - afterL[i - 1]));
  // The sine itself steps at most 2 pi 10 / 44100 = 0.0014 per sample, the
  // fade adds at most its rate (0.0075 per sample) times 0.62.
  EXPECT_LT(largestStep, 0.01f);

  // Changing only the wet level fades between two equal positions: nothing moves.
  DelayRig still;
  still.bothSides(10.0f, 0.0f);
  still.wet(1.0f);
  still.startSettled();
  std::vector<float> a, b;
  still.run(first, first, a, b);
  still.wet(1.0f);
  still.run(second, second, a, b);
  EXPECT_EQ(still.delay.currentTime(0), 10.0f);
}

// The samples a line needs are kept between changes, not worked out every
// block: after every kind of change they must be what the current and target
// times read at the current rate (a line sized alike tells).
TEST(StereoDelay, LineLengthNeededFollowsEveryTimeAndRateChange) {
  DelayRig rig;
  float rate = 44100.0f;
  const auto expected = [&] {
    CDelayLine probe;
    probe.size(rate, CStereoDelay::kLongestMs);
    probe.setReadMode(CDelayLine::kReadWhole);
    int32_t samples = 0;
    for (int side : {0, 1})
      samples = std::max({samples, probe.lengthToRead(rig.delay.currentTime(side)),
                          probe.lengthToRead(rig.delay.timeTarget(side))});
    return samples;
  };
  const auto renderMs = [&](int ms) {
    std::vector<float> silence(std::size_t(ms) * 44, 0.0f), l, r;
    rig.run(silence, silence, l, r);
  };
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  const Step steps[] = {
      {"sized", [] {}},
      {"times set, not yet started", [&] { rig.side(CStereoDelay::kMsgLeft, 300.0f, 0.35f);
                                           rig.side(CStereoDelay::kMsgRight, 400.0f, 0.35f); }},
      {"started", [&] { rig.delay.start(); }},
      {"a longer time while the old one is still read", [&] { rig.side(CStereoDelay::kMsgLeft, 4000.0f, 0.35f); }},
      {"a few blocks into its crossfade", [&] { renderMs(2); }},
      {"its crossfade done", [&] { renderMs(100); }},
      {"a short time, crossfade done", [&] { rig.bothSides(10.0f, 0.2f); renderMs(100); }},
      {"synchronised to a slow tempo", [&] { rig.side(CStereoDelay::kMsgRight, 0.0f, 0.2f, 1, 40.0f, 2.0f); }},
      {"a higher rate", [&] { rate = 96000.0f; rig.delay.setSampleRate(rate); }},
      {"a rate beyond 96 kHz reaches further", [&] { rate = 192000.0f; rig.delay.setSampleRate(rate); }},
      {"a rate that is not one changes nothing", [&] { rig.delay.setSampleRate(0.0f); }},
      {"lines of their own at this rate", [&] { ASSERT_EQ(rig.delay.allocateLines(), 0); }},
      {"lines freed", [&] { rig.delay.freeBuffers(); }},
      {"sized again", [&] { rate = 48000.0f; ASSERT_EQ(rig.delay.init(48000, kBlock), 0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply();
    EXPECT_EQ(rig.delay.lineLengthNeeded(), expected());
  }
  CStereoDelay fresh;
  CDelayLine unsized;
  EXPECT_EQ(fresh.lineLengthNeeded(), std::max(unsized.lengthToRead(fresh.currentTime(0)),
                                               unsized.lengthToRead(fresh.currentTime(1))));
}

TEST(StereoDelay, WetZeroPassesTheInputWhileTheLoopRuns) {
  DelayRig rig;
  rig.side(CStereoDelay::kMsgLeft, 50.0f, 0.9f);
  rig.side(CStereoDelay::kMsgRight, 70.0f, 0.9f);
  rig.wet(0.0f);
  rig.delay.start();
  const std::vector<float> noise = lumo::test::whiteNoise(44100, 3);
  std::vector<float> outL, outR;
  rig.run(noise, noise, outL, outR);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    ASSERT_EQ(outL[i], noise[i]) << i;
    ASSERT_EQ(outR[i], noise[i]) << i;
  }
  // The loop kept running: with the wet level up, the echoes are there at once.
  rig.wet(1.0f);
  std::vector<float> silence(4410, 0.0f);
  rig.run(silence, silence, outL, outR);
  float peak = 0.0f;
  for (float s : outL) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f);
}

}  // namespace
