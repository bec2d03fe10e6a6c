// Value curves, band decoders, tempo ratios and display texts: what a record
// value means to the engine and what the editor shows for it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "plugin/model/BandDecoders.h"
#include "plugin/model/DisplayTexts.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/model/ValueCurves.h"
#include "tests/support/NonFiniteValues.h"

using namespace lumo::plugin;
using namespace lumo::plugin::curves;

namespace {

using lumo::testing::kNaN;

// Checks what the value curves return for a stored parameter value, how the band decoders turn a
// wave, range or LFO value into a name, flags and a width, and what formatDisplayText writes for
// each parameter. CurvePoints calls each curve through a plain function pointer, so any
// float(float) curve can join its table. The DisplayTexts fixture builds a ParameterTable and a
// defaulted ProgramRecord. Every text goes through table.setValue first, because several texts
// also read other record fields, such as the sync flags, the wave beside a width or the range
// beside a coarse tune.
struct CurveCase {
  const char* name;
  float (*curve)(float);
  float x;
  float expected;
};

class CurvePoints : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurvePoints, GiveTheTableValue) {
  const CurveCase& c = GetParam();
  // The tolerance is relative plus a small absolute floor, so a case expecting 0 can still pass
  // despite rounding: for 20000 Hz it is 0.2 + 1e-6, and for 0 it is 1e-6.
  EXPECT_NEAR(c.curve(c.x), c.expected, std::fabs(c.expected) * 1e-5 + 1e-6) << c.name << " at " << c.x;
}

// Inputs outside 0..1 and not-a-number pin down clamping. Glide below 0, or NaN, gives its first
// point, while the delay line keeps its slope past 1: 1.1 gives 1500 ms more than 1.0, the same
// 15000 ms per unit as from 0.8 to 1.0. The 0.999 case expects 750 + 0.99 * 1250, which is 99% of
// the way from the point 750 to the last point 2000.
INSTANTIATE_TEST_SUITE_P(
    Tables, CurvePoints,
    ::testing::Values(
        CurveCase{"glide A", glideTime, 0.55f, 80.0f}, CurveCase{"glide B", glideDisplay, 0.55f, 5.5f},
        CurveCase{"glide at 1 is the last point", glideTime, 1.0f, 2000.0f},
        CurveCase{"glide at 0.999 interpolates the last two", glideTime, 0.999f, 750.0f + 0.99f * 1250.0f},
        CurveCase{"glide below 0 is the first point", glideTime, -0.1f, 0.0f},
        CurveCase{"glide of not-a-number is the first point", glideTime, kNaN, 0.0f},
        CurveCase{"cutoff middle", cutoffHz, 0.5f, 1044.0f}, CurveCase{"cutoff top", cutoffHz, 1.0f, 20000.0f},
        CurveCase{"cutoff shown", cutoffDisplay, 0.5f, 0.0f},
        CurveCase{"emphasis", emphasis, 0.45f, 1.15f},
        CurveCase{"filter attack first", filterAttackMs, 0.0f, 0.52f},
        CurveCase{"filter decay step", filterDecayMs, 0.05f, 5.0f},
        CurveCase{"amp attack last", ampAttackMs, 1.0f, 18000.0f},
        CurveCase{"amp decay step", ampDecayMs, 0.2f, 40.5f},
        CurveCase{"time scale", envelopeTimeDisplay, 0.6f, 1000.0f},
        CurveCase{"sustain is a fraction", sustainLevel, 1.0f, 1.0f},
        CurveCase{"sustain low end is silent", sustainLevel, 0.15f, 0.0f},
        CurveCase{"sustain shown", sustainDisplay, 0.3f, 3.0f},
        CurveCase{"LFO rate", lfoRateHz, 0.6f, 4.0f},
        CurveCase{"tune middle is exactly 1", tuneFactor, 0.5f, 1.0f},
        CurveCase{"tune top", tuneFactor, 1.0f, 1.189207f},
        CurveCase{"tune bottom", tuneFactor, 0.0f, 0.848964f},
        CurveCase{"fine up", fineFactor, 0.6f, 1.0001f},
        CurveCase{"fine down", fineFactor, 0.0f, 0.9438743f},
        CurveCase{"amount middle is exactly 0", modulationAmount, 0.5f, 0.0f},
        CurveCase{"amount at 0", modulationAmount, 0.0f, -1.0f},
        CurveCase{"amount at 1", modulationAmount, 1.0f, 1.0f},
        CurveCase{"chorus first line", chorusSpeedHz, 0.0f, 0.0000001f},
        CurveCase{"chorus at 0.3 starts the last line", chorusSpeedHz, 0.3f, 1.0f},
        CurveCase{"chorus top", chorusSpeedHz, 1.0f, 5.0f},
        CurveCase{"delay bottom", delayTimeMs, 0.0f, 0.2f},
        CurveCase{"delay at 0.5", delayTimeMs, 0.5f, 500.0f},
        CurveCase{"delay at 0.8", delayTimeMs, 0.8f, 2000.0f},
        CurveCase{"delay top", delayTimeMs, 1.0f, 5000.0f},
        CurveCase{"delay line continues above 1", delayTimeMs, 1.1f, 6500.0f}));

