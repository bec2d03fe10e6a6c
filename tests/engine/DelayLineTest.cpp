// The mirrored delay line both master-bus effects read: where an impulse
// comes back for a delay in milliseconds, the smoothed (inverted) read
// between samples, the reach of the line, and clearing without zeroing.

#include "engine/dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>
#include "tests/support/NonFiniteValues.h"

namespace {

using lumo::testing::kNaN;

// Writes an impulse then silence, reading before each write; returns the
// read signal (sample k is read just before input k is written).
std::vector<float> echo(CDelayLine& line, float delayMs, int samples) {
  std::vector<float> out(std::size_t(samples), 0.0f);
  for (int k = 0; k < samples; ++k) {
    out[std::size_t(k)] = line.read(delayMs);
    line.write(k == 0 ? 1.0f : 0.0f);
  }
  return out;
}

struct WholeCase {
  float sampleRate;
  float longestMs;
  float delayMs;
  long returnsAt;  // samples after the impulse
};

void PrintTo(const WholeCase& c, std::ostream* os) {
  *os << c.delayMs << " ms at " << c.sampleRate << " Hz on a " << c.longestMs << " ms line";
}

class DelayLineWholeRead : public ::testing::TestWithParam<WholeCase> {};

TEST_P(DelayLineWholeRead, ImpulseReturnsAfterTheWholeSamplesPlusOne) {
  const WholeCase c = GetParam();
  CDelayLine line;
  ASSERT_EQ(line.init(c.sampleRate, c.longestMs), 0);
  line.setReadMode(CDelayLine::kReadWhole);
  const std::vector<float> out = echo(line, c.delayMs, int(c.returnsAt) + 100);
  for (long k = 0; k < long(out.size()); ++k) ASSERT_EQ(out[std::size_t(k)], k == c.returnsAt ? 1.0f : 0.0f) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayLineWholeRead,
    ::testing::Values(WholeCase{44100, 100, 0.0f, 1}, WholeCase{44100, 100, 1.0f, 45},
                      WholeCase{44100, 1000, 500.0f, 22051},  // 500 ms is 22050 samples exactly
                      WholeCase{48000, 100, 10.0f, 481}, WholeCase{96000, 10, 10.0f, 960},  // the whole line
                      WholeCase{44100, 100, -20.0f, 1},     // negative: the newest sample
                      WholeCase{44100, 100, kNaN, 1},
                      WholeCase{44100, 1, 1e9f, 96},        // beyond the line: its oldest sample
                      WholeCase{192000, 10, 10.0f, 960}));  // longer than the line holds at this rate

TEST(DelayLine, SmoothedReadIsTheInvertedSplineAroundTheDelay) {
  // An impulse read 2.25 samples back spreads over three samples with the
  // quadratic B-spline's weights, sign reversed, summing to -1.
  const struct {
    float fraction;
    float weights[3];  // at 1, 2 and 3 samples after the write (k = i+1, i+2, i+3)
  } cases[] = {{0.0f, {-0.5f, -0.5f, 0.0f}}, {0.25f, {-0.28125f, -0.6875f, -0.03125f}}, {0.5f, {-0.125f, -0.75f, -0.125f}}};
  for (const auto& c : cases) {
    CDelayLine line;
    ASSERT_EQ(line.init(1000.0f, 100.0f), 0);  // one sample per ms
    const std::vector<float> out = echo(line, 1.0f + c.fraction, 8);
    float sum = 0.0f;
    for (float s : out) sum += s;
    EXPECT_NEAR(sum, -1.0f, 1e-6f) << c.fraction;
    for (int w = 0; w < 3; ++w) EXPECT_NEAR(out[std::size_t(2 + w)], c.weights[w], 1e-6f) << c.fraction << " " << w;
  }
}

TEST(DelayLine, ReadsStayInsideTheLineAtEveryReach) {
  // Every read mode and delay, including those past either end, on a line
  // that has wrapped many times: a guard value around the buffer would show
  // a stray read under the address sanitizer; here the values stay the input's.
  for (int mode : {CDelayLine::kReadSmoothed, CDelayLine::kReadWhole}) {
    CDelayLine line;
    ASSERT_EQ(line.init(44100.0f, 1.0f), 0);  // 96 samples
    line.setReadMode(mode);
    for (int k = 0; k < 1000; ++k) {
      line.write(float(k % 7) - 3.0f);
      for (float ms : {-1e30f, -1.0f, 0.0f, 0.5f, 2.1f, 2.2f, 1e30f, kNaN}) {
        const float y = line.read(ms);
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LE(std::fabs(y), 3.0f * (mode == CDelayLine::kReadWhole ? 1.0f : 1.5f));
      }
    }
  }
}

TEST(DelayLine, ClearForgetsAtOnceAndRefills) {
  CDelayLine line;
  ASSERT_EQ(line.init(1000.0f, 50.0f), 0);
  line.setReadMode(CDelayLine::kReadWhole);
  for (int k = 0; k < 200; ++k) line.write(1.0f);
  line.clear();
  for (float ms : {0.0f, 1.0f, 10.0f, 49.0f}) EXPECT_EQ(line.read(ms), 0.0f) << ms;
  line.write(2.0f);
  line.write(3.0f);
  EXPECT_EQ(line.read(0.0f), 3.0f);
  EXPECT_EQ(line.read(1.0f), 2.0f);
  EXPECT_EQ(line.read(2.0f), 0.0f) << "older than the clear";
}

}  // namespace
