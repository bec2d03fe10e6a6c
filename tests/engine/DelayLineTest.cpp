// The mirrored delay line both master-bus effects read: where an impulse
// comes back for a delay in milliseconds, the smoothed (inverted) read
// between samples, the reach of the line, clearing without zeroing, and
// moving onto memory of another size.

#include "engine/dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                      WholeCase{48000, 100, 10.0f, 481}, WholeCase{96000, 10, 10.0f, 961},  // the longest delay
                      WholeCase{44100, 100, -20.0f, 1},     // negative: the newest sample
                      WholeCase{44100, 100, kNaN, 1},
                      WholeCase{44100, 1, 1e9f, 97},        // beyond the line: its longest delay, 96 samples
                      WholeCase{192000, 10, 10.0f, 1921}));  // above 96 kHz the line reaches as far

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

// A line moved onto memory of another size keeps the newest samples the new
// memory holds: reads within them give what a line holding its whole reach
// gives, reads further back silence until the line has refilled.
TEST(DelayLine, MovedLineKeepsTheNewestSamplesItHolds) {
  struct Move {
    int afterWrites;
    int samples;  // the new memory holds this many
  };
  const struct {
    const char* name;
    std::vector<Move> moves;
  } cases[] = {
      {"grown before it filled", {{50, 400}}},
      {"grown after it wrapped", {{1000, 400}}},
      {"shrunk below what it held", {{1000, 40}}},
      {"moved while empty, grown, shrunk and grown", {{0, 64}, {300, 900}, {1200, 70}, {1300, 1000}}},
      {"moved to as much as it holds, just when full", {{100, 100}}},
  };
  const int delays[] = {0, 1, 5, 38, 39, 40, 63, 98, 99, 100, 399, 400, 899, 999};
  for (const auto& c : cases) {
    for (int mode : {CDelayLine::kReadWhole, CDelayLine::kReadSmoothed}) {
      SCOPED_TRACE(testing::Message() << c.name << (mode == CDelayLine::kReadWhole ? ", whole" : ", smoothed"));
      CDelayLine reference;
      ASSERT_EQ(reference.init(1000.0f, 1000.0f), 0);  // one sample a millisecond, all of its reach
      reference.setReadMode(mode);
      CDelayLine line;
      line.size(1000.0f, 1000.0f);
      line.setReadMode(mode);
      std::vector<std::vector<float>> memories{std::vector<float>(200)};  // kept until the line lets go
      ASSERT_TRUE(line.attach(memories.back().data(), memories.back().size()));
      int kept = 0;  // the newest samples the line holds
      for (int k = 0; k < 2000; ++k) {
        for (const Move& move : c.moves) {
          if (move.afterWrites != k) continue;
          memories.emplace_back(std::size_t(2 * move.samples), -7.0f);  // stale content must never be read
          ASSERT_TRUE(line.moveTo(memories.back().data(), memories.back().size()));
          ASSERT_EQ(line.length(), move.samples);
          kept = std::min(kept, move.samples);
        }
        for (int n : delays) {
          const float ms = mode == CDelayLine::kReadWhole ? float(n) : float(n) + 0.25f;
          const float got = line.read(ms);
          const int furthest = mode == CDelayLine::kReadWhole ? n : n + 2;
          if (furthest < kept) {
            ASSERT_EQ(got, reference.read(ms)) << "delay " << n << " after " << k << " writes";
          } else if (n >= kept) {
            ASSERT_EQ(got, 0.0f) << "delay " << n << " after " << k << " writes";
          }
        }
        line.write(float(k + 1));
        reference.write(float(k + 1));
        kept = std::min(kept + 1, line.length());
      }
    }
  }
}

TEST(DelayLine, AMoveOntoTooLittleMemoryChangesNothing) {
  CDelayLine line;
  line.size(1000.0f, 100.0f);
  line.setReadMode(CDelayLine::kReadWhole);
  std::vector<float> memory(20), tooLittle(5);
  ASSERT_TRUE(line.attach(memory.data(), memory.size()));
  for (int k = 0; k < 7; ++k) line.write(float(k));
  EXPECT_FALSE(line.moveTo(tooLittle.data(), tooLittle.size()));
  EXPECT_FALSE(line.moveTo(nullptr, 100));
  EXPECT_EQ(line.length(), 10);
  EXPECT_EQ(line.read(0.0f), 6.0f);
  EXPECT_EQ(line.read(6.0f), 0.0f);
}

}  // namespace
