// The vectorised ladder against a plain scalar ladder written from the
// filter's equations with the library arctangent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"  // vectors of two stay inside this file

#include "engine/dsp/LogisticSequence.h"
#include "engine/units/filter/FastAtan.h"
#include "engine/units/filter/LadderCoefficients.h"
#include "engine/units/filter/LadderKernel.h"

namespace ladder = lumo::engine::ladder;

namespace {

// One lane's test signal: input noise (or a lone impulse) at a level, through
// a cutoff swept exponentially over the run, at an emphasis.
struct Signal {
  const char* name;
  double cutoffFrom, cutoffTo;  // Hz
  double feedback, drive;       // emphasis K, input level
  bool impulseOnly;             // one sample of input, then silence

  struct Sample {
    double x, b, g;  // input and the one-pole coefficients
  };
  // Sample n of a run of `length` samples at 44.1 kHz.
  Sample at(int n, int length, std::mt19937& rng, std::uniform_real_distribution<double>& noise) const {
    const double cutoff = cutoffFrom * std::pow(cutoffTo / cutoffFrom, n / double(length));
    const double b = 1.0 - 8.0 * 44100.0 / (2.0 * M_PI * cutoff);
    const double x = impulseOnly ? (n == 0 ? drive : 0.0) : drive * noise(rng);
    return {x, b, 1.0 / (2.0 - b)};
  }
};

// The inputs of a sample's four sub-steps, interpolated from the last three
// inputs; the two previous inputs move on by one.
void subStepInputs(double x0, double gain, double& x1, double& x2, double sub[4]) {
  sub[0] = (0.875 * x1 - 0.03125 * x0 + 0.28125 * x2) * gain;
  sub[1] = (1.5 * x1 - 0.125 * x0 + 0.125 * x2) * gain;
  sub[2] = (2.375 * x1 - 0.25125 * x0 + 0.03125 * x2) * gain;
  sub[3] = x0 * gain;
  x2 = x1;
  x1 = x0;
}

struct ScalarLadder {
  double u[4] = {}, y[4] = {}, x1 = 0.0, x2 = 0.0;

  double run(double x0, double gain, double feedback, double b, double g) {
    double sub[4];
    subStepInputs(x0, gain, x1, x2, sub);
    double sum = 0.0;
    for (double s : sub) {
      double in = s - feedback * std::atan(y[3]);
      for (int k = 0; k < 4; ++k) {
        const double out = (in + u[k] - b * y[k]) * g;
        u[k] = in;
        y[k] = out;
        in = out;
      }
      sum += y[3];
    }
    return sum * 0.5;
  }
};

// The ladder in the order the kernel first ran it: the stages' sum p by
// Horner, the arctangent whole (folded past -1..1) and then scaled by the
// emphasis. The kernel now splits the arctangent and steps p from sub-step
// to sub-step, which rounds differently; this holds it to a stated bound.
struct FirstOrderLadder {
  double u[4] = {}, y[4] = {}, x1 = 0.0, x2 = 0.0;

  double run(double x0, double gain, double feedback, double b, double g) {
    double sub[4];
    subStepInputs(x0, gain, x1, x2, sub);
    const double gb = g * b, g2 = g * g, g4 = g2 * g2, feedback4 = g4 * feedback;
    double sum = 0.0;
    for (double in : sub) {
      double c[4];
      for (int k = 0; k < 4; ++k) c[k] = g * u[k] - gb * y[k];
      const double p = g * (g * (g * c[0] + c[1]) + c[2]) + c[3];
      const double a = lumo::engine::fastAtan(y[3]);
      const double s0 = in - feedback * a;
      y[3] = (g4 * in + p) - feedback4 * a;
      u[0] = s0;
      y[0] = g * s0 + c[0];
      u[1] = y[0];
      y[1] = g * y[0] + c[1];
      u[2] = y[1];
      y[2] = g * y[1] + c[2];
      u[3] = y[2];
      sum += y[3];
    }
    return sum * 0.5;
  }
};

// One lane of a sample with a random cutoff (20 Hz to 20 kHz), input, gain
// and feedback up to past self-oscillation.
void fillRandomLane(ladder::LaneSample& s, int lane, std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double b = 1.0 - 8.0 * 44100.0 / (2.0 * M_PI * (20.0 + 20000.0 * unit(rng)));
  s.input[lane] = 4.0 * unit(rng) - 2.0;
  s.gain[lane] = 0.7 + 0.3 * unit(rng);
  s.feedback[lane] = 4.2 * unit(rng);
  s.b[lane] = b;
  s.g[lane] = 1.0 / (2.0 - b);
}

// The arctangent as the ladder first took it: the polynomial of the
// magnitude (or its inverse), folded, the sign put back last.
template <typename T>
T atanOfTheMagnitude(T x) {
  const T magnitude = x < 0.0 ? -x : x;
  const auto large = magnitude > 1.0;
  const T t = large ? 1.0 / magnitude : magnitude;
  const T p = lumo::engine::atanPolynomial(t);
  const T folded = large ? 1.57079632679489661923 - p : p;
  return x < 0.0 ? -folded : folded;
}

const ladder::FeedbackOrder kOrders[] = {ladder::FeedbackOrder::Folded, ladder::FeedbackOrder::Staged};

}  // namespace

