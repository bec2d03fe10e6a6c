// The formant filter: white noise through the bank peaks at the formants of
// the vowel under the cursor; the weights, the cursor's rotation and
// modulation, points held to the square, band centres below Nyquist at every
// rate, and a bus left bit for bit alone while the filter is off.

#include "engine/units/formant/FormantFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "EffectsTestSupport.h"
#include "tests/support/NonFiniteValues.h"

namespace {

using lumo::testing::kNaN;
constexpr int kFormantBlock = 44;
constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// Renders a mono signal on both channels in engine blocks, one sounding voice.
std::vector<float> run(CFormantFilter& filter, const std::vector<float>& in, std::vector<float>* right = nullptr) {
  std::vector<float> left = in, r = in;
  for (std::size_t at = 0; at + kFormantBlock <= left.size(); at += kFormantBlock)
    filter.render(left.data() + at, r.data() + at, kFormantBlock, 32, 1);
  if (right) *right = r;
  return left;
}

struct Vowel {
  const char* name;
  float formants[5];
};

class FormantVowels : public ::testing::TestWithParam<int> {};

TEST_P(FormantVowels, NoiseThroughTheCursorsVowelPeaksAtItsFormants) {
  static const Vowel kVowels[5] = {{"A", {800, 1150, 2900, 3900, 4950}},
                                   {"E", {376, 1200, 2100, 2900, 4000}},
                                   {"I", {270, 2140, 2950, 3900, 4950}},
                                   {"O", {450, 800, 2830, 3800, 4950}},
                                   {"U", {200, 1500, 2100, 3500, 4950}}};
  const int vowel = GetParam();
  const Vowel& v = kVowels[vowel];
  CFormantFilter filter;
  filter.setSampleRate(44100.0f);
  // The vowel and the cursor in the middle, the other four in the corners.
  for (int j = 0, corner = 0; j < 5; ++j) {
    if (j == vowel) {
      filter.setPoint(j, 0.5f, 0.5f);
    } else {
      filter.setPoint(j, kCorners[corner][0], kCorners[corner][1]);
      ++corner;
    }
  }
  filter.setPoint(CFormantFilter::kCursor, 0.5f, 0.5f);
  filter.setOn(1);
  filter.setWet(1.0f);
  filter.setResonance(0.8f);  // a tenth of an octave wide
  run(filter, std::vector<float>(44100, 0.0f));  // settle
  EXPECT_GT(filter.weight(vowel), 0.999f) << v.name;

  constexpr int kOrder = 13;
  const std::vector<double> power = lumo::test::averagedPowerSpectrum(run(filter, lumo::test::whiteNoise(1 << 18)), kOrder);
  for (int k = 0; k < 5; ++k) {
    const double f = v.formants[k];
    EXPECT_NEAR(filter.bank().centre(k), f, f * 1e-4) << v.name << " band " << k;
    const double peak = lumo::test::peakFrequency(power, kOrder, 44100.0, 0.88 * f, 1.12 * f);
    EXPECT_NEAR(peak, f, 0.05 * f) << v.name << " F" << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(AEIOU, FormantVowels, ::testing::Range(0, 5));

TEST(FormantFilter, AtItsDefaultPlaceEachVowelWeighsMost) {
  const float places[5][2] = {{0.5f, 0.1f}, {0.7f, 0.3f}, {0.6f, 0.7f}, {0.4f, 0.7f}, {0.3f, 0.3f}};
  for (int j = 0; j < 5; ++j) {
    CFormantFilter filter;
    filter.setPoint(CFormantFilter::kCursor, places[j][0], places[j][1]);
    filter.setOn(1);
    run(filter, std::vector<float>(kFormantBlock * 20, 0.0f));
    for (int other = 0; other < 5; ++other) {
      if (other == j) continue;
      EXPECT_GT(filter.weight(j), filter.weight(other)) << j << " over " << other;
    }
    EXPECT_GT(filter.weight(j), 0.75f) << j;
  }
}

TEST(FormantFilter, OffLeavesTheBusAndItsOwnStateUntouched) {
  const std::vector<float> noise = lumo::test::whiteNoise(kFormantBlock * 200);
  CFormantFilter used, fresh;
  for (CFormantFilter* f : {&used, &fresh}) {
    f->setWet(0.7f);
    f->setPoint(CFormantFilter::kCursor, 0.3f, 0.6f);
  }
  std::vector<float> right;
  const std::vector<float> left = run(used, noise, &right);
  ASSERT_EQ(std::memcmp(left.data(), noise.data(), noise.size() * sizeof(float)), 0);
  ASSERT_EQ(std::memcmp(right.data(), noise.data(), noise.size() * sizeof(float)), 0);
  // Switched on afterwards it sounds exactly like a filter never rendered.
  used.setOn(1);
  fresh.setOn(1);
  EXPECT_EQ(run(used, noise), run(fresh, noise));
}

TEST(FormantFilter, BandCentresStayBelowNyquistAtEveryRate) {
  for (float fs : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f}) {
    CFormantFilter filter;
    filter.setSampleRate(fs);
    filter.setPoint(CFormantFilter::kCursor, 0.5f, 0.1f);  // on A, whose formants reach 4950 Hz
    filter.setOn(1);
    filter.setWet(1.0f);
    filter.setResonance(1.0f);  // the narrowest bands
    const std::vector<float> out = run(filter, lumo::test::whiteNoise(kFormantBlock * 2000));
    for (int k = 0; k < 5; ++k) EXPECT_LT(filter.bank().centre(k), 0.5f * fs) << fs << " band " << k;
    for (float s : out) {
      ASSERT_TRUE(std::isfinite(s)) << fs;
      ASSERT_LE(std::fabs(s), 12.0f) << fs;  // band gains add to 11.5
    }
  }
}

TEST(FormantFilter, ResonanceSetsTheWidthOfEveryBand) {
  const struct {
    float resonance, width;
  } cases[] = {{0.0f, 5.05f}, {1.0f, 0.05f}, {0.5f, 2.55f}, {-2.0f, 5.05f}, {7.0f, 0.05f}, {kNaN, 5.05f}};
  for (const auto& c : cases) {
    CFormantFilter filter;
    filter.setResonance(c.resonance);
    run(filter, std::vector<float>(kFormantBlock, 0.0f));
    EXPECT_FLOAT_EQ(filter.bank().widthValue(), c.width) << c.resonance;
  }
}

TEST(FormantFilter, PointsAreHeldToTheSquareAndTheEditorSeesEachChangeOnce) {
  CFormantFilter filter;
  float x = -1, y = -1;
  filter.getPoint(0, x, y);  // the construction's mark
  EXPECT_FALSE(filter.getPoint(0, x, y));
  filter.setPoint(0, -1.0f, 2.0f);
  EXPECT_TRUE(filter.getPoint(0, x, y));
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_FALSE(filter.getPoint(0, x, y));
  filter.setPoint(0, 0.0f, 1.0f);
  EXPECT_FALSE(filter.getPoint(0, x, y)) << "the same place is no change";
  filter.setPointX(3, kNaN);
  EXPECT_TRUE(filter.getPoint(3, x, y));
  EXPECT_EQ(x, 0.0f);

  // Any index above the vowels is the cursor; its move sets the radius.
  filter.getPoint(5, x, y);
  filter.setPointX(9, 0.8f);
  EXPECT_FLOAT_EQ(filter.getRadius(), 0.3f);
  // Rendering reads the cursor every block but leaves the editor's mark.
  filter.setOn(1);
  run(filter, std::vector<float>(kFormantBlock * 3, 0.0f));
  EXPECT_TRUE(filter.getPoint(5, x, y));
  EXPECT_FLOAT_EQ(x, 0.8f);
}

TEST(FormantFilter, RotationTurnsTheCursorOnItsCircle) {
  CFormantFilter filter;
  filter.setPoint(CFormantFilter::kCursor, 0.8f, 0.5f);
  filter.setLfoRate(5.0f);  // 0.1 radians per block
  filter.setLfoOn(1.0f);
  filter.setOn(1);
  run(filter, std::vector<float>(kFormantBlock * 10, 0.0f));
  float x, y;
  filter.getPoint(5, x, y);
  EXPECT_NEAR(std::hypot(x - 0.5f, y - 0.5f), 0.3f, 1e-5f);
  EXPECT_NEAR(std::atan2(y - 0.5f, x - 0.5f), 1.0f, 1e-4f);  // ten blocks of 0.1
  EXPECT_NEAR(filter.getRadius(), 0.3f, 1e-5f);

  // At the centre (radius 0) nothing moves; a rate from a hostile chunk keeps it finite.
  CFormantFilter centred;
  centred.setPoint(CFormantFilter::kCursor, 0.5f, 0.5f);
  centred.setLfoRate(1e30f);
  centred.setLfoOn(1.0f);
  centred.setOn(1);
  const std::vector<float> out = run(centred, lumo::test::whiteNoise(kFormantBlock * 10));
  centred.getPoint(5, x, y);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 0.5f);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST(FormantFilter, ModulationMovesTheCursorByTheMeanOfTheSoundingVoices) {
  float samples[kFormantBlock] = {0.3f};
  SignalPort port;
  port.samples = samples;
  CFormantFilter filter;
  filter.setPoint(CFormantFilter::kCursor, 0.5f, 0.5f);
  filter.setOn(1);
  ASSERT_EQ(filter.connectInput(CFormantFilter::kInputX, &port, 0, 18), 0);
  ASSERT_EQ(filter.connectInput(CFormantFilter::kInputX, &port, 1, 18), 0);
  ASSERT_EQ(filter.connectInput(CFormantFilter::kInputY, &port, 31, 18), 0);  // beyond the voice count below
  std::vector<float> block(kFormantBlock, 0.0f), right(kFormantBlock, 0.0f);
  filter.render(block.data(), right.data(), kFormantBlock, 8, 4);
  float mx, my;
  filter.modulatedCursor(mx, my);
  EXPECT_FLOAT_EQ(mx, 0.5f + 0.6f / 4.0f);
  EXPECT_FLOAT_EQ(my, 0.5f);
  filter.render(block.data(), right.data(), kFormantBlock, 8, 0);  // nobody sounding: no modulation
  filter.modulatedCursor(mx, my);
  EXPECT_FLOAT_EQ(mx, 0.5f);
  samples[0] = 40.0f;
  filter.render(block.data(), right.data(), kFormantBlock, 8, 1);
  filter.modulatedCursor(mx, my);
  EXPECT_EQ(mx, 1.0f) << "held to the square";

  // Six slots per voice and kind (voice 0 holds source 18 already); the same
  // source wired twice counts twice, as the engine's connection table holds it.
  for (int source = 0; source < 5; ++source) EXPECT_EQ(filter.connectInput(CFormantFilter::kInputX, &port, 0, source), 0);
  EXPECT_EQ(filter.connectInput(CFormantFilter::kInputX, &port, 0, 30), 1);
  filter.disconnectInput(CFormantFilter::kInputX, 0, 2);
  EXPECT_EQ(filter.connectInput(CFormantFilter::kInputX, &port, 0, 18), 0);
  samples[0] = 0.1f;
  filter.render(block.data(), right.data(), kFormantBlock, 8, 10);
  filter.modulatedCursor(mx, my);
  EXPECT_NEAR(mx, 0.5f + 0.7f / 10.0f, 1e-6f) << "six slots of voice 0 and one of voice 1";
  filter.disconnectInput(CFormantFilter::kInputX, 0, 18);
  filter.render(block.data(), right.data(), kFormantBlock, 8, 10);
  filter.modulatedCursor(mx, my);
  EXPECT_NEAR(mx, 0.5f + 0.5f / 10.0f, 1e-6f) << "both slots of source 18 emptied on voice 0";
  EXPECT_EQ(filter.connectInput(CFormantFilter::kInputX, &port, 0, 30), 0);
  EXPECT_EQ(filter.connectInput(3, &port, 0, 1), 1) << "no such kind";
  EXPECT_EQ(filter.connectInput(CFormantFilter::kInputY, &port, 32, 1), 1) << "no such voice";
}

}  // namespace