// The first argument is the level and the second picks the table. At level 0.8, a second argument
// of 0 gives 1.5, while 0.5 already gives the steeper 3.0.
TEST(LevelCurve, SoftClippingChoosesTheSteeperTable) {
  EXPECT_FLOAT_EQ(levelGain(0.8f, 0.0f), 1.5f);
  EXPECT_FLOAT_EQ(levelGain(0.8f, 0.5f), 3.0f);
  EXPECT_FLOAT_EQ(levelGain(1.0f, 1.0f), 6.0f);
  EXPECT_FLOAT_EQ(levelGain(0.2f, 1.0f), 0.45f);
}

// Both ratios map a 0..1 value to a signed step, where a negative step divides the tempo, and
// inputs beyond 0..1 clamp to the end steps. The two are not exact mirrors: at 0.53 the delay
// gives 1.5, but the arpeggiator gives -2.
TEST(TempoRatios, StepsAndTexts) {
  struct Case {
    float x;
    float delayLfo;
    float arpeggiator;
  };
  // 0.05 still sits on the bottom step, and 0.05882353 is the first case on the next one.
  const Case cases[] = {{0.0f, -8, 8}, {0.05f, -8, 8}, {0.05882353f, -7, 7}, {0.5f, 1, 1},
                        {0.53f, 1.5f, -2}, {1.0f, 8, -8}, {2.0f, 8, -8}, {-1.0f, -8, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(delayLfoRatio(c.x), c.delayLfo) << c.x;
    EXPECT_EQ(arpeggiatorRatio(c.x), c.arpeggiator) << c.x;
  }
  // A ratio of 1 prints bare "Tempo". Negative ratios print "/" and their magnitude, positive ones
  // print "*", each with one decimal.
  char text[32];
  formatTempoText(1.0f, text, sizeof text);
  EXPECT_STREQ(text, "Tempo");
  formatTempoText(-8.0f, text, sizeof text);
  EXPECT_STREQ(text, "Tempo/8.0");
  formatTempoText(8.0f, text, sizeof text);
  EXPECT_STREQ(text, "Tempo*8.0");
  formatTempoText(-2.5f, text, sizeof text);
  EXPECT_STREQ(text, "Tempo/2.5");
}

// wholeNumber truncates toward zero, returns its second argument for NaN, and clamps to plus or
// minus 1 << 30, so huge or infinite floats still give a defined int.
TEST(WholeNumbers, NeverUndefined) {
  EXPECT_EQ(wholeNumber(3.9f), 3);
  EXPECT_EQ(wholeNumber(-3.9f), -3);
  EXPECT_EQ(wholeNumber(kNaN, 12), 12);
  EXPECT_EQ(wholeNumber(1e30f), 1 << 30);
  EXPECT_EQ(wholeNumber(-std::numeric_limits<float>::infinity()), -(1 << 30));
}

// ---- Band decoders ----

TEST(WaveDecoder, Oscillators1And2) {
  struct Case {
    float wave;
    const char* name;
    int flags[4];
  };
  // 0.16666667 is the lower edge that still decodes as saw-triangular.
  const Case cases[] = {{0.0f, "triangular", {0, 0, 1, 0}},       {0.2f, "saw-triangular", {0, 0, 1, 1}},
                        {0.4f, "sawtooth", {1, 0, 0, 0}},         {0.6f, "square", {0, 1, 0, 0}},
                        {0.7f, "wide rectangular", {0, 1, 0, 0}}, {0.9f, "narrow rectangular", {0, 1, 0, 0}},
                        {0.16666667f, "saw-triangular", {0, 0, 1, 1}}};
  for (const Case& c : cases) {
    float width = 0.3f;
    const auto band = bands::decodeWaveOsc12(c.wave, &width, false, 0.0f);
    EXPECT_STREQ(band.name, c.name);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(band.waveFlags[i], c.flags[i]) << c.name << " flag " << i;
    // Oscillators 1 and 2 report no inverted saw for any of these bands.
    EXPECT_EQ(band.invertedSaw, 0);
  }
}

// The third argument enables width changes, and the fourth is the wave value held before. A new
// width is taken only when changes are enabled and the band differs. The sawtooth is the
// exception: it forces 0.5 even with changes disabled.
TEST(WaveDecoder, WidthResetsOnlyWhenTheBandChanges) {
  float width = 0.3f;
  auto band = bands::decodeWaveOsc12(0.4f, &width, false, 0.0f);
  EXPECT_FLOAT_EQ(width, 0.5f) << "the sawtooth forces its width";
  EXPECT_FLOAT_EQ(band.pulseWidth, 0.5f);
  EXPECT_STREQ(band.width, "0.0");

  width = 0.3f;
  band = bands::decodeWaveOsc12(0.6f, &width, true, 0.1f);
  EXPECT_FLOAT_EQ(width, 0.48f) << "moving into the square band takes its default";
  EXPECT_FLOAT_EQ(band.pulseWidth, 0.48f);
  // The width text keeps two decimals and a trailing space, while a forced sawtooth width shows
  // "0.0" without one.
  EXPECT_STREQ(band.width, "0.48 ");

  width = 0.3f;
  band = bands::decodeWaveOsc12(0.6f, &width, true, 0.55f);
  EXPECT_FLOAT_EQ(width, 0.3f) << "same band: the width stays";

  width = 0.3f;
  band = bands::decodeWaveOsc12(0.6f, &width, false, 0.1f);
  EXPECT_FLOAT_EQ(width, 0.3f) << "apply clear leaves the width alone";
  EXPECT_STREQ(band.width, "0.30 ");

  // Each band brings its own default. Entering wide rectangular from 0.9 gives 0.29, and entering
  // narrow rectangular from 0.75 then gives 0.17.
  width = 0.3f;
  bands::decodeWaveOsc12(0.75f, &width, true, 0.9f);
  EXPECT_FLOAT_EQ(width, 0.29f);
  bands::decodeWaveOsc12(0.9f, &width, true, 0.75f);
  EXPECT_FLOAT_EQ(width, 0.17f);
}

// Oscillator 3 decodes 0.2 as an inverted saw rather than saw-triangular, and it zeroes the width
// even with changes disabled. Moving into triangular from 0.5 with changes enabled takes 0.48.
TEST(WaveDecoder, Oscillator3) {
  float width = 0.3f;
  auto band = bands::decodeWaveOsc3(0.2f, &width, false, 0.0f);
  EXPECT_STREQ(band.name, "inverted saw");
  EXPECT_EQ(band.invertedSaw, 1);
  EXPECT_EQ(band.waveFlags[0], 1);
  EXPECT_FLOAT_EQ(width, 0.0f);
  band = bands::decodeWaveOsc3(0.4f, &width, false, 0.0f);
  EXPECT_STREQ(band.name, "sawtooth");
  EXPECT_EQ(band.invertedSaw, 0);
  band = bands::decodeWaveOsc3(0.0f, &width, true, 0.5f);
  EXPECT_STREQ(band.name, "triangular");
  EXPECT_FLOAT_EQ(width, 0.48f);
  EXPECT_EQ(band.waveFlags[3], 0) << "oscillator 3 has no triangle-to-saw";
}

TEST(WaveDecoder, ARecordHoldsTheWidthsItsBandsForce) {
  // Wave of every oscillator, and the widths they leave of 0.85 (oscillator 1, 2, 3).
  const struct {
    float wave;
    float widths[3];
  } cases[] = {{0.1f, {0.85f, 0.85f, 0.85f}},       {0.2f, {0.85f, 0.85f, 0.0f}},  // inverted saw (3)
               {0.16666667f, {0.85f, 0.85f, 0.0f}}, {0.4f, {0.5f, 0.5f, 0.0f}},   // sawtooth
               {0.33333334f, {0.5f, 0.5f, 0.0f}},   {0.49999997f, {0.5f, 0.5f, 0.0f}},
               {0.5f, {0.85f, 0.85f, 0.85f}},       {0.9f, {0.85f, 0.85f, 0.85f}}};
  // The cases sit on band edges: 0.33333334 through 0.49999997 are sawtooth for every oscillator,
  // and 0.5 already leaves that band.
  for (const auto& c : cases) {
    ProgramRecord record{};
    record.setDefaults();
    record.osc1Wave = record.osc2Wave = record.osc3Wave = c.wave;
    record.osc1Width = record.osc2Width = record.osc3Width = 0.85f;
    bands::holdForcedWidths(record);
    EXPECT_EQ(record.osc1Width, c.widths[0]) << c.wave;
    EXPECT_EQ(record.osc2Width, c.widths[1]) << c.wave;
    EXPECT_EQ(record.osc3Width, c.widths[2]) << c.wave;
  }
}

// Oscillators 1 and 2 have six range bands, numbered by position, and their coarse tune spans
// -12..12 semitones. Oscillator 3 has seven bands, starting with LowMono. Its two lowest bands
// widen the coarse span to -48..48, while at 2' the span stays at 12.
TEST(RangeDecoder, SixthsAndSevenths) {
  const char* names12[] = {"Low", "32'", "16'", "8'", "4'", "2'"};
  const float r12[] = {0.1f, 0.2f, 0.4f, 0.6f, 0.7f, 0.9f};
  for (int index = 0; index < 6; ++index) {
    const auto band = bands::decodeRangeOsc12(r12[index], 0.5f);
    EXPECT_STREQ(band.name, names12[index]);
    EXPECT_EQ(band.range, index);
    EXPECT_EQ(band.lowMono, 0);
  }
  EXPECT_EQ(bands::decodeRangeOsc12(0.6f, 1.0f).semitones, 12);
  EXPECT_EQ(bands::decodeRangeOsc12(0.6f, 0.0f).semitones, -12);

  auto band = bands::decodeRangeOsc3(0.1f, 0.5f);
  EXPECT_STREQ(band.name, "LowMono");
  EXPECT_EQ(band.range, 0);
  EXPECT_EQ(band.lowMono, 1);
  EXPECT_EQ(band.semitones, 0);
  EXPECT_EQ(bands::decodeRangeOsc3(0.1f, 1.0f).semitones, 48);
  band = bands::decodeRangeOsc3(0.2f, 0.0f);
  EXPECT_STREQ(band.name, "Low");
  EXPECT_EQ(band.lowMono, 0);
  EXPECT_EQ(band.semitones, -48);
  band = bands::decodeRangeOsc3(0.95f, 1.0f);
  EXPECT_STREQ(band.name, "2'");
  EXPECT_EQ(band.range, 5);
  EXPECT_EQ(band.semitones, 12);
}

// Seven bands over 0..1 each give a name and a shape code. Negative input and NaN fall back to
// sine.
TEST(LfoDecoder, Sevenths) {
  struct Case {
    float v;
    const char* name;
    int shape;
  };
  const Case cases[] = {{0.0f, "sine", 64},  {0.2f, "saw down", 67}, {0.3f, "saw up", 66},
                        {0.5f, "square", 65}, {0.6f, "noise", 69},   {0.8f, "randS&H", 70},
                        {0.99f, "triangle", 68}, {-0.5f, "sine", 64}, {kNaN, "sine", 64}};
  for (const Case& c : cases) {
    const auto band = bands::decodeLfoWave(c.v);
    EXPECT_STREQ(band.name, c.name);
    EXPECT_EQ(band.shape, c.shape);
  }
}

// ---- Display texts ----

class DisplayTexts : public ::testing::Test {
 protected:
  // The record is zeroed before setDefaults so that every byte starts defined. The three sync
  // flags are then cleared, so time and rate parameters show ms or Hz unless a test turns a flag
  // on.
  void SetUp() override {
    table.build();
    std::memset(&record, 0, sizeof record);
    record.setDefaults();
    record.delaySync = 0.0f;
    record.lfoSync = 0.0f;
    record.arpSync = 0.0f;
  }
  // The formatter reads the table and the record, not the value passed here, so the value is
  // stored through the table first.
  std::string text(int index, float value) {
    table.setValue(index, value, record);
    char buffer[64];
    formatDisplayText(table, index, record, buffer, sizeof buffer);
    return buffer;
  }
  ParameterTable table;
  ProgramRecord record;
};

TEST_F(DisplayTexts, FromTheValueTables) {
  struct Case {
    int index;
    float value;
    const char* expected;
  };
  // Texts are compared whole, trailing spaces included. VOLUME at 0 shows a floor of -200 dB, a
  // full VCA decay shows "Note Hold" instead of a time, and an index with no text, such as 999,
  // gives an empty string.
  const Case cases[] = {
      {VOLUME, 0.6f, "0.00 dB"},
      {VOLUME, 0.2f, "-6.94 dB"},
      {VOLUME, 0.0f, "-200 dB"},
      {LEVEL_NOISE, 0.2f, "-6.94 dB"},
      {PORTAMENTO, 0.55f, "5.50 "},
      {TUNE, 0.6f, "1.0000 "},
      {DETUNE_VOIES, 0.25f, "0.25 "},
      {SPEED_CHORUS, 1.0f, "5.00 Hz"},
      {DRY_WET_CHORUS, 0.25f, "Wet:25.00 % Dry:75.00 % "},
      {DRY_WET_DELAI, 1.0f, "Wet:100.00 % Dry:0.00 % "},
      {SPEED_DELAI_LEFT, 0.5f, "500.00 ms"},
      {PITCH_WHEEL_CONTROL, 0.5f, "0.00 "},
      {MODULATION_WHEEL_CONTROL, 0.0f, "0.00 no-modulation"},
      {MODULATION_WHEEL_CONTROL, 0.5f, "0.50 "},
      {FINE_OSC2, 0.5f, "+0.0000 % "},
      {FINE_OSC2, 0.0f, "-100 %"},
      {FINE_OSC3, 1.0f, "+100 %"},
      {CUT_OFF, 0.5f, "0.00 : 1044.00 Hz"},
      {CUT_OFF, 1.0f, "5.00 : 20000.00 Hz"},
      {EMPHASIS, 0.5f, "5.00 "},
      {AMOUNT, 0.5f, "50.00 %"},
      {TEMPS_ATTAQUE_VCF, 0.6f, "1000.00 ms"},
      {TEMPS_DECAY_VCA, 1.0f, "Note Hold"},
      {TEMPS_DECAY_VCA, 0.999f, "24900.00 ms"},
      {LEVEL_SUSTAIN_VCA, 0.3f, "3.00 "},
      {LFO_RATE, 0.6f, "4.00 Hz"},
      {MODULATION01_AMOUNT, 0.5f, "0.0000 "},
      {MODULATION08_AMOUNT, 1.0f, "1.0000 "},
      {ARP_MODE, 0.1f, "key match "},
      {ARP_MODE, 0.3f, "Random "},
      {ARP_MODE, 0.5f, "backward-forward "},
      {ARP_MODE, 0.7f, "decreasing "},
      {ARP_MODE, 0.9f, "increassing"},
      {ARP_OCTAVE, 0.1f, "1 octave  "},
      {ARP_OCTAVE, 0.9f, "5 octaves "},
      {ARP_REPEAT, 0.5f, "3 Repeat "},
      {PITCH_BEND_COARSE, 1.0f, "12 semi tone"},
      {PITCH_BEND_COARSE, 2.0f / 12.0f, "02 semi tone"},
      {RANGE_OSC1, 0.6f, "8'"},
      {ACCORD_OSC2, 0.52f, "0 semi-tone"},
      {ACCORD_OSC2, 0.48f, "0 semi-tone"},
      {ACCORD_OSC2, 0.0f, "-12 semi-tone"},
      {LFO_WAVE_EXT, 0.99f, "triangle"},
      {FOOT_WHEEL_CONTROL, 0.5f, ""},
      {ON_GLIDE, 1.0f, ""},
      {COURBE1_AMOUNT, 0.5f, ""},
      {999, 0.5f, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.index, c.value), c.expected) << "parameter " << c.index;
}

// Trace for the last line: speed 0.0 is read as 1.0, arpeggiatorRatio(1.0) is -8, and so the text
// is "Tempo/8.0". Speed 0.5 stays 0.5, which gives ratio 1 and "Tempo".
TEST_F(DisplayTexts, TempoSynchronisedTexts) {
  table.setValue(SYNC_DELAI, 1.0f, record);
  EXPECT_EQ(text(SPEED_DELAI_RIGHT, 0.5f), "Tempo");
  EXPECT_EQ(text(SPEED_DELAI_RIGHT, 0.05f), "Tempo/8.0");
  EXPECT_EQ(text(SPEED_DELAI_RIGHT, 1.0f), "Tempo*8.0");
  table.setValue(LFO_SYNC, 1.0f, record);
  EXPECT_EQ(text(LFO_RATE, 0.0f), "Tempo/8.0");
  table.setValue(ARP_SYNC, 0.0f, record);
  EXPECT_EQ(text(ARP_SPEED, 0.5f), "500.00 ms ");
  table.setValue(ARP_SYNC, 1.0f, record);
  EXPECT_EQ(text(ARP_SPEED, 0.5f), "Tempo");
  EXPECT_EQ(text(ARP_SPEED, 0.0f), "Tempo/8.0") << "the arpeggiator reads 1 - speed";
}

// A width text depends on the wave stored in the record. The sawtooth and the inverted saw show
// "0.0" whatever width is passed.
TEST_F(DisplayTexts, WaveformsAndWidthsShowTheirOscillator) {
  table.setValue(WIDTH_OSC1, 0.3f, record);
  EXPECT_EQ(text(WAVE_OSC1, 0.6f), "square");
  EXPECT_EQ(text(WIDTH_OSC1, 0.3f), "0.30 ");
  EXPECT_EQ(text(WAVE_OSC2, 0.4f), "sawtooth");
  EXPECT_EQ(text(WIDTH_OSC2, 0.2f), "0.0");
  EXPECT_FLOAT_EQ(record.osc2Width, 0.5f) << "the sawtooth's width is written into the record";
  EXPECT_EQ(text(WAVE_OSC3, 0.2f), "inverted saw");
  EXPECT_EQ(text(WIDTH_OSC3, 0.3f), "0.0");
}

// The same coarse value of 1.0 reads as 48 semitones under LowMono and as 12 under 8'.
TEST_F(DisplayTexts, CoarseAndRangeOfOscillator3FollowEachOther) {
  table.setValue(ACCORD_OSC3, 1.0f, record);
  EXPECT_EQ(text(RANGE_OSC3, 0.1f), "LowMono");
  EXPECT_EQ(text(ACCORD_OSC3, 1.0f), "48 semi-tone");
  table.setValue(RANGE_OSC3, 0.6f, record);
  EXPECT_EQ(text(ACCORD_OSC3, 1.0f), "12 semi-tone");
  EXPECT_EQ(text(RANGE_OSC3, 0.6f), "8'");
}

// The text for LFO_WAVE comes from LFO_WAVE_EXT, not from LFO_WAVE's own value.
TEST_F(DisplayTexts, BothLfoWaveParametersShowTheExtendedField) {
  table.setValue(LFO_WAVE_EXT, 0.99f, record);
  EXPECT_EQ(text(LFO_WAVE, 0.0f), "triangle");
}

// NaN still yields a text. Coarse falls to 0 and pitch bend to 00, the octave count goes to its
// top entry, and cut-off goes to its bottom: -5.00 on the display scale and 20 Hz.
TEST_F(DisplayTexts, DamagedValuesStillGiveAText) {
  record.osc2Coarse = kNaN;
  EXPECT_EQ(text(ACCORD_OSC2, kNaN), "0 semi-tone");
  EXPECT_EQ(text(PITCH_BEND_COARSE, kNaN), "00 semi tone");
  EXPECT_EQ(text(ARP_OCTAVE, kNaN), "5 octaves ");
  EXPECT_EQ(text(CUT_OFF, kNaN), "-5.00 : 20.00 Hz");
}

}  // namespace