TEST(FastAtan, GivesTheValuesOfTheFoldedMagnitudeBitForBit) {
  // Both signs side by side, from the tiny through 1 to the huge, on a
  // scalar and on a vector of two; and the edges.
  using Pair = double __attribute__((vector_size(2 * sizeof(double))));
  const auto same = [](double got, double expected) { return std::memcmp(&got, &expected, sizeof got) == 0; };
  for (int k = -4000; k <= 4000; ++k) {
    const double x = std::pow(10.0, k * 0.01) * (1.0 + 1e-7 * (k % 11));  // 1e-40 .. 1e40
    const Pair pair = {x, -x};
    const Pair got = lumo::engine::fastAtan(pair);
    const Pair expected = atanOfTheMagnitude(pair);
    ASSERT_TRUE(same(got[0], expected[0]) && same(got[1], expected[1])) << x;
    ASSERT_TRUE(same(lumo::engine::fastAtan(-x), atanOfTheMagnitude(-x))) << x;
  }
  for (const double x : {0.0, -0.0, 1.0, -1.0, std::nextafter(1.0, 2.0), std::nextafter(-1.0, -2.0), 1e308, -1e308,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(same(lumo::engine::fastAtan(x), atanOfTheMagnitude(x))) << x;
}

TEST(FastAtan, StaysWithinMinus100dBOfTheLibraryArctangent) {
  double worst = 0.0;
  for (double x = -2000.0; x <= 2000.0; x += 0.0173) {
    const double exact = std::atan(x);
    if (exact != 0.0) worst = std::max(worst, std::fabs(lumo::engine::fastAtan(x) - exact) / std::fabs(exact));
  }
  EXPECT_LT(worst, 1e-5);  // -100 dB
  EXPECT_EQ(lumo::engine::fastAtan(0.0), 0.0);
  EXPECT_NEAR(lumo::engine::fastAtan(1e300), M_PI / 2, 1e-12);
  EXPECT_NEAR(lumo::engine::fastAtan(-1e300), -M_PI / 2, 1e-12);
}

TEST(FastAtan, TheBranchOnSmallArgumentsGivesTheSameValuesBitForBit) {
  // Pairs inside -1..1, on its edges, one or both outside, zeros of either
  // sign, huge values and no number.
  using Pair = double __attribute__((vector_size(2 * sizeof(double))));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Pair pairs[] = {{0.0, -0.0},     {0.3, -0.7},         {1.0, -1.0},    {std::nextafter(1.0, 2.0), 0.5},
                        {-0.2, -1.0001}, {-3.0, 40.0},        {1e300, -1e-300}, {nan, 0.25},
                        {0.999999, 1e-9}, {-0.5, std::nextafter(-1.0, -2.0)}};
  for (const Pair& x : pairs) {
    const Pair expected = lumo::engine::fastAtan(x);
    const Pair got = lumo::engine::fastAtanMostlySmall(x);
    for (int lane = 0; lane < 2; ++lane) {
      SCOPED_TRACE(x[lane]);
      if (std::isnan(expected[lane])) {
        EXPECT_TRUE(std::isnan(got[lane]));
        continue;
      }
      // Lanes copied out: not every compiler takes the address of a vector element.
      const double gotLane = got[lane], expectedLane = expected[lane];
      EXPECT_EQ(std::memcmp(&gotLane, &expectedLane, sizeof(double)), 0) << gotLane << " " << expectedLane;
    }
  }
  // A dense sweep through -1..1, both signs side by side: the small branch
  // takes the polynomial of the signed value, the plain path folds the sign.
  for (int k = 0; k <= 4096; ++k) {
    const double t = std::ldexp(static_cast<double>(k), -12) * (1.0 - 1e-9 * (k % 7));
    const Pair x = {t, -t};
    const Pair expected = lumo::engine::fastAtan(x);
    const Pair got = lumo::engine::fastAtanMostlySmall(x);
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << t;
  }
}

class LadderKernel : public ::testing::TestWithParam<ladder::LadderBuild> {};

TEST_P(LadderKernel, EveryLaneMatchesAScalarLadder) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // Each lane gets its own cutoff, emphasis and input, including a lane
  // driven hard into the arctangent and a lane at the lowest cutoff.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  const double fs = 44100.0;
  const double cutoffs[ladder::kLanes] = {20.0, 200.0, 1000.0, 5000.0, 12000.0, 29500.0, 0.01, 3000.0};
  const double feedbacks[ladder::kLanes] = {0.0, 1.0, 3.9, 4.2, 2.0, 3.0, 0.5, 4.0};
  const double drives[ladder::kLanes] = {1.0, 0.5, 1.0, 100000.0, 1.0, 1.0, 1.0, 0.0};

  ladder::LaneState state{};
  ScalarLadder reference[ladder::kLanes];
  constexpr int kBlock = 44;
  ladder::LaneSample samples[kBlock];
  double worst = 0.0;
  for (int block = 0; block < 200; ++block) {
    double expected[kBlock][ladder::kLanes];
    for (int i = 0; i < kBlock; ++i) {
      for (int lane = 0; lane < ladder::kLanes; ++lane) {
        const double w = 2.0 * M_PI * cutoffs[lane];
        const double b = 1.0 - 8.0 * fs / w;
        const double g = 1.0 / (2.0 - b);
        const double x = drives[lane] * noise(rng);
        samples[i].input[lane] = x;
        samples[i].gain[lane] = 0.9;
        samples[i].feedback[lane] = feedbacks[lane];
        samples[i].b[lane] = b;
        samples[i].g[lane] = g;
        expected[i][lane] = reference[lane].run(x, 0.9, feedbacks[lane], b, g);
      }
    }
    ladder::runLadderLanes(state, samples, kBlock, GetParam());
    for (int i = 0; i < kBlock; ++i) {
      for (int lane = 0; lane < ladder::kLanes; ++lane) {
        const double got = samples[i].input[lane];
        ASSERT_TRUE(std::isfinite(got));
        const double scale = std::max(1.0, std::fabs(expected[i][lane]));
        worst = std::max(worst, std::fabs(got - expected[i][lane]) / scale);
      }
    }
  }
  EXPECT_LT(worst, 1e-5);
}

TEST_P(LadderKernel, StaysWithinRoundingOfTheLadderInItsFirstOrder) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // One signal per lane, run as the last group's used lanes (one lane runs
  // alone, as a lone voice does) and as a whole group.
  const Signal signals[ladder::kLanes] = {
      {"swept cutoff", 40.0, 16000.0, 2.5, 0.5, false},
      {"self-oscillation start", 1000.0, 1000.0, 4.2, 0.01, true},
      {"full emphasis", 300.0, 3000.0, 4.0, 1.0, false},
      {"loud input", 2000.0, 200.0, 3.0, 1000.0, false},
      {"silence", 500.0, 500.0, 4.2, 0.0, false},
      {"lowest cutoff", 20.0, 20.0, 3.9, 1.0, false},
      {"very loud input", 800.0, 8000.0, 3.5, 100000.0, false},
      {"no emphasis", 15000.0, 60.0, 0.0, 1.0, false},
  };
  constexpr int kBlock = 44, kBlocks = 300;
  for (const int used : {1, ladder::kLanes}) {
    SCOPED_TRACE(used);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    ladder::LaneState state{};
    FirstOrderLadder reference[ladder::kLanes];
    ladder::LaneSample samples[kBlock];
    double worst[ladder::kLanes] = {}, peak[ladder::kLanes] = {};
    for (int block = 0; block < kBlocks; ++block) {
      double expected[kBlock][ladder::kLanes];
      for (int i = 0; i < kBlock; ++i) {
        const int n = block * kBlock + i;
        for (int lane = 0; lane < ladder::kLanes; ++lane) {
          const Signal& sig = signals[lane];
          const bool runs = lane < used;
          const auto [x, b, g] = sig.at(n, kBlock * kBlocks, rng, noise);
          samples[i].input[lane] = runs ? x : 0.0;
          samples[i].gain[lane] = runs ? 0.9 : 0.0;
          samples[i].feedback[lane] = runs ? sig.feedback : 0.0;
          samples[i].b[lane] = runs ? b : 0.0;
          samples[i].g[lane] = runs ? g : 0.0;
          expected[i][lane] = reference[lane].run(x, 0.9, sig.feedback, b, g);
        }
      }
      ladder::runLadderLanes(state, samples, kBlock, GetParam(), used);
      for (int i = 0; i < kBlock; ++i)
        for (int lane = 0; lane < used; ++lane) {
          const double got = samples[i].input[lane];
          ASSERT_TRUE(std::isfinite(got)) << signals[lane].name;
          peak[lane] = std::max(peak[lane], std::fabs(got));
          worst[lane] = std::max(worst[lane], std::fabs(got - expected[i][lane]) /
                                                  std::max(1.0, std::fabs(expected[i][lane])));
        }
    }
    for (int lane = 0; lane < used; ++lane) {
      SCOPED_TRACE(signals[lane].name);
      // Rounding only: within 1e-9 of the sample (or of 1 below it), silence
      // stays exactly silent.
      if (signals[lane].drive == 0.0) {
        EXPECT_EQ(peak[lane], 0.0);
      } else {
        EXPECT_LT(worst[lane], 1e-9);
      }
      // The impulse has to have grown into the oscillation for the case to
      // hold what its name says.
      if (signals[lane].impulseOnly) {
        EXPECT_GT(peak[lane], 0.1);
      }
    }
  }
}

