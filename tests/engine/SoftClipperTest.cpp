#include "engine/dsp/SoftClipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "engine/dsp/SoftClipperShape.h"
#include "engine/dsp/SoftClipperWide.h"
#include "tests/engine/FilterTestSupport.h"
#include "tests/support/PlainPaths.h"

using namespace filtertest;

namespace {

// Peak of the output once the clipper has settled on a sine.
double settledPeak(CSoftClipper& clipper, int voice, double frequency, double amplitude) {
  Sine sine{frequency, amplitude};
  float block[kBlock];
  double peak = 0.0;
  for (int b = 0; b < 200; ++b) {
    sine.fill(block);
    clipper.process(block, kBlock, voice);
    if (b >= 100)
      for (float y : block) peak = std::max(peak, double(std::fabs(y)));
  }
  return peak;
}

// The clipper as plainly written: per sample, in double precision, over the
// whole history: interpolate the two phases from the inputs before the
// sample, shape them, and decimate the shaped values with the same FIR.
class PlainClipper {
 public:
  explicit PlainClipper(const float* table) : table_(table) {
    for (int k = 0; k < CSoftClipper::kTapsPerPhase; ++k)
      h_[k] = h_[CSoftClipper::kTaps - 1 - k] = CSoftClipper::kHalfTaps[k];
  }
  float next(float x) {
    double u0 = 0.0, u1 = 0.0;
    for (int j = 0; j < 32; ++j) {
      const double past = at(inputs_, 1 + j);
      u0 += 2.0 * h_[2 * j + 1] * past;
      u1 += 2.0 * h_[2 * j + 2] * past;
    }
    inputs_.push_back(std::isfinite(x) ? x : 0.0f);
    shaped_.push_back(CSoftClipper::shape(table_, u0));
    shaped_.push_back(CSoftClipper::shape(table_, u1));
    double y = 0.0;
    for (int k = 0; k < CSoftClipper::kTaps; ++k) y += h_[k] * at(shaped_, k + 1);
    return static_cast<float>(y);
  }

 private:
  // The value `back` places from the end (1: the newest); zeros before the start.
  static double at(const std::vector<float>& line, int back) {
    return back <= static_cast<int>(line.size()) ? line[line.size() - back] : 0.0;
  }
  const float* table_;
  double h_[CSoftClipper::kTaps] = {};
  std::vector<float> inputs_, shaped_;
};

}  // namespace

TEST(SoftClipperProcess, BlockFiltersInFloatStayWithinTheirBoundOfThePlainClipper) {
  // Bound: the float sums round to about 1e-7 of the larger terms; over the
  // whole range of inputs the output stays within 4e-6 (-111 dB of the
  // clipped full scale of 1.47). The same with the values shaped one by one
  // (what a processor without AVX-512 runs).
  struct Case {
    double frequency, amplitude;
    int chunk;  // samples per call
  };
  const Case cases[] = {{100.0, 0.01, 44}, {440.0, 0.5, 44}, {1500.0, 2.0, 1},
                        {3000.0, 30.0, 7},  {50.0, 1000.0, 200}, {9000.0, 4.0, 64}};
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide shaping" : "one by one");
    CSoftClipper clipper;
    ASSERT_EQ(clipper.init(44100.0f), 0);
    lumo::engine::PlainPaths::setWideShaping(clipper, wide);
    int voice = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.amplitude);
      PlainClipper plain(clipper.table());
      Sine sine{c.frequency, c.amplitude};
      std::vector<float> block(static_cast<size_t>(c.chunk));
      double worst = 0.0, peak = 0.0;
      for (int done = 0; done < 3000; done += c.chunk) {
        sine.fill(block.data(), c.chunk);
        std::vector<float> expected(block.size());
        for (int i = 0; i < c.chunk; ++i) expected[i] = plain.next(block[i]);
        clipper.process(block.data(), c.chunk, voice);
        for (int i = 0; i < c.chunk; ++i) {
          worst = std::max(worst, std::fabs(double(block[i]) - expected[i]));
          peak = std::max(peak, std::fabs(double(expected[i])));
        }
      }
      EXPECT_LE(worst, 4e-6);
      EXPECT_GT(peak, 0.009);
      ++voice;
    }
  }
}

