#include "engine/units/filter/LadderTuning.h"

#include <algorithm>

namespace lumo::engine::ladder {
namespace {

struct TuningTable {
  float rows[kTuningRows][kTuningPoints] = {};
};

// The rows for emphasis 0, 2 and 4 are measured; the rows in between are
// linear blends of their two measured neighbours, so every row lies between
// its neighbours in character.
constexpr TuningTable blendRows(const float (&e0)[kUsedTuningPoints],
                                const float (&e2)[kUsedTuningPoints],
                                const float (&e4)[kUsedTuningPoints]) {
  TuningTable t;
  for (int p = 0; p < kUsedTuningPoints; ++p) {
    for (int r = 0; r <= 4; ++r) {
      const float w = static_cast<float>(r) * 0.25f;
      t.rows[r][p] = (1.0f - w) * e0[p] + w * e2[p];
      t.rows[r + 4][p] = (1.0f - w) * e2[p] + w * e4[p];
    }
  }
  return t;
}

// Emphasis 0 follows the point frequencies up to 13 kHz and then runs a little
// above them. Its last point (20 kHz) is 22000: the measured row ends in
// 14300, 15500, 17000, 18000, 19500, 20500 and then 200000, a value ten times
// too large that would make the cutoff jump tenfold in the top kHz of a sweep.
// Dropping the extra zero (20000) would make the curve fall below the 20500
// of the point before; the row's own steps (+1000, +1500 alternating) and the
// neighbouring rows (+2000 at this point) give 22000.
constexpr float kCutoffE0[kUsedTuningPoints] = {
    10,   20,   30,   40,   50,   60,   70,    80,    90,    100,   200,   300,   400,
    500,  600,  700,  800,  900,  1000, 2000,  3000,  4000,  5000,  6000,  7000,  8000,
    9000, 10000, 11000, 12000, 13000, 14300, 15500, 17000, 18000, 19500, 20500, 22000};
constexpr float kCutoffE2[kUsedTuningPoints] = {
    10,   20,   30,   40,    50,    60,    70,    80,    90,    100,   200,   300,   400,
    501,  605,  705,  805,   910,   1020,  2060,  3140,  4200,  5300,  6500,  7750,  8900,
    10200, 11400, 12900, 14400, 15500, 17000, 18500, 20400, 22000, 23400, 25000, 27000};
constexpr float kCutoffE4[kUsedTuningPoints] = {
    10,   20,   30,    40,    50,    60,    70,    80,    90,    100,   200,   300,   400,
    502,  605,  705,   810,   916,   1020,  2050,  3150,  4300,  5450,  6700,  7900,  9200,
    10600, 11900, 13400, 14800, 16400, 18100, 20000, 22100, 23500, 25500, 27500, 29500};

constexpr float kFeedbackE0[kUsedTuningPoints] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float kFeedbackE2[kUsedTuningPoints] = {
    0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.99f, 1,     1,     1,
    0.99f, 0.97f, 0.97f, 0.97f, 0.97f, 0.97f, 0.94f, 0.91f, 0.89f, 0.86f, 0.85f, 0.84f, 0.82f,
    0.78f, 0.76f, 0.75f, 0.71f, 0.7f,  0.69f, 0.66f, 0.65f, 0.63f, 0.61f, 0.6f,  0.59f};
constexpr float kFeedbackE4[kUsedTuningPoints] = {
    0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.9f,  0.99f, 1,     1,     1,
    0.99f, 0.97f, 0.97f, 0.97f, 0.97f, 0.97f, 0.93f, 0.95f, 0.9f,  0.85f, 0.82f, 0.8f,  0.78f,
    0.76f, 0.76f, 0.72f, 0.7f,  0.68f, 0.66f, 0.64f, 0.62f, 0.61f, 0.59f, 0.58f, 0.57f};

constexpr float kGainE0[kUsedTuningPoints] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float kGainE2[kUsedTuningPoints] = {
    1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,
    0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.95f, 0.93f, 0.92f, 0.9f,  0.9f,  0.89f, 0.88f,
    0.83f, 0.84f, 0.84f, 0.8f,  0.81f, 0.8f,  0.79f, 0.76f, 0.75f, 0.74f, 0.73f, 0.72f};
constexpr float kGainE4[kUsedTuningPoints] = {
    1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,
    0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.95f, 0.92f, 0.9f,  0.88f, 0.88f, 0.86f, 0.83f,
    0.82f, 0.81f, 0.79f, 0.76f, 0.75f, 0.72f, 0.7f,  0.7f,  0.69f, 0.67f, 0.66f, 0.66f};

constexpr TuningTable kCutoffTable = blendRows(kCutoffE0, kCutoffE2, kCutoffE4);
constexpr TuningTable kFeedbackTable = blendRows(kFeedbackE0, kFeedbackE2, kFeedbackE4);
constexpr TuningTable kGainTable = blendRows(kGainE0, kGainE2, kGainE4);

}  // namespace

const TuningRows& kCutoffTuning = kCutoffTable.rows;
const TuningRows& kFeedbackScale = kFeedbackTable.rows;
const TuningRows& kInputGain = kGainTable.rows;

void rowsForEmphasis(float emphasis, EmphasisRows& rows) {
  int band = static_cast<int>(emphasis * 2.0f);  // whole steps of 0.5
  if (band < 0) band = 0;
  if (band > kTuningRows - 1) band = kTuningRows - 1;
  rows.feedback = kFeedbackTable.rows[band];
  rows.gain = kGainTable.rows[band];
  const float* low = kCutoffTable.rows[band];
  if (band == kTuningRows - 1) {
    std::copy_n(low, kUsedTuningPoints, rows.cutoff);
    return;
  }
  const float* high = kCutoffTable.rows[band + 1];
  const float w = (static_cast<float>(band + 1) * 0.5f - emphasis) * 2.0f;
  for (int p = 0; p < kUsedTuningPoints; ++p) rows.cutoff[p] = w * low[p] + (1.0f - w) * high[p];
}

}  // namespace lumo::engine::ladder