TEST_P(LadderKernel, GroupsRunTogetherGiveTheSamplesOfGroupsRunAlone) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // Three groups: the wide build pairs two and runs the third alone. In
  // either order of the feedback's arithmetic.
  constexpr int kGroups = 3, kBlock = 44;
  for (const ladder::FeedbackOrder order : kOrders) {
    SCOPED_TRACE(static_cast<int>(order));
    std::mt19937 rng(11);
    ladder::LaneState together[kGroups]{}, alone[kGroups]{};
    ladder::LaneSample samples[kGroups][kBlock], reference[kGroups][kBlock];
    ladder::LaneSample* groups[kGroups] = {samples[0], samples[1], samples[2]};
    for (int block = 0; block < 20; ++block) {
      for (int k = 0; k < kGroups; ++k) {
        for (int i = 0; i < kBlock; ++i) {
          for (int lane = 0; lane < ladder::kLanes; ++lane) fillRandomLane(samples[k][i], lane, rng);
          reference[k][i] = samples[k][i];
        }
        ladder::runLadderLanes(alone[k], reference[k], kBlock, GetParam(), ladder::kLanes, order);
      }
      ladder::runLadderGroups(together, groups, kGroups, kBlock, GetParam(), ladder::kLanes, order);
      for (int k = 0; k < kGroups; ++k)
        for (int i = 0; i < kBlock; ++i)
          for (int lane = 0; lane < ladder::kLanes; ++lane)
            ASSERT_EQ(samples[k][i].input[lane], reference[k][i].input[lane]) << k << " " << i << " " << lane;
    }
  }
}