TEST(SoftClipperProcess, FewestGroupsGiveTheSamplesOfFullChunksBitForBit) {
  // Calls of every length class: one group, a 44-sample block (three), a
  // part group, a whole chunk, and more than a chunk (split).
  const int chunks[] = {1, 7, 16, 17, 44, 50, 64, 100, 130};
  CSoftClipper fewest, full;
  ASSERT_EQ(fewest.init(44100.0f), 0);
  ASSERT_EQ(full.init(44100.0f), 0);
  lumo::engine::PlainPaths::setFewestGroups(full, false);
  for (int chunk : chunks) {
    SCOPED_TRACE(chunk);
    Sine sine{700.0, 3.0};
    std::vector<float> a(static_cast<size_t>(chunk)), b(a.size());
    for (int done = 0; done < 1000; done += chunk) {
      sine.fill(a.data(), chunk);
      b = a;
      fewest.process(a.data(), chunk, 3);
      full.process(b.data(), chunk, 3);
      for (int i = 0; i < chunk; ++i) ASSERT_EQ(a[i], b[i]) << i;
    }
  }
}

// The chunk filtered in registers against the block filters through memory:
// bit for bit (the sign of zero too) for calls of every length a chunk can
// have, split calls, several voices whose histories must not mix, and inputs
// the clipper must hold: silence, a drive far into saturation, infinities,
// NaNs and values beyond its input limit.
TEST(SoftClipperProcess, ChunksInRegistersGiveTheSamplesOfTheBlockFiltersBitForBit) {
  if (!lumo::engine::registerClippingAvailable()) GTEST_SKIP() << "this processor or compiler runs the block filters";
  const int lengths[] = {1, 7, 15, 16, 17, 31, 32, 33, 44, 47, 48, 49, 63, 64, 65, 100, 130};
  const float hostile[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 3e9f, -2e7f, -0.0f, 1e-40f};
  CSoftClipper registers, memory;
  ASSERT_EQ(registers.init(44100.0f), 0);
  ASSERT_EQ(memory.init(44100.0f), 0);
  lumo::engine::PlainPaths::setChunksInRegisters(memory, false);
  std::size_t hostileAt = 0;
  for (int length : lengths) {
    SCOPED_TRACE(length);
    Sine drive{700.0, 6.0}, quiet{3100.0, 0.02};
    std::vector<float> a(static_cast<std::size_t>(length)), b(a.size());
    for (int done = 0; done < 600; done += length) {
      for (int voice : {0, 17, 31}) {
        (voice == 17 ? quiet : drive).fill(a.data(), length);
        if (voice == 31 && done % 3 == 0) std::fill(a.begin(), a.end(), 0.0f);
        if (voice == 0) a[static_cast<std::size_t>(done) % a.size()] = hostile[hostileAt++ % std::size(hostile)];
        b = a;
        registers.process(a.data(), length, voice);
        memory.process(b.data(), length, voice);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "voice " << voice << " at " << done;
      }
    }
  }
}

// Lent histories: until they arrive each sample is shaped alone (the
// arctangent, no filters); once attached (zeroed, as an engine gives them)
// the clipper gives the samples of one with its own histories, bit for bit.
TEST(SoftClipperProcess, LentHistoriesShapeAloneUntilAttachedThenMatchOwnOnes) {
  CSoftClipper own, lent;
  ASSERT_EQ(own.init(44100.0f), 0);
  ASSERT_EQ(lent.init(44100.0f, CSoftClipper::Histories::Lent), 0);
  ASSERT_TRUE(own.hasHistories());
  ASSERT_FALSE(lent.hasHistories());

  float waiting[] = {0.0f, 0.5f, -2.0f, 30.0f, -1e9f, std::numeric_limits<float>::quiet_NaN()};
  const float expected[] = {0.0f, CSoftClipper::shape(lent.table(), 0.5), CSoftClipper::shape(lent.table(), -2.0),
                            CSoftClipper::shape(lent.table(), 30.0), CSoftClipper::shape(lent.table(), -1e9), 0.0f};
  lent.process(waiting, 6, 5);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(waiting[i], expected[i]) << i;

  std::vector<float> memory(CSoftClipper::kHistoryFloats, 0.0f);
  lent.attachHistories(memory.data());
  ASSERT_TRUE(lent.hasHistories());
  for (int voice : {0, 5, 31}) {
    Sine sine{900.0, 4.0};
    float a[kBlock], b[kBlock];
    for (int block = 0; block < 20; ++block) {
      sine.fill(a);
      std::copy(a, a + kBlock, b);
      own.process(a, kBlock, voice);
      lent.process(b, kBlock, voice);
      for (int i = 0; i < kBlock; ++i) ASSERT_EQ(a[i], b[i]) << "voice " << voice << " sample " << i;
    }
  }
  lent.detachHistories();
  EXPECT_FALSE(lent.hasHistories());
  own.detachHistories();  // its own stay
  EXPECT_TRUE(own.hasHistories());
}

