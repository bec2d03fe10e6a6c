/*
 * Turns normalised record values into engine values and the numbers the editor shows, by evenly
 * spaced tables or straight-line pieces. Every table curve goes through tableCurve: readTable
 * passes a table's own length, and readBipolar splits the 0..1 range at its middle into two
 * tables. The tempo ratios instead count thresholds to pick one of 17 fixed entries, and
 * formatTempoText turns such a ratio into text. Nothing here keeps state between calls.
 */
#include "plugin/model/ValueCurves.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace lumo::plugin::curves {

namespace {

// The point count comes from the array type, so a table and the count read with it cannot
// disagree.
template <std::size_t N>
float readTable(const float (&points)[N], float x) {
  return tableCurve(points, static_cast<int>(N), x);
}

// Reads "up" above the middle and "down" below it; both start at 1.
template <std::size_t N>
float readBipolar(const float (&up)[N], const float (&down)[N], float x) {
  // x = 0.5 reads "up" at 0, giving 1. x = 0.75 reads kTuneUp at 0.5: 6 points, so n = 5, scaled =
  // 2.5, i = 2, f = 0.5, giving (1.051463 + 1.102462) / 2 ≈ 1.07696.
  return x >= 0.5f ? readTable(up, (x - 0.5f) * 2.0f) : readTable(down, (0.5f - x) * 2.0f);
}

constexpr float kTuneUp[] = {1.0f, 1.0293f, 1.051463f, 1.102462f, 1.122462f, 1.189207f};
constexpr float kTuneDown[] = {1.0f, 0.9715319f, 0.9438743f, 0.92f, 0.89089f, 0.848964f};
constexpr float kFineUp[] = {1.0f, 1.0001f, 1.001f, 1.01f, 1.02f, 1.059463f};
constexpr float kFineDown[] = {1.0f, 0.9999f, 0.999f, 0.99f, 0.98f, 0.9438743f};

constexpr float kCutoffHz[] = {20, 64, 128, 256, 512, 1044, 2088, 4176, 8352, 16704, 20000};
constexpr float kCutoffShown[] = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
constexpr float kEmphasis[] = {0, 0.1f, 0.2f, 0.5f, 1, 1.3f, 2, 3.2f, 3.9f, 3.95f, 4};
constexpr float kGlide[] = {0, 1.3f, 8, 16, 24, 40, 120, 240, 450, 750, 2000};
constexpr float kZeroToTen[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

constexpr float kFilterAttack[] = {0.52f, 2,    5,    8,    10,   40,   65,   150,  230,   500,  830,
                                   1100,  1500, 2500, 3500, 5000, 7300, 9000, 12000, 18000, 25000};
constexpr float kFilterDecay[] = {0,    5,    10,   20,   50,    90,    130,   350,   600,   1200, 2100,
                                  2600, 3600, 6500, 8500, 12500, 16500, 18000, 21000, 25000, 28000};
constexpr float kAmpAttack[] = {0.52f, 0.7f, 1.1f, 2.9f, 5.4f, 12,   20,   50,   96,   150,  272,
                                400,   688,  1076, 1600, 2263, 3340, 5000, 8000, 10000, 18000};
constexpr float kAmpDecay[] = {0,    5,    10,   16,   40.5f, 90,    135,   250,   400,   900,  1200,
                               1800, 2500, 4600, 6668, 9162,  13100, 15000, 18000, 21000, 28000};
constexpr float kTimeScale[] = {0,    5,    10,   100,  200,   300,   400,   500,   600,   700,  800,
                                900,  1000, 2500, 5000, 7500,  10000, 12500, 15000, 20000, 25000};

constexpr float kSustainPercent[] = {0, 0, 0, 10.78f, 24.43f, 39.21f, 54.34f, 72.43f, 93.04f, 98, 100};
constexpr float kLevelPlain[] = {0, 0.45f, 0.85f, 1, 1.5f, 2};
constexpr float kLevelSoftClip[] = {0, 0.45f, 0.85f, 1, 3, 6};
constexpr float kLfoRate[] = {0.0125f, 0.25f, 1, 4, 25, 50};

constexpr float kModulationAmount[] = {
    -1.0f,   -0.8f,  -0.7f,    -0.6f,  -0.5f,   -0.4f,   -0.3f,   -0.2f,   -0.19f,  -0.18f,   -0.17f,
    -0.16f,  -0.15f, -0.14f,   -0.13f, -0.12f,  -0.09f,  -0.08f,  -0.07f,  -0.06f,  -0.05f,   -0.04f,
    -0.03f,  -0.02f, -0.015f,  -0.0125f, -0.01f, -0.008f, -0.006f, -0.004f, -0.002f, -0.0005f,
    0.0005f, 0.002f, 0.004f,   0.006f, 0.008f,  0.01f,   0.0125f, 0.015f,  0.02f,   0.03f,    0.04f,
    0.05f,   0.06f,  0.07f,    0.08f,  0.09f,   0.12f,   0.13f,   0.14f,   0.15f,   0.16f,    0.17f,
    0.18f,   0.19f,  0.2f,     0.3f,   0.4f,    0.5f,    0.6f,    0.7f,    0.8f,    1.0f};
// With 64 points there are 63 segments, so x = 0.5 gives scaled = 31.5 and lands halfway between
// -0.0005 and 0.0005, which is 0.
static_assert(std::size(kModulationAmount) == 64);

// Step thresholds j/17, j = 1..16, as single-precision floats.
constexpr float kTempoThresholds[] = {0.05882353f, 0.11764706f, 0.1764706f,  0.23529412f,
                                      0.29411766f, 0.3529412f,  0.4117647f,  0.47058824f,
                                      0.5294118f,  0.5882353f,  0.64705884f, 0.7058824f,
                                      0.7647059f,  0.8235294f,  0.88235295f, 0.9411765f};
constexpr float kDelayLfoRatio[] = {-8, -7, -6, -5, -4, -3, -2.5f, -2, 1, 1.5f, 2, 3, 4, 5, 6, 7, 8};
constexpr float kArpeggiatorRatio[] = {8, 7, 6, 5, 4, 3, 2, 1.5f, 1, -2, -2.5f, -3, -4, -5, -6, -7, -8};

}  // namespace

int wholeNumber(float value, int fallback) {
  if (std::isnan(value)) return fallback;
  constexpr float kLimit = 1073741824.0f;  // 2^30
  if (value > kLimit) return 1 << 30;
  if (value < -kLimit) return -(1 << 30);
  return static_cast<int>(value);
}

float tableCurve(const float* points, int pointCount, float x) {
  const int n = pointCount - 1;
  if (x >= 1.0f) return points[n];
  // Written as a negated test so that not-a-number, which fails x >= 0, also takes the first
  // point.
  if (!(x >= 0.0f)) return points[0];  // below 0, or not a number
  const float scaled = static_cast<float>(n) * x;
  const int i = static_cast<int>(scaled);
  // Guards against n * x rounding up to n for x just below 1. With one point (n = 0), every x
  // gives points[0] here.
  if (i >= n) return points[n];
  const float f = scaled - static_cast<float>(i);
  // Linear blend of neighbours: cutoffHz(0.55) has scaled = 5.5 and gives (1044 + 2088) / 2 =
  // 1566.
  return (1.0f - f) * points[i] + f * points[i + 1];
}

float tuneFactor(float x) { return readBipolar(kTuneUp, kTuneDown, x); }
float fineFactor(float x) { return readBipolar(kFineUp, kFineDown, x); }
float cutoffHz(float x) { return readTable(kCutoffHz, x); }
float cutoffDisplay(float x) { return readTable(kCutoffShown, x); }
float emphasis(float x) { return readTable(kEmphasis, x); }
float glideTime(float x) { return readTable(kGlide, x); }
float glideDisplay(float x) { return readTable(kZeroToTen, x); }
float filterAttackMs(float x) { return readTable(kFilterAttack, x); }
float filterDecayMs(float x) { return readTable(kFilterDecay, x); }
float ampAttackMs(float x) { return readTable(kAmpAttack, x); }
float ampDecayMs(float x) { return readTable(kAmpDecay, x); }
float envelopeTimeDisplay(float x) { return readTable(kTimeScale, x); }
// The table holds percent. x = 0.3 reads near point 3, about 10.78, so about 0.1078.
float sustainLevel(float x) { return readTable(kSustainPercent, x) * 0.01f; }
float sustainDisplay(float x) { return readTable(kZeroToTen, x); }
float levelGain(float x, float softClip) {
  return softClip >= 0.5f ? readTable(kLevelSoftClip, x) : readTable(kLevelPlain, x);
}
float lfoRateHz(float x) { return readTable(kLfoRate, x); }
float modulationAmount(float x) { return readTable(kModulationAmount, x); }

// The pieces meet at their breakpoints (0.1 at x = 0.01, 0.2 at 0.1, 1.0 at 0.3). x = 0.5 gives
// about 2.143.
float chorusSpeedHz(float x) {
  if (x < 0.01f) return 9.99999f * x + 0.0000001f;
  if (x < 0.1f) return 1.1111112f * x + 0.08888889f;
  if (x < 0.3f) return 3.9999998f * x - 0.19999999f;
  return 5.714286f * x - 0.7142858f;
}

// Also continuous: 100 at x = 0.1, 500 at 0.5, 2000 at 0.8, and 5000 at x = 1.
float delayTimeMs(float x) {
  if (x < 0.1f) return 998.0f * x + 0.2f;
  if (x < 0.5f) return 1000.0f * x - 0.000001863f;
  if (x < 0.8f) return 5000.0f * x - 1999.9999f;
  return 15000.001f * x - 10000.001f;
}

// Counts the thresholds at or below x, so the result stays in 0..16 and always indexes the
// 17-entry ratio tables. Not-a-number passes no threshold and gives 0. x = 0.5 passes eight
// thresholds, step 8, which is ratio 1 in both tables.
int tempoStep(float x) {
  int step = 0;
  for (float threshold : kTempoThresholds)
    if (x >= threshold) ++step;
  return step;
}

float delayLfoRatio(float x) { return kDelayLfoRatio[tempoStep(x)]; }
float arpeggiatorRatio(float x) { return kArpeggiatorRatio[tempoStep(x)]; }

// snprintf cuts the text to size. -2.5 becomes "Tempo/2.5" and 1.5 becomes "Tempo*1.5".
void formatTempoText(float ratio, char* text, std::size_t size) {
  if (ratio < 0.0f)
    std::snprintf(text, size, "Tempo/%.1f", double(-ratio));
  else if (ratio == 1.0f)
    std::snprintf(text, size, "Tempo");
  else
    std::snprintf(text, size, "Tempo*%.1f", double(ratio));
}

}  // namespace lumo::plugin::curves