TEST_P(LadderKernel, UsedLanesAloneGiveTheSamplesOfAllLanes) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // The last of two groups with one to eight used lanes, against the same
  // groups run with every lane; and one group alone, where one or two used
  // lanes take the lone vector's branchy path. In either order of the
  // feedback's arithmetic.
  constexpr int kBlock = 44;
  std::mt19937 rng(13);
  for (const ladder::FeedbackOrder order : kOrders)
    for (const int groups : {1, 2})
      for (int used = 1; used <= ladder::kLanes; ++used) {
        SCOPED_TRACE(::testing::Message() << "order " << static_cast<int>(order) << ", groups " << groups << ", used "
                                          << used);
        ladder::LaneState some[2]{}, all[2]{};
        ladder::LaneSample samples[2][kBlock], reference[2][kBlock];
        ladder::LaneSample* someGroups[2] = {samples[0], samples[1]};
        ladder::LaneSample* allGroups[2] = {reference[0], reference[1]};
        for (int block = 0; block < 10; ++block) {
          for (int k = 0; k < groups; ++k)
            for (int i = 0; i < kBlock; ++i) {
              for (int lane = 0; lane < ladder::kLanes; ++lane) fillRandomLane(samples[k][i], lane, rng);
              reference[k][i] = samples[k][i];
            }
          ladder::runLadderGroups(some, someGroups, groups, kBlock, GetParam(), used, order);
          ladder::runLadderGroups(all, allGroups, groups, kBlock, GetParam(), ladder::kLanes, order);
          for (int k = 0; k < groups; ++k)
            for (int i = 0; i < kBlock; ++i)
              for (int lane = 0; lane < (k == groups - 1 ? used : ladder::kLanes); ++lane)
                ASSERT_EQ(samples[k][i].input[lane], reference[k][i].input[lane]) << k << " " << i << " " << lane;
        }
      }
}