TEST(SoftClipperTable, EdgesStayInsideTheTableAndMatchTheArctangent) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  const float* table = clipper.table();
  struct Case {
    double u, expected;
  };
  const Case cases[] = {
      {0.0, 0.0},          {1.0, std::atan(1.0)},      {9.9995, std::atan(9.9995)},
      {9.99999999, std::atan(10.0)}, {10.0, std::atan(10.0)}, {1e9, std::atan(10.0)},
      {-10.0, std::atan(-10.0)},     {-10.5, std::atan(-10.0)}, {std::numeric_limits<double>::quiet_NaN(), std::atan(-10.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_NEAR(CSoftClipper::shape(table, c.u), c.expected, 2e-6);
  }
}

TEST(SoftClipperTable, ShapingIsOddAcrossTheWholeRange) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  for (double u = 0.0; u <= 12.0; u += 0.000731) {
    ASSERT_NEAR(CSoftClipper::shape(clipper.table(), -u), -CSoftClipper::shape(clipper.table(), u), 1e-6) << u;
  }
}

TEST(SoftClipperTable, WideShapingStaysWithinRoundingOfTheTable) {
  if (!lumo::engine::wideShapingAvailable()) GTEST_SKIP() << "this processor lacks the build";
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  const float* table = clipper.table();
  // The polynomial against the table's straight lines, which stray up to
  // 1.2e-7 from the arctangent between their points (their float values and
  // the polynomial's rounding add up to two float steps near 1.4): within
  // 3e-7 over a dense sweep across and beyond the table, on and beside its
  // points, at the fold at +-1 and at the ends, in lines of every length up
  // to two vectors and beyond (each line's last vector masked, nothing
  // written past it). Odd to the bit, as the table is.
  std::vector<float> u;
  for (double x = -12.0; x <= 12.0; x += 0.000613) u.push_back(static_cast<float>(x));
  for (int k = 0; k <= CSoftClipper::kTableSize; k += 37) {
    const float point = static_cast<float>((k - CSoftClipper::kTableCentre) / CSoftClipper::kTableStepsPerUnit);
    for (float x : {point, std::nextafter(point, -20.0f), std::nextafter(point, 20.0f)}) u.push_back(x);
  }
  for (float x : {10.0f, -10.0f, std::nextafter(10.0f, 0.0f), std::nextafter(-10.0f, 0.0f), 1.0f, -1.0f,
                  std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), 1e6f, -1e6f, 0.0f, -0.0f, 1e-30f})
    u.push_back(x);
  const std::size_t half = u.size();
  for (std::size_t i = 0; i < half; ++i) u.push_back(-u[i]);
  constexpr float kUntouched = 1234.5f;
  std::vector<float> out(u.size() + 1, kUntouched);
  for (std::size_t at = 0, length = 1; at < u.size(); at += length, length = length % 37 + 1) {
    const int n = static_cast<int>(std::min(length, u.size() - at));
    lumo::engine::shapeLineWide(u.data() + at, out.data() + at, n);
    ASSERT_EQ(out[at + n], kUntouched) << "a line of " << n;
  }
  out.pop_back();
  double worst = 0.0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    worst = std::max(worst, std::fabs(double(out[i]) - CSoftClipper::shape(table, u[i])));
    ASSERT_LE(std::fabs(out[i]), static_cast<float>(std::atan(10.0)) * (1.0f + 1e-7f)) << u[i];
  }
  EXPECT_LE(worst, 3e-7);
  // Odd to the bit, in whole vectors and masked ones alike.
  for (std::size_t i = 0; i + 19 <= half; i += 97) {
    float line[19], negated[19], shaped[19], shapedNegated[19];
    for (int k = 0; k < 19; ++k) negated[k] = -(line[k] = u[i + k]);
    lumo::engine::shapeLineWide(line, shaped, 19);
    lumo::engine::shapeLineWide(negated, shapedNegated, 19);
    for (int k = 0; k < 19; ++k) ASSERT_EQ(shaped[k], -shapedNegated[k]) << line[k];
  }
}

TEST(SoftClipperProcess, ZerosStayZeros) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  float block[kBlock] = {};
  for (int b = 0; b < 5; ++b) {
    clipper.process(block, kBlock, 4);
    for (float y : block) ASSERT_EQ(y, 0.0f);
  }
}

TEST(SoftClipperProcess, SmallSignalsPassWithTheFilterGainAndDelay) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  // Gain: the interpolator and decimator together pass about 1.0135.
  EXPECT_NEAR(settledPeak(clipper, 0, 100.0, 0.01) / 0.01, 1.0135, 0.003);
  // Delay: an impulse comes out centred 32.5 samples later.
  float block[128] = {};
  block[0] = 0.01f;
  clipper.process(block, 128, 1);
  double weighted = 0.0, total = 0.0;
  for (int i = 0; i < 128; ++i) {
    weighted += i * double(block[i]);
    total += block[i];
  }
  EXPECT_NEAR(weighted / total, 32.5, 0.05);
}

