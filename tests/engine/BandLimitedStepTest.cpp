// The generated band-limited steps: sizes per rate class, start at 0, end at
// exactly 1, midpoint on the centre point and Gibbs ripple of the expected size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/units/oscillator/BandLimitedStep.h"
#include "engine/units/oscillator/BandLimitedStepDesign.h"

namespace {

using lumo::engine::BandLimitedStep;

TEST(BandLimitedStep, TablesHaveTheirSizesAndShape) {
  struct Case {
    double rate;
    int oversampling, points, span, delay;
  };
  for (const Case& c : {Case{44100, 512, 16384, 32, 8}, Case{48000, 1024, 34950, 34, 8},
                        Case{96000, 2048, 40400, 19, 4}}) {
    const BandLimitedStep& s = BandLimitedStep::forSampleRate(c.rate);
    EXPECT_EQ(s.oversampling, c.oversampling);
    EXPECT_EQ(s.points, c.points);
    EXPECT_EQ(s.span, c.span);
    EXPECT_EQ(s.delay, c.delay);
    EXPECT_EQ(s.centre, c.points / 2);
    ASSERT_NE(s.values, nullptr);
    EXPECT_NEAR(s.values[0], 0.0f, 1e-6f);
    EXPECT_EQ(s.values[s.points - 1], 1.0f);
    EXPECT_NEAR(s.values[s.centre], 0.5f, 0.01f);
    const auto [lo, hi] = std::minmax_element(s.values, s.values + s.points);
    EXPECT_NEAR(*lo, -0.08f, 0.015f) << c.rate;
    EXPECT_NEAR(*hi, 1.08f, 0.015f) << c.rate;
    // One output sample either side of the centre the step has mostly happened.
    EXPECT_LT(s.values[s.centre - s.oversampling], 0.0f);
    EXPECT_GT(s.values[s.centre + s.oversampling], 1.0f);
  }
  EXPECT_EQ(&BandLimitedStep::forSampleRate(22050), &BandLimitedStep::forSampleRate(44100));
}

// The tables are written by the build; they must be what the design gives.
TEST(BandLimitedStep, WrittenTablesAreTheDesignsBitForBit) {
  using namespace lumo::engine::step;
  for (int k = 0; k < kClasses; ++k) {
    const std::vector<float> built = buildStep(kDesigns[k]);
    ASSERT_EQ(kWrittenStepPoints[k], static_cast<int32_t>(built.size())) << k;
    EXPECT_EQ(std::memcmp(kWrittenSteps[k], built.data(), built.size() * sizeof(float)), 0) << k;
  }
}

}  // namespace
