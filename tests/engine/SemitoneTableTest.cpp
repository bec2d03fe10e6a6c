// The semitone table the oscillators and the filter read their pitch and
// cutoff ratios from, and its interpolation at the table's ends.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/dsp/SemitoneTable.h"
#include "tests/support/NonFiniteValues.h"

using namespace lumo::engine;

namespace {

using lumo::testing::kNaN;
using lumo::testing::kInf;

TEST(SemitoneTable, RatioClampsAtTheTableEndsAndInterpolatesBetweenWholeSemitones) {
  std::vector<float> table(kSemitoneTableSize);
  buildSemitoneTable(table.data());
  struct Case {
    float semitones, ratio;
  };
  const Case cases[] = {
      {0.0f, 1.0f},      {12.0f, 2.0f},       {-12.0f, 0.5f},   {130.0f, 1024.0f}, {-130.0f, 1.0f / 1024.0f},
      {120.0f, 1024.0f}, {119.5f, 0.5f * (table[239] + 1024.0f)}, {-120.0f, 1.0f / 1024.0f},
      {kNaN, 1.0f},      {kInf, 1024.0f},     {-kInf, 1.0f / 1024.0f},
      // Below zero between the whole semitones below and above: -0.5 lies
      // between -1 and 0, -12.25 between -13 and -12.
      {-0.5f, 0.5f * (table[119] + 1.0f)}, {-12.25f, 0.25f * table[107] + 0.75f * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.semitones);
    EXPECT_FLOAT_EQ(semitoneRatio(table.data(), c.semitones), c.ratio);
  }
}

TEST(SemitoneTable, RatiosRiseWithTheShift) {
  // No step back at a whole semitone, on either side of zero.
  std::vector<float> table(kSemitoneTableSize);
  buildSemitoneTable(table.data());
  float previous = 0.0f;
  for (float s = -24.0f; s <= 24.0f; s += 0.03125f) {
    const float ratio = semitoneRatio(table.data(), s);
    EXPECT_GT(ratio, previous) << s;
    previous = ratio;
  }
}

}  // namespace