TEST_P(LadderKernel, TheFoldedOrderStaysWithinRoundingOfTheStagedOrder) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // Three seconds of extreme signals, one per lane: the two orders differ
  // only by rounding, and the difference does not grow from second to
  // second, not even where the ladder oscillates by itself.
  const Signal signals[ladder::kLanes] = {
      {"self-oscillation", 1000.0, 1000.0, 4.2, 0.01, true},
      {"hard self-oscillation, swept", 300.0, 3000.0, 8.0, 1.0, true},
      {"full emphasis", 300.0, 3000.0, 4.0, 1.0, false},
      {"loud input", 2000.0, 200.0, 3.0, 1000.0, false},
      {"very loud input", 800.0, 8000.0, 3.5, 100000.0, false},
      {"lowest cutoff", 20.0, 20.0, 3.9, 1.0, false},
      {"highest cutoff", 20000.0, 20000.0, 4.2, 1.0, false},
      {"swept through self-oscillation", 40.0, 16000.0, 4.5, 0.5, false},
  };
  constexpr int kBlock = 44, kSeconds = 3, kBlocksPerSecond = 1003;
  std::mt19937 rng(19);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  ladder::LaneState folded{}, staged{};
  ladder::LaneSample foldedSamples[kBlock], stagedSamples[kBlock];
  double worst[kSeconds][ladder::kLanes] = {}, peak[ladder::kLanes] = {};
  for (int block = 0; block < kSeconds * kBlocksPerSecond; ++block) {
    for (int i = 0; i < kBlock; ++i) {
      const int n = block * kBlock + i;
      for (int lane = 0; lane < ladder::kLanes; ++lane) {
        const Signal& sig = signals[lane];
        const auto [x, b, g] = sig.at(n, kBlock * kSeconds * kBlocksPerSecond, rng, noise);
        ladder::LaneSample& s = foldedSamples[i];
        s.input[lane] = x;
        s.gain[lane] = 0.9;
        s.feedback[lane] = sig.feedback;
        s.b[lane] = b;
        s.g[lane] = g;
      }
      stagedSamples[i] = foldedSamples[i];
    }
    ladder::runLadderLanes(folded, foldedSamples, kBlock, GetParam(), ladder::kLanes, ladder::FeedbackOrder::Folded);
    ladder::runLadderLanes(staged, stagedSamples, kBlock, GetParam(), ladder::kLanes, ladder::FeedbackOrder::Staged);
    const int second = block / kBlocksPerSecond;
    for (int i = 0; i < kBlock; ++i)
      for (int lane = 0; lane < ladder::kLanes; ++lane) {
        const double got = foldedSamples[i].input[lane], expected = stagedSamples[i].input[lane];
        ASSERT_TRUE(std::isfinite(got)) << signals[lane].name;
        peak[lane] = std::max(peak[lane], std::fabs(expected));
        worst[second][lane] =
            std::max(worst[second][lane], std::fabs(got - expected) / std::max(1.0, std::fabs(expected)));
      }
  }
  for (int lane = 0; lane < ladder::kLanes; ++lane) {
    SCOPED_TRACE(signals[lane].name);
    // Measured: at most 3e-12 in any second, in every build.
    for (int second = 0; second < kSeconds; ++second) EXPECT_LT(worst[second][lane], 1e-10) << second;
    if (signals[lane].impulseOnly) {
      EXPECT_GT(peak[lane], 0.5);  // the impulse grew into the oscillation
    }
  }
}