TEST(SoftClipperProcess, LargeSignalsSaturateSymmetrically) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  const double peak = settledPeak(clipper, 2, 50.0, 1000.0);
  EXPECT_GT(peak, 1.44);
  EXPECT_LT(peak, 1.6);  // 1.4711 plus the ripple of the FIR on a square-like wave

  // Odd symmetry: a signal and its negation on two voices give mirrored outputs.
  Sine a{330.0, 30.0}, b{330.0, -30.0};
  float x[kBlock], y[kBlock];
  for (int block = 0; block < 20; ++block) {
    a.fill(x);
    b.fill(y);
    clipper.process(x, kBlock, 5);
    clipper.process(y, kBlock, 6);
    for (int i = 0; i < kBlock; ++i) ASSERT_NEAR(x[i], -y[i], 1e-6f);
  }
}

TEST(SoftClipperProcess, AnyInputGivesBoundedOutput) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pattern[] = {0.0f, 100000.0f, -100000.0f, nan, inf, -inf, 3.4e38f, -3.4e38f, 1e-40f};
  // No output exceeds the sum of the tap magnitudes times the largest shaped value.
  double tapSum = 0.0;
  for (double h : CSoftClipper::kHalfTaps) tapSum += 2.0 * std::fabs(h);
  const double bound = tapSum * std::atan(10.0) + 1e-6;
  float block[kBlock];
  for (int b = 0; b < 30; ++b) {
    for (int i = 0; i < kBlock; ++i) block[i] = pattern[(i * 7 + b) % 9];
    clipper.process(block, kBlock, 31);
    for (float y : block) ASSERT_LE(std::fabs(y), bound);
  }
}

TEST(SoftClipperProcess, ResetVoiceForgetsOnlyThatVoice) {
  CSoftClipper clipper;
  ASSERT_EQ(clipper.init(44100.0f), 0);
  float x[kBlock], y[kBlock];
  for (int i = 0; i < kBlock; ++i) x[i] = y[i] = 1.0f;
  clipper.process(x, kBlock, 0);
  clipper.process(y, kBlock, 1);
  clipper.resetVoice(0);
  float zeros0[kBlock] = {}, zeros1[kBlock] = {};
  clipper.process(zeros0, kBlock, 0);
  clipper.process(zeros1, kBlock, 1);
  for (int i = 0; i < kBlock; ++i) EXPECT_EQ(zeros0[i], 0.0f);
  EXPECT_NE(zeros1[0], 0.0f);
  clipper.process(x, kBlock, 32);  // out of range: untouched
  clipper.process(x, kBlock, -1);
}

TEST(SoftClipperTableSharing, FirstUserBuildsLastUserFrees) {
  ASSERT_FALSE(CSoftClipper::sharedTableExists());
  {
    auto first = std::make_unique<CSoftClipper>();
    CSoftClipper second;
    EXPECT_FALSE(CSoftClipper::sharedTableExists());  // nothing built before init
    ASSERT_EQ(first->init(44100.0f), 0);
    ASSERT_EQ(second.init(48000.0f), 0);
    EXPECT_EQ(first->table(), second.table());
    first.reset();
    EXPECT_TRUE(CSoftClipper::sharedTableExists());
    float block[kBlock] = {0.5f};
    second.process(block, kBlock, 0);
  }
  EXPECT_FALSE(CSoftClipper::sharedTableExists());
}

TEST(SoftClipperTableSharing, InstancesOnManyThreadsShareOneTable) {
  std::vector<std::thread> threads;
  std::vector<const float*> seen(8);
  CSoftClipper keeper;
  ASSERT_EQ(keeper.init(44100.0f), 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &seen] {
      for (int round = 0; round < 50; ++round) {
        CSoftClipper clipper;
        if (clipper.init(44100.0f) != 0) return;
        seen[t] = clipper.table();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const float* table : seen) EXPECT_EQ(table, keeper.table());
  keeper.freeBuffers();
  EXPECT_FALSE(CSoftClipper::sharedTableExists());

  // Built again from scratch by many threads at once, then freed by the last.
  threads.clear();
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int round = 0; round < 50; ++round) {
        CSoftClipper clipper;
        ASSERT_EQ(clipper.init(44100.0f), 0);
        ASSERT_NEAR(CSoftClipper::shape(clipper.table(), 1.0), std::atan(1.0), 2e-6);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(CSoftClipper::sharedTableExists());
}