TEST_P(LadderKernel, ASideSequenceLeavesTheLanesAsTheyWereAndRunsToItsEnd) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // No group to five, the last with one, three or eight used lanes; side runs
  // from none to more values than samples and lanes, at the gain of the
  // ladder's noise and at gain 1, where a start of 0.5 lands on the edge.
  constexpr int kBlock = 44;
  struct Side {
    double start, gain;
    int count;
  };
  const Side sides[] = {{0.1, 0.999, 0}, {0.1, 0.999, 1}, {0.37, 0.999, 5 * 8 * kBlock}, {0.2, 0.999, 3000},
                        {0.5, 1.0, 100}};
  std::mt19937 rng(17);
  for (const Side& side : sides)
    for (int groups = 0; groups <= 5; ++groups)
      for (const int used : {1, 3, ladder::kLanes}) {
        SCOPED_TRACE(::testing::Message() << "side " << side.count << ", groups " << groups << ", used " << used);
        ladder::LaneState with[5]{}, without[5]{};
        ladder::LaneSample samples[5][kBlock], reference[5][kBlock];
        ladder::LaneSample* withGroups[5] = {samples[0], samples[1], samples[2], samples[3], samples[4]};
        ladder::LaneSample* withoutGroups[5] = {reference[0], reference[1], reference[2], reference[3], reference[4]};
        for (int k = 0; k < groups; ++k)
          for (int i = 0; i < kBlock; ++i) {
            for (int lane = 0; lane < ladder::kLanes; ++lane) fillRandomLane(samples[k][i], lane, rng);
            reference[k][i] = samples[k][i];
          }
        std::vector<double> values(static_cast<size_t>(side.count) + 1, -1.0);
        ladder::SideSequence sequence;
        sequence.x = side.start;
        sequence.gain = 4.0 * side.gain;
        sequence.out = values.data();
        sequence.count = side.count;
        ladder::runLadderGroups(with, withGroups, groups, kBlock, GetParam(), used, ladder::FeedbackOrder::Best,
                                &sequence);
        ladder::runLadderGroups(without, withoutGroups, groups, kBlock, GetParam(), used);
        for (int k = 0; k < groups; ++k)
          for (int i = 0; i < kBlock; ++i)
            for (int lane = 0; lane < (k == groups - 1 ? used : ladder::kLanes); ++lane)
              ASSERT_EQ(samples[k][i].input[lane], reference[k][i].input[lane]) << k << " " << i << " " << lane;
        EXPECT_EQ(values.back(), -1.0);  // nothing past the end
        lumo::engine::LogisticSequence expected(side.start, side.gain);
        if (side.gain == 1.0) {
          EXPECT_GT(sequence.outside, 0);  // landed on 1: the values are not the sequence's
          continue;
        }
        EXPECT_EQ(sequence.outside, 0);
        for (int i = 0; i < side.count; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], expected.step()) << i;
        EXPECT_EQ(sequence.x, expected.value());
      }
}

TEST_P(LadderKernel, EveryBuildComputesTheCoefficientsOfTheNarrowOneBitForBit) {
  if (!ladder::ladderBuildAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the build";
  // The filter's tests hold the best build to the voice-by-voice set-up; the
  // others must give its values too (a build fusing a multiply and an add, or
  // reading a lane past the used ones, would not). Lanes with and without
  // emphasis, resting or running straight beside moving ones or all alike,
  // every count of used lanes, blocks of 44 and 7 samples. The used lanes
  // take their inputs from their rows; the unused ones the vectors cover are
  // zeroed.
  constexpr int kBlock = 44;
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  struct Held {
    unsigned resting, lines;
  };
  for (const Held held : {Held{0x00u, 0x00u}, Held{0x5Au, 0x00u}, Held{0xFFu, 0x00u}, Held{0x00u, 0xFFu},
                          Held{0x5Au, 0x24u}})
    for (int lanes = 1; lanes <= ladder::kLanes; ++lanes)
      for (const int count : {kBlock, 7}) {
        SCOPED_TRACE(::testing::Message() << "resting " << held.resting << ", lines " << held.lines << ", lanes "
                                          << lanes << ", count " << count);
        ladder::LaneConstants constants;
        constants.resting = held.resting;
        constants.lines = held.lines;
        std::vector<float> fractions(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
          fractions[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(count - 1);
        constants.lineFractions = fractions.data();
        for (int lane = 0; lane < ladder::kLanes; ++lane)
          constants.emphasis[lane] = lane % 3 == 1 ? 0.0f : 4.0f * unit(rng);
        std::vector<ladder::LaneStage> stage(kBlock);
        // Rows of count inputs, one per used lane; the samples start with
        // other values, so that a lane left unwritten shows.
        std::vector<double> inputs(static_cast<size_t>(lanes * count));
        for (double& x : inputs) x = 2.0 * unit(rng) - 1.0;
        std::vector<ladder::LaneSample> samples(kBlock);
        for (int i = 0; i < kBlock; ++i)
          for (int lane = 0; lane < ladder::kLanes; ++lane) {
            ladder::LaneStage& st = stage[static_cast<size_t>(i)];
            st.gain[lane] = 0.5f + unit(rng);
            st.scale[lane] = 0.8f + 0.4f * unit(rng);
            st.w[lane] = 100.0f + 120000.0f * unit(rng);
            samples[static_cast<size_t>(i)].input[lane] = 5.0;
          }
        std::vector<ladder::LaneStage> narrowStage = stage;
        std::vector<ladder::LaneSample> narrow = samples;
        const double eightFs = 8.0 * 44100.0;
        const int written = ladder::fillLaneSamples(stage.data(), constants, lanes, count, eightFs, inputs.data(),
                                                    samples.data(), GetParam());
        const int narrowWritten = ladder::fillLaneSamples(narrowStage.data(), constants, lanes, count, eightFs,
                                                          inputs.data(), narrow.data(), ladder::LadderBuild::Narrow);
        ASSERT_EQ(written, narrowWritten);
        for (int i = 0; i < count; ++i)
          for (int lane = 0; lane < written; ++lane) {
            const ladder::LaneSample &a = samples[static_cast<size_t>(i)], &b = narrow[static_cast<size_t>(i)];
            const double pairs[][2] = {{a.input[lane], b.input[lane]}, {a.gain[lane], b.gain[lane]},
                                       {a.feedback[lane], b.feedback[lane]}, {a.b[lane], b.b[lane]},
                                       {a.g[lane], b.g[lane]}};
            for (const auto& pair : pairs) ASSERT_EQ(std::memcmp(&pair[0], &pair[1], 8), 0) << i << " " << lane;
            if (lane >= lanes) {
              EXPECT_EQ(a.gain[lane], 0.0) << "an unused lane is zeroed";
              EXPECT_EQ(a.input[lane], 0.0) << "an unused lane runs on zeros";
            } else {
              EXPECT_EQ(a.input[lane], inputs[static_cast<size_t>(lane * count + i)]) << "the input of the lane's row";
            }
          }
      }
}

INSTANTIATE_TEST_SUITE_P(Builds, LadderKernel,
                         ::testing::Values(ladder::LadderBuild::Wide, ladder::LadderBuild::Medium,
                                           ladder::LadderBuild::Narrow),
                         [](const auto& info) {
                           switch (info.param) {
                             case ladder::LadderBuild::Wide: return std::string("Wide");
                             case ladder::LadderBuild::Medium: return std::string("Medium");
                             default: return std::string("Narrow");
                           }
                         });
