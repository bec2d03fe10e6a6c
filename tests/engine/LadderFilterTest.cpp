#include "engine/units/filter/LadderFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/units/filter/LadderTuning.h"
#include "tests/engine/FilterTestSupport.h"
#include "tests/support/NonFiniteValues.h"
#include "tests/support/PlainPaths.h"

using namespace filtertest;
namespace ladder = lumo::engine::ladder;

namespace {

using lumo::testing::kNaN;
using lumo::testing::kInf;

// One filter with audio sources for every voice; voices are switched on with
// their cutoff and emphasis, drift off unless a test wants it.
class Ladder {
 public:
  // A block shorter than the sources' kBlock reads their first samples.
  explicit Ladder(int blockLength = kBlock) {
    FilterMessage setup;
    setup.voiceCount = 32;
    setup.blockLength = blockLength;
    setup.historyLength = kHistory;
    EXPECT_EQ(filter.init(setup, static_cast<int>(kRate)), 0);
    for (int v = 0; v < lumo::engine::kMaxVoices; ++v) {
      audio.push_back(std::make_unique<Source>());
      output[v] = filter.getOutputPort(v);
    }
    message.driftRate = 0.0f;
    message.driftAmount = 0.0f;
    filter.setParam(message, CLadderFilter::kMsgDrift);
  }

  void play(int voice, float cutoff, float emphasis) {
    filter.connectAudioInput(&audio[voice]->port, voice);
    message.voice = voice;
    message.voiceState = VOICE_ACTIVE;
    filter.setParam(message, CLadderFilter::kMsgVoiceState);
    setCutoff(voice, cutoff, emphasis);
  }
  void setCutoff(int voice, float cutoff, float emphasis) {
    message.voice = voice;
    message.cutoff = cutoff;
    message.emphasis = emphasis;
    filter.setParam(message, CLadderFilter::kMsgCutoffEmphasis);
  }
  void setState(int voice, int state) {
    message.voice = voice;
    message.voiceState = state;
    filter.setParam(message, CLadderFilter::kMsgVoiceState);
  }
  float* in(int voice) { return audio[voice]->samples(); }
  const float* out(int voice) const { return output[voice]->samples; }
  // The whole buffer of a voice, history included.
  const float* whole(int voice) const { return output[voice]->samples - kHistory; }

  CLadderFilter filter;
  FilterMessage message;
  std::vector<std::unique_ptr<Source>> audio;
  SignalPort* output[lumo::engine::kMaxVoices] = {};
};

ladder::EmphasisRows rowsFor(float emphasis) {
  ladder::EmphasisRows rows;
  ladder::rowsForEmphasis(emphasis, rows);
  return rows;
}

// Steady-state gain in dB of a sine of 0.1 through one voice.
double gainDb(float cutoff, float emphasis, double frequency) {
  Ladder l;
  l.play(0, cutoff, emphasis);
  Sine sine{frequency, 0.1};
  double in2 = 0.0, out2 = 0.0;
  for (int block = 0; block < 1000; ++block) {
    sine.fill(l.in(0));
    l.filter.render();
    if (block < 700) continue;
    for (int i = 0; i < kBlock; ++i) {
      in2 += double(l.in(0)[i]) * l.in(0)[i];
      out2 += double(l.out(0)[i]) * l.out(0)[i];
    }
  }
  return 10.0 * std::log10(out2 / in2);
}

}  // namespace

// ------------------------------------------------------------ frequency response

TEST(LadderResponse, PassbandGainIsHalfTheSumOfTheSubStepWeights) {
  // At low frequencies the three inputs are equal, so each sub-step sees the
  // sum of its weights: (1.125 + 1.5 + 2.155 + 1) / 2 = 2.89.
  const double gain = std::pow(10.0, gainDb(5000.0f, 0.0f, 100.0) / 20.0);
  EXPECT_NEAR(gain, 2.89, 0.03);
}

TEST(LadderResponse, CutoffSitsTwelveDbBelowThePassbandWithoutEmphasis) {
  // Four one-pole stages tuned to the cutoff: -3 dB each at the cutoff.
  for (float cutoff : {100.0f, 1000.0f}) {
    SCOPED_TRACE(cutoff);
    EXPECT_NEAR(gainDb(cutoff, 0.0f, cutoff) - gainDb(cutoff, 0.0f, cutoff / 10.0), -12.0, 0.6);
  }
}

TEST(LadderResponse, FallsTwentyFourDbPerOctaveAboveTheCutoff) {
  const double slope = gainDb(500.0f, 0.0f, 4000.0) - gainDb(500.0f, 0.0f, 8000.0);
  EXPECT_NEAR(slope, 24.0, 1.5);
}

TEST(LadderResponse, EmphasisRaisesAPeakNearTheCutoffAndLowersThePassband) {
  const double passband = gainDb(1000.0f, 3.5f, 100.0);
  const double peak = gainDb(1000.0f, 3.5f, 1000.0);
  EXPECT_GT(peak - passband, 15.0);
  EXPECT_LT(passband, gainDb(1000.0f, 0.0f, 100.0) - 10.0);
}

TEST(LadderResponse, MatchesMeasuredValues) {
  // Measured once; the points above are checked by reasoning, these guard
  // the tuning tables and the emphasis rows in between.
  struct Point {
    float cutoff, emphasis;
    double frequency, db;
  };
  const Point points[] = {
      {1000, 0, 2000, -18.81}, {1000, 0, 4000, -40.27}, {10000, 0, 10000, -4.37}, {1000, 1, 100, 3.29},
      {1000, 1, 1000, -0.19},  {1000, 2, 800, 7.49},    {1000, 3, 900, 12.15},    {1000, 3.5, 1000, 15.34},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(::testing::Message() << p.cutoff << " Hz, E " << p.emphasis << ", at " << p.frequency);
    EXPECT_NEAR(gainDb(p.cutoff, p.emphasis, p.frequency), p.db, 0.3);
  }
}

TEST(LadderResponse, SelfOscillatesAtTheCutoffWithFullEmphasis) {
  // The noise floor alone starts the oscillation; the arctangent holds it.
  Ladder l;
  l.play(0, 1000.0f, 4.0f);
  double sum2 = 0.0;
  int crossings = 0, count = 0;
  float previous = 0.0f;
  for (int block = 0; block < 2000; ++block) {
    l.filter.render();
    if (block < 1000) continue;
    for (int i = 0; i < kBlock; ++i, ++count) {
      const float y = l.out(0)[i];
      sum2 += double(y) * y;
      crossings += (previous < 0.0f) != (y < 0.0f);
      previous = y;
    }
  }
  EXPECT_GT(std::sqrt(sum2 / count), 0.1);
  EXPECT_NEAR(crossings / 2.0 / (count / kRate), 1000.0, 50.0);
}

TEST(LadderResponse, NoEmphasisMeansNoNoiseFloor) {
  Ladder l;
  l.play(0, 1000.0f, 0.0f);
  l.play(1, 1000.0f, 1.0f);
  float loudest[2] = {0.0f, 0.0f};
  for (int block = 0; block < 20; ++block) {
    l.filter.render();
    for (int v = 0; v < 2; ++v)
      for (int i = 0; i < kBlock; ++i) loudest[v] = std::max(loudest[v], std::fabs(l.out(v)[i]));
  }
  EXPECT_EQ(loudest[0], 0.0f);
  EXPECT_GT(loudest[1], 0.0f);
}

// -------------------------------------------------------------- robustness

TEST(LadderRobustness, ExtremeInputsAndParametersGiveFiniteOutputs) {
  struct Case {
    const char* name;
    float cutoff, emphasis;
    float contourDepth, contourValue, cutoffInput, emphasisInput, driftRate, driftAmount;
  };
  const Case cases[] = {
      {"ordinary", 1000, 2, 0.5f, 0.3f, 0.1f, 0.1f, 0.000002f, 1},
      {"full emphasis", 20000, 4, 1, 1, 1, 1, 0.000002f, 10},
      {"NaN parameters", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
      {"infinite parameters", kInf, -kInf, kInf, kInf, -kInf, kInf, kInf, kInf},
      {"huge parameters", 1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f},
      {"cutoff below zero", -500, 3, 1, -1, -1, 0.5f, 1, 1000},
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-100000.0f, 100000.0f);
  // Zero, +-100000, alternating, noise, and samples that are not numbers.
  auto input = [&](int kind, int i) -> float {
    switch (kind) {
      case 0: return 0.0f;
      case 1: return 100000.0f;
      case 2: return -100000.0f;
      case 3: return i % 2 ? 100000.0f : -100000.0f;
      case 4: return noise(rng);
      case 5: return i % 3 == 0 ? kNaN : (i % 3 == 1 ? kInf : -kInf);
      default: return i % 2 ? FLT_MAX : -FLT_MAX;
    }
  };
  for (const Case& c : cases) {
    for (int kind = 0; kind < 7; ++kind) {
      SCOPED_TRACE(::testing::Message() << c.name << ", input kind " << kind);
      Ladder l;
      Source contour, cutoffIn(1), emphasisIn(1), mix(0);
      contour.fill(c.contourValue);
      cutoffIn.fill(c.cutoffInput);
      emphasisIn.fill(c.emphasisInput);
      mix.fill(c.contourValue);
      l.message.contourAmount = c.contourDepth;
      l.message.wheelDepth = c.contourDepth;
      l.message.driftRate = c.driftRate;
      l.message.driftAmount = c.driftAmount;
      l.filter.setParam(l.message, CLadderFilter::kMsgDrift);
      for (int v = 0; v < 3; ++v) {
        l.message.voice = v;
        l.filter.setParam(l.message, CLadderFilter::kMsgContourAmount);
        l.filter.setParam(l.message, CLadderFilter::kMsgWheelDepth);
        l.filter.connectInput(CLadderFilter::kInputContour, &contour.port, v, 7);
        l.filter.connectInput(CLadderFilter::kInputCutoff, &cutoffIn.port, v, 18);
        l.filter.connectInput(CLadderFilter::kInputEmphasis, &emphasisIn.port, v, 18);
        l.filter.connectInput(CLadderFilter::kInputModulationMix, &mix.port, v, 10);
        l.play(v, c.cutoff, c.emphasis);
      }
      bool finite = true;
      for (int block = 0; block < 60 && finite; ++block) {
        for (int v = 0; v < 3; ++v)
          for (int i = 0; i < kBlock; ++i) l.in(v)[i] = input(kind, i + v);
        l.filter.render();
        for (int v = 0; v < 3; ++v) finite = finite && allFinite(l.out(v));
      }
      EXPECT_TRUE(finite);
      // Back to plain input: the voice recovers and stays finite.
      for (int block = 0; block < 20; ++block) {
        for (int v = 0; v < 3; ++v) Sine{440.0, 0.5}.fill(l.in(v));
        l.filter.render();
        EXPECT_TRUE(allFinite(l.out(0)));
      }
    }
  }
}

TEST(LadderRobustness, SampleRateMessagesKeepTheFilterUsable) {
  Ladder l;
  l.play(0, 1000.0f, 2.0f);
  for (float fs : {0.0f, -44100.0f, kNaN, kInf, 8000.0f, 192000.0f}) {
    SCOPED_TRACE(fs);
    l.filter.setSampleRate(fs);
    for (int block = 0; block < 20; ++block) {
      Sine{440.0, 1.0}.fill(l.in(0));
      l.filter.render();
      ASSERT_TRUE(allFinite(l.out(0)));
    }
  }
}

// --------------------------------------------------------------- messages

TEST(LadderMessages, CutoffAndEmphasisAreLimitedOnArrival) {
  struct Case {
    float cutoff, emphasis, storedCutoff, storedEmphasis;
  };
  const Case cases[] = {
      {5.0f, 7.0f, 10.0f, 4.0f},       {kNaN, kNaN, 10.0f, 4.0f},   {440.0f, -1.0f, 440.0f, -1.0f},
      {kInf, 2.0f, 1.0e8f, 2.0f},      {10.0f, 4.0f, 10.0f, 4.0f},
  };
  Ladder l;
  for (const Case& c : cases) {
    l.setCutoff(3, c.cutoff, c.emphasis);
    EXPECT_EQ(l.filter.targetCutoff(3), c.storedCutoff);
    EXPECT_EQ(l.filter.emphasis(3), c.storedEmphasis);
  }
}

TEST(LadderMessages, DepthsVoiceCountAndFreeRunning) {
  Ladder l;
  l.message.voice = 40;  // out of range: the last voice
  l.message.contourAmount = 0.5f;
  l.filter.setParam(l.message, CLadderFilter::kMsgContourAmount);
  l.message.wheelDepth = 1.0f;
  l.filter.setParam(l.message, CLadderFilter::kMsgWheelDepth);
  EXPECT_EQ(l.filter.contourDepth(31), 54.0f);
  EXPECT_EQ(l.filter.modulationMixDepth(31), -60.0f);

  l.message.voiceCount = 99;
  l.filter.setParam(l.message, CLadderFilter::kMsgVoiceCount);
  EXPECT_EQ(l.filter.voiceCount(), 32);
  l.message.voiceCount = 4;
  l.filter.setParam(l.message, CLadderFilter::kMsgVoiceCount);
  EXPECT_EQ(l.filter.voiceCount(), 4);

  l.filter.setParam(l.message, CLadderFilter::kMsgFreeRunningOn);
  EXPECT_TRUE(l.filter.freeRunning());
  l.filter.setParam(l.message, CLadderFilter::kMsgFreeRunningOff);
  EXPECT_FALSE(l.filter.freeRunning());
  EXPECT_EQ(l.filter.setParam(l.message, 77), 0);
}

// ------------------------------------------------------------ cutoff math

TEST(LadderCutoff, EmphasisModulationSetsLeakAndNoise) {
  struct Case {
    float emphasis, modulation, e, leak, noise;
  };
  const Case cases[] = {
      {2.0f, 0.0f, 2.0f, 0.0025f, 0.0008f},  {1.0f, 1.0f, 4.0f, 0.005f, 0.0128f},
      {4.0f, 0.5f, 4.0f, 0.005f, 0.0128f},   {1.0f, -0.5f, 0.0f, 0.0f, 0.0f},
      {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f},       {-kInf, 0.0f, 0.0f, 0.0f, 0.0f},
      {0.5f, 0.125f, 1.0f, 0.00125f, 0.00005f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.emphasis << " + 4 x " << c.modulation);
    const CLadderFilter::Imperfections im = CLadderFilter::imperfectionsFor(c.emphasis, c.modulation);
    EXPECT_FLOAT_EQ(im.emphasis, c.e);
    EXPECT_FLOAT_EQ(im.leak, c.leak);
    EXPECT_FLOAT_EQ(im.noiseLevel, c.noise);
  }
}

TEST(LadderCutoff, TuningTablesReadTheRightPoints) {
  const float twoPi = 6.2831853f;
  const ladder::EmphasisRows e0 = rowsFor(0.0f);
  const ladder::EmphasisRows e2 = rowsFor(2.0f);
  const ladder::EmphasisRows e4 = rowsFor(4.0f);
  // Below 10 Hz no table: unit gain and feedback scale, the cutoff itself.
  const ladder::TunedValues low = ladder::lookupTuning(5.0f, e2);
  EXPECT_EQ(low.inputGain, 1.0f);
  EXPECT_EQ(low.feedbackScale, 1.0f);
  EXPECT_FLOAT_EQ(low.cutoffRadians, twoPi * 5.0f);
  // Points of the measured rows.
  EXPECT_FLOAT_EQ(ladder::lookupTuning(1000.0f, e2).cutoffRadians, twoPi * 1020.0f);
  EXPECT_FLOAT_EQ(ladder::lookupTuning(500.0f, e4).cutoffRadians, twoPi * 502.0f);
  EXPECT_FLOAT_EQ(ladder::lookupTuning(3000.0f, e2).feedbackScale, 0.91f);
  EXPECT_FLOAT_EQ(ladder::lookupTuning(3000.0f, e4).inputGain, 0.92f);
  EXPECT_NEAR(ladder::lookupTuning(1500.0f, e0).cutoffRadians, twoPi * 1500.0f, 0.1f);
  // 19999 Hz at emphasis 0 reads the 20 kHz point with weight 0.999.
  EXPECT_NEAR(ladder::lookupTuning(19999.0f, e0).cutoffRadians / twoPi, 0.001f * 20500.0f + 0.999f * 22000.0f, 0.5f);
  EXPECT_FLOAT_EQ(ladder::lookupTuning(1.0e6f, e0).cutoffRadians, ladder::lookupTuning(19999.0f, e0).cutoffRadians);
  // Between two rows the cutoff tuning blends them.
  const float blended = ladder::lookupTuning(8000.0f, rowsFor(3.25f)).cutoffRadians / twoPi;
  EXPECT_NEAR(blended, 0.5f * (ladder::kCutoffTuning[6][25] + ladder::kCutoffTuning[7][25]), 0.5f);
}

TEST(LadderCutoff, EveryTuningRowRisesWithTheCutoffAndLiesBetweenItsNeighbours) {
  for (int row = 0; row < ladder::kTuningRows; ++row) {
    SCOPED_TRACE(row);
    for (int p = 1; p < ladder::kUsedTuningPoints; ++p)
      EXPECT_GT(ladder::kCutoffTuning[row][p], ladder::kCutoffTuning[row][p - 1]) << "point " << p;
    if (row % 4 == 0) continue;  // rows 0, 4 and 8 are measured, the others lie between them
    for (int p = 0; p < ladder::kUsedTuningPoints; ++p) {
      for (const auto* table : {&ladder::kCutoffTuning, &ladder::kFeedbackScale, &ladder::kInputGain}) {
        const float below = (*table)[row - 1][p], above = (*table)[row + 1][p], value = (*table)[row][p];
        EXPECT_GE(value, std::min(below, above));
        EXPECT_LE(value, std::max(below, above));
      }
    }
  }
}

// ------------------------------------------------------ cutoff modulation

TEST(LadderModulation, AStepOfTheCutoffInputRampsAcrossOneBlock) {
  Ladder l;
  Source cutoffIn(1);
  l.play(0, 1000.0f, 0.0f);
  ASSERT_EQ(l.filter.connectInput(CLadderFilter::kInputCutoff, &cutoffIn.port, 0, 18), 0);
  cutoffIn.fill(0.1f);  // 10.8 semitones
  l.filter.render();
  const float* m = l.filter.lastModulation();
  for (int i = 0; i < kBlock; ++i) EXPECT_NEAR(m[i], (i + 1) * 10.8f / kBlock, 1e-4f) << i;
  l.filter.render();
  for (int i = 0; i < kBlock; ++i) EXPECT_NEAR(m[i], 10.8f, 1e-4f) << i;
}

TEST(LadderModulation, AContourThatJumpsIsUsedSampleBySample) {
  Ladder l;
  Source contour;
  l.play(0, 1000.0f, 0.0f);
  l.message.contourAmount = 1.0f;  // 108 semitones per unit
  l.filter.setParam(l.message, CLadderFilter::kMsgContourAmount);
  l.filter.connectInput(CLadderFilter::kInputContour, &contour.port, 0, 7);
  for (int i = 0; i < kBlock; ++i) contour.samples()[i] = i < 20 ? 0.0f : 0.5f;
  l.filter.render();
  const float* m = l.filter.lastModulation();
  EXPECT_EQ(m[19], 0.0f);
  EXPECT_EQ(m[20], 54.0f);
  EXPECT_EQ(l.filter.previousModulation(0), 54.0f);
}

TEST(LadderModulation, ModulationMixFollowsItsPortKind) {
  Ladder l;
  Source mixBlock(1), mixAudio(0);
  l.play(0, 1000.0f, 0.0f);
  l.message.wheelDepth = 0.5f;  // -30 semitones per unit
  l.filter.setParam(l.message, CLadderFilter::kMsgWheelDepth);
  // One value per block: ramps like a block input.
  l.filter.connectInput(CLadderFilter::kInputModulationMix, &mixBlock.port, 0, 10);
  mixBlock.fill(1.0f);
  mixBlock.samples()[5] = 100.0f;  // ignored: only sample 0 counts
  l.filter.render();
  l.filter.render();
  EXPECT_FLOAT_EQ(l.filter.lastModulation()[5], -30.0f);
  // Sample by sample: no ramp.
  l.filter.connectInput(CLadderFilter::kInputModulationMix, &mixAudio.port, 0, 10);
  for (int i = 0; i < kBlock; ++i) mixAudio.samples()[i] = static_cast<float>(i % 2);
  l.filter.render();
  EXPECT_FLOAT_EQ(l.filter.lastModulation()[0], 0.0f);
  EXPECT_FLOAT_EQ(l.filter.lastModulation()[1], -30.0f);
}

TEST(LadderModulation, OnePassGivesTheSumsOfEverySourceBitForBit) {
  // The modulation is built in one pass; it must hold the values of the
  // sources added one array at a time: contour times depth, plus the
  // audio-rate mix times its depth, plus the block value (cutoff inputs times
  // 108 plus a control-rate mix), NaN as 0, limited to +-10000, a jump of a
  // smooth block ramped. With and without contour and mix, contours that
  // rest, glide, jump and turn NaN or infinite, cutoff inputs that step.
  struct Case {
    const char* name;
    bool contour;
    int mix;  // 0 none, 1 control rate, 2 audio rate
  };
  const Case cases[] = {{"contour", true, 0},          {"contour, control mix", true, 1},
                        {"contour, audio mix", true, 2}, {"no contour", false, 0},
                        {"control mix alone", false, 1}, {"audio mix alone", false, 2}};
  const float odd[] = {kNaN, kInf, -kInf, 1e9f, -3e38f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ladder l;
    Source contour, mix(c.mix == 1 ? 1 : 0), cutoffA(1), cutoffB(1);
    l.play(0, 1000.0f, 0.0f);
    l.message.contourAmount = 0.7f;
    l.message.wheelDepth = 0.3f;
    l.filter.setParam(l.message, CLadderFilter::kMsgContourAmount);
    l.filter.setParam(l.message, CLadderFilter::kMsgWheelDepth);
    if (c.contour) l.filter.connectInput(CLadderFilter::kInputContour, &contour.port, 0, 7);
    if (c.mix != 0) l.filter.connectInput(CLadderFilter::kInputModulationMix, &mix.port, 0, 10);
    l.filter.connectInput(CLadderFilter::kInputCutoff, &cutoffA.port, 0, 18);
    l.filter.connectInput(CLadderFilter::kInputCutoff, &cutoffB.port, 0, 19);
    const float contourDepth = l.filter.contourDepth(0), mixDepth = l.filter.modulationMixDepth(0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float previous = 0.0f;
    for (int block = 0; block < 40; ++block) {
      const int shape = block % 8;
      for (int i = 0; i < kBlock; ++i) {
        float x = 0.3f;                                                  // rests
        if (shape == 2) x = 0.3f + 0.0004f * static_cast<float>(i);      // glides
        if (shape == 3) x = i < 17 ? 0.1f : 0.9f;                        // jumps
        if (shape == 4) x = unit(rng);                                   // wanders
        if (shape == 5 && i % 9 == 4) x = odd[(block + i) % 5];          // not finite or huge
        contour.samples()[i] = x;
        mix.samples()[i] = shape == 6 ? odd[i % 5] : unit(rng) - 0.5f;
      }
      cutoffA.fill(block % 3 == 0 ? 0.2f : -0.1f);
      cutoffB.fill(block == 21 ? kNaN : 0.05f * static_cast<float>(block % 5));
      l.filter.render();

      float expected[kBlock];
      float blockValue = cutoffA.samples()[0];
      blockValue += cutoffB.samples()[0];
      blockValue *= 108.0f;
      if (c.mix == 1) blockValue += mixDepth * mix.samples()[0];
      int jumps = 0;
      for (int i = 0; i < kBlock; ++i) {
        expected[i] = c.contour ? contourDepth * contour.samples()[i] : 0.0f;
        const float before = i == 0 ? previous : expected[i - 1];
        jumps += c.contour && std::fabs(before - expected[i]) > 0.5f;
      }
      for (int i = 0; i < kBlock; ++i) {
        if (c.mix == 2) expected[i] += mixDepth * mix.samples()[i];
        const float value = expected[i] + blockValue;
        expected[i] = std::isnan(value) ? 0.0f : std::clamp(value, -10000.0f, 10000.0f);
      }
      if (c.mix != 2 && jumps == 0 && std::fabs(previous - expected[0]) > 0.5f) {
        const float start = previous, step = expected[0] - start;
        for (int i = 0; i < kBlock; ++i) expected[i] = start + static_cast<float>(i + 1) * step / static_cast<float>(kBlock);
      }
      previous = expected[kBlock - 1];
      const float* m = l.filter.lastModulation();
      for (int i = 0; i < kBlock; ++i) {
        uint32_t a, b;
        std::memcpy(&a, m + i, 4);
        std::memcpy(&b, expected + i, 4);
        ASSERT_EQ(a, b) << block << " " << i << ": " << m[i] << " " << expected[i];
      }
    }
  }
}

// ----------------------------------------------------------------- wiring

TEST(LadderWiring, SlotGroupsHoldSixAndFreeBySource) {
  Ladder l;
  Source port;
  for (int kind : {CLadderFilter::kInputCutoff, CLadderFilter::kInputEmphasis}) {
    SCOPED_TRACE(kind);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(l.filter.connectInput(kind, &port.port, 2, 19 + s), 0);
    EXPECT_EQ(l.filter.connectInput(kind, &port.port, 2, 30), 1);
    l.filter.disconnectInput(kind, 2, 21);
    EXPECT_EQ(l.filter.connectInput(kind, &port.port, 2, 30), 0);
    EXPECT_EQ(l.filter.connectInput(kind, &port.port, 2, 31), 1);
  }
  EXPECT_EQ(l.filter.connectInput(CLadderFilter::kInputAudio, &port.port, 2, 9), 1);
  EXPECT_EQ(l.filter.connectInput(99, &port.port, 2, 9), 1);
  EXPECT_EQ(l.filter.connectInput(CLadderFilter::kInputContour, &port.port, 32, 7), 1);
  EXPECT_EQ(l.filter.getOutputPort(-1), nullptr);
}

TEST(LadderWiring, AVoiceFallingSilentIsZeroedOnceWithItsHistory) {
  Ladder l;
  l.play(0, 2000.0f, 1.0f);
  for (int block = 0; block < 3; ++block) {
    Sine{300.0, 1.0}.fill(l.in(0));
    l.filter.render();
  }
  l.setState(0, VOICE_IDLE);
  for (int i = 0; i < kBlock + kHistory; ++i) ASSERT_EQ(l.whole(0)[i], 0.0f) << i;

  // Free-running renders an idle voice; a second idle message then zeroes nothing.
  l.filter.setParam(l.message, CLadderFilter::kMsgFreeRunningOn);
  Sine{300.0, 1.0}.fill(l.in(0));
  l.filter.render();
  l.setState(0, VOICE_IDLE);
  EXPECT_NE(l.out(0)[kBlock - 1], 0.0f);
}

TEST(LadderWiring, VoicesLeftIdleWhenFreeRunningStopsAreZeroedAtTheNextBlock) {
  // Free-running renders idle voices too; when it stops, the next block
  // zeroes each of them (history included) and goes on with the active ones.
  Ladder l;
  for (int v : {0, 1, 9}) l.play(v, 2000.0f, 1.0f);
  l.setState(1, VOICE_IDLE);
  l.setState(9, VOICE_IDLE);
  l.filter.setParam(l.message, CLadderFilter::kMsgFreeRunningOn);
  for (int block = 0; block < 2; ++block) {
    for (int v : {0, 1, 9}) Sine{300.0, 1.0}.fill(l.in(v));
    l.filter.render();
  }
  for (int v : {1, 9}) ASSERT_NE(l.out(v)[kBlock - 1], 0.0f) << v;
  l.filter.setParam(l.message, CLadderFilter::kMsgFreeRunningOff);
  l.filter.render();
  for (int v : {1, 9})
    for (int i = 0; i < kBlock + kHistory; ++i) ASSERT_EQ(l.whole(v)[i], 0.0f) << v << " " << i;
  EXPECT_NE(l.out(0)[kBlock - 1], 0.0f);
}

TEST(LadderWiring, AFilterWithoutUsersClearsItsOutputsOnceAndStops) {
  Ladder l;
  l.play(0, 2000.0f, 1.0f);
  Sine{300.0, 1.0}.fill(l.in(0));
  l.filter.render();
  ASSERT_NE(l.out(0)[kBlock - 1], 0.0f);
  for (int v = 0; v < 32; ++v) l.filter.releaseOutputPort();
  EXPECT_FALSE(l.filter.inUse());
  l.filter.render();
  for (int i = 0; i < kBlock + kHistory; ++i) ASSERT_EQ(l.whole(0)[i], 0.0f);
  const_cast<float*>(l.out(0))[0] = 5.0f;  // nothing touches the buffer any more
  l.filter.render();
  EXPECT_EQ(l.out(0)[0], 5.0f);
}

TEST(LadderWiring, VoicesSideBySideSoundLikeAVoiceAlone) {
  // Without emphasis and drift the shared generators play no part, so every
  // voice of a full set (across lane groups) must equal one voice rendered alone.
  Ladder alone, many;
  alone.play(0, 800.0f, 0.0f);
  for (int v = 0; v < 19; ++v) many.play(v, 800.0f, 0.0f);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (int block = 0; block < 30; ++block) {
    for (int i = 0; i < kBlock; ++i) alone.in(0)[i] = noise(rng);
    for (int v = 0; v < 19; ++v) std::copy_n(alone.in(0), kBlock, many.in(v));
    alone.filter.render();
    many.filter.render();
    for (int v = 0; v < 19; ++v)
      for (int i = 0; i < kBlock; ++i) ASSERT_EQ(many.out(v)[i], alone.out(0)[i]) << "voice " << v;
  }
}

TEST(LadderWiring, ASharedInputOnVoiceZeroFeedsEveryVoice) {
  Ladder l;
  Source shared(0, 1);
  l.filter.connectAudioInput(&shared.port, 0);
  l.play(1, 1000.0f, 0.0f);  // its own source stays silent
  Sine{200.0, 1.0}.fill(shared.samples());
  l.filter.render();
  EXPECT_NE(l.out(1)[kBlock - 1], 0.0f);
}

TEST(LadderModulation, TuningLookedUpEveryFourSamplesStaysWithinItsBoundOfEverySample) {
  // Reference: the tuning looked up at every sample. Bound: the outputs stay
  // within 1 % (-40 dB) of the reference's peak while the cutoff sweeps,
  // jumps or wiggles with full emphasis, and follow it exactly while it rests;
  // with and without whole chunks drawn as one line while the cutoff glides.
  struct Case {
    const char* name;
    float (*contour)(int sample);
    double bound;
  };
  const Case cases[] = {
      {"slow decay", [](int i) { return 0.8f * std::exp(-i / 20000.0f); }, 0.01},
      {"long decay", [](int i) { return 0.8f * std::exp(-i / 150000.0f); }, 0.01},
      {"fast attack", [](int i) { return std::min(1.0f, i / 220.0f); }, 0.01},
      {"sweep over 1500 samples", [](int i) { return std::min(1.0f, i / 1500.0f); }, 0.01},
      {"steps", [](int i) { return (i / 97) % 2 == 0 ? 0.1f : 0.6f; }, 0.01},
      {"audio-rate wiggle", [](int i) { return 0.4f + 0.3f * std::sin(i * 0.3f); }, 0.01},
      {"resting", [](int) { return 0.3f; }, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ladder reference, strided, chunkLines;
    lumo::engine::PlainPaths::setTuningStride(reference.filter, 1);
    lumo::engine::PlainPaths::allowWholeChunkLines(strided.filter, false);
    Source contour;
    double peak = 0.0, worst = 0.0, worstChunkLines = 0.0, chunkLinesOffStrided = 0.0;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (Ladder* l : {&reference, &strided, &chunkLines}) {
      l->play(0, 200.0f, 3.5f);
      l->message.contourAmount = 0.7f;
      l->filter.setParam(l->message, CLadderFilter::kMsgContourAmount);
      l->filter.connectInput(CLadderFilter::kInputContour, &contour.port, 0, 7);
    }
    for (int b = 0; b < 300; ++b) {
      for (int i = 0; i < kBlock; ++i) {
        contour.samples()[i] = c.contour(b * kBlock + i);
        reference.in(0)[i] = strided.in(0)[i] = chunkLines.in(0)[i] = noise(random);
      }
      reference.filter.render();
      strided.filter.render();
      chunkLines.filter.render();
      for (int i = 0; i < kBlock; ++i) {
        peak = std::max(peak, double(std::fabs(reference.out(0)[i])));
        worst = std::max(worst, double(std::fabs(reference.out(0)[i] - strided.out(0)[i])));
        worstChunkLines = std::max(worstChunkLines, double(std::fabs(reference.out(0)[i] - chunkLines.out(0)[i])));
        chunkLinesOffStrided =
            std::max(chunkLinesOffStrided, double(std::fabs(strided.out(0)[i] - chunkLines.out(0)[i])));
      }
    }
    EXPECT_GT(peak, 0.1);
    EXPECT_LE(worst, c.bound * peak);
    EXPECT_LE(worstChunkLines, c.bound * peak);
    // Lines across whole chunks stay within 0.03 % (-70 dB) of the peak of
    // lines every four samples (a long decay: 0.015 %).
    EXPECT_LE(chunkLinesOffStrided, 0.0003 * peak);
  }
}

TEST(LadderWiring, IdleLaneShortcutsGiveTheSamplesOfThePlainPathBitForBit) {
  // Voices come and go so that lanes fall idle, are taken again, whole
  // groups empty and the last group holds from one to eight voices; with
  // emphasis and drift on, the shared generators take part. Plain path:
  // idle lanes zeroed every block, every lane run.
  struct Step {
    int block;
    int voice;
    bool on;
  };
  const Step steps[] = {{0, 0, true},   {0, 9, true},   {3, 1, true},   {5, 9, false}, {7, 2, true},
                        {8, 0, false},  {10, 17, true}, {12, 17, false}, {14, 9, true}, {16, 2, false},
                        {18, 3, true},  {18, 4, true},  {18, 5, true},  {20, 6, true}, {22, 7, true},
                        {24, 8, true},  {26, 6, false}, {28, 0, true},  {30, 1, false}};
  Ladder once, everyBlock;
  lumo::engine::PlainPaths::setIdleLaneShortcuts(everyBlock.filter, false);
  lumo::engine::PlainPaths::allowGroupCoefficients(everyBlock.filter, false);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (Ladder* l : {&once, &everyBlock}) {
    l->message.driftRate = 0.001f;
    l->message.driftAmount = 0.5f;
    l->filter.setParam(l->message, CLadderFilter::kMsgDrift);
  }
  for (int block = 0; block < 34; ++block) {
    for (const Step& s : steps) {
      if (s.block != block) continue;
      for (Ladder* l : {&once, &everyBlock}) {
        if (s.on)
          l->play(s.voice, 300.0f + 100.0f * s.voice, 3.0f);
        else
          l->setState(s.voice, VOICE_IDLE);
      }
    }
    for (int v = 0; v < 20; ++v)
      for (int i = 0; i < kBlock; ++i) once.in(v)[i] = everyBlock.in(v)[i] = noise(rng);
    once.filter.render();
    everyBlock.filter.render();
    for (int v = 0; v < 20; ++v)
      for (int i = 0; i < kBlock; ++i) ASSERT_EQ(once.out(v)[i], everyBlock.out(v)[i]) << block << " " << v;
  }
}

TEST(LadderWiring, SetUpShortcutsGiveTheSamplesOfThePlainPathBitForBit) {
  // Contours that rest, rest after a jump, glide (slowly enough to run
  // straight through whole blocks, alone or beside other voices), sweep and
  // wiggle, for
  // several voices with their own cutoffs, with and without emphasis (the
  // noise floor and the control leak), drift on; inputs with values at and
  // beyond the edges of the float range; blocks of 44 and of 42 samples (not
  // a whole number of fours); one, three, nine and eleven voices; the emphasis
  // changes halfway; in one case the voices of a group differ in emphasis,
  // some without. Plain path: voice by voice, every sample computes its own
  // coefficients, every block makes the tuning rows, every voice's output
  // converted sample by sample.
  struct Case {
    const char* name;
    float (*contour)(int voice, int sample);
    float emphasis;
    enum { kNoise, kTiny, kExtreme } inputs;
  };
  const Case cases[] = {
      {"resting", [](int v, int) { return 0.1f * static_cast<float>(v % 4); }, 3.0f, Case::kNoise},
      {"resting, no emphasis", [](int v, int) { return 0.2f + 0.05f * static_cast<float>(v); }, 0.0f, Case::kNoise},
      {"jumps, then rests", [](int v, int i) { return (i + 7 * v) / 300 % 2 == 0 ? 0.2f : 0.7f; }, 2.5f, Case::kNoise},
      {"slow glide", [](int v, int i) { return 0.8f - 0.00002f * static_cast<float>(i + v); }, 2.0f, Case::kNoise},
      {"glide straight through every block", [](int v, int i) { return 0.8f - 0.000005f * static_cast<float>(i + v); },
       2.0f, Case::kNoise},
      {"straight glides beside resting and wiggling voices",
       [](int v, int i) {
         const float t = static_cast<float>(i + v);
         return v % 3 == 0 ? 0.3f : v % 3 == 1 ? 0.6f + 0.000004f * t : 0.4f + 0.3f * std::sin(0.3f * t);
       },
       3.0f, Case::kNoise},
      {"fast sweep", [](int v, int i) { return std::min(1.0f, static_cast<float>(i + 30 * v) / 900.0f); }, 4.0f, Case::kNoise},
      {"wiggle", [](int v, int i) { return 0.4f + 0.3f * std::sin(0.3f * static_cast<float>(i + v)); }, 3.5f, Case::kNoise},
      {"tiny inputs (outputs about the flush threshold)", [](int, int) { return 0.3f; }, 0.0f, Case::kTiny},
      {"extreme inputs", [](int, int) { return 1.0f; }, 1.0f, Case::kExtreme},
      {"emphasis by voice, some without", [](int v, int i) { return 0.5f - 0.0001f * static_cast<float>(i * v); },
       -1.0f, Case::kNoise},
  };
  // A negative emphasis in the table stands for one of its own per voice.
  const auto emphasisOf = [](float emphasis, int voice) {
    return emphasis >= 0.0f ? emphasis : (voice % 3 == 1 ? 0.0f : 0.4f * static_cast<float>(voice % 7));
  };
  const float extremes[] = {FLT_MAX, -FLT_MAX, kInf, -kInf, kNaN, 1e-39f, -1e-38f, 3e38f};
  // One voice, three, and a full group and one voice or a part of the next.
  struct Shape {
    int voices, blockLength;
  };
  for (const Shape shape :
       {Shape{1, kBlock}, Shape{3, kBlock - 2}, Shape{9, kBlock}, Shape{11, kBlock}, Shape{11, kBlock - 2}}) {
    const int voices = shape.voices, blockLength = shape.blockLength;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(blockLength);
      SCOPED_TRACE(voices);
      Ladder fast(blockLength), plain(blockLength);
      lumo::engine::PlainPaths::allowRestingCoefficients(plain.filter, false);
      lumo::engine::PlainPaths::allowLaneWiseOutput(plain.filter, false);
      lumo::engine::PlainPaths::allowKeptRows(plain.filter, false);
      lumo::engine::PlainPaths::allowGroupCoefficients(plain.filter, false);
      Source contours[11];
      for (Ladder* l : {&fast, &plain}) {
        l->message.driftRate = 0.001f;
        l->message.driftAmount = 0.5f;
        l->filter.setParam(l->message, CLadderFilter::kMsgDrift);
        l->message.contourAmount = 0.6f;
        for (int v = 0; v < voices; ++v) {
          l->play(v, 150.0f + 90.0f * static_cast<float>(v), emphasisOf(c.emphasis, v));
          l->filter.setParam(l->message, CLadderFilter::kMsgContourAmount);
          l->filter.connectInput(CLadderFilter::kInputContour, &contours[v].port, v, 7);
        }
      }
      std::mt19937 rng(9);
      std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
      for (int block = 0; block < 60; ++block) {
        // Halfway the emphasis changes, and with it the tuning rows.
        if (block == 30)
          for (Ladder* l : {&fast, &plain})
            for (int v = 0; v < voices; ++v)
              l->setCutoff(v, 150.0f + 90.0f * static_cast<float>(v), 4.0f - emphasisOf(c.emphasis, v));
        for (int v = 0; v < voices; ++v) {
          for (int i = 0; i < kBlock; ++i) {
            contours[v].samples()[i] = c.contour(v, block * kBlock + i);
            float x = noise(rng);
            if (c.inputs == Case::kTiny) x *= 4e-37f;
            if (c.inputs == Case::kExtreme && (i + v) % 5 == 0) x = extremes[(block + i + v) % 8];
            if (c.inputs == Case::kExtreme && block % 7 == 1) x = i % 2 == 0 ? FLT_MAX : -FLT_MAX;
            fast.in(v)[i] = plain.in(v)[i] = x;
          }
        }
        fast.filter.render();
        plain.filter.render();
        for (int v = 0; v < voices; ++v)
          for (int i = 0; i < blockLength; ++i) {
            // Bit patterns: a NaN must come out as the same NaN.
            uint32_t a, b;
            std::memcpy(&a, fast.out(v) + i, 4);
            std::memcpy(&b, plain.out(v) + i, 4);
            ASSERT_EQ(a, b) << block << " " << v << " " << i;
          }
        // The coefficients in double, where a difference in the last place
        // would be lost in the float outputs.
        for (int v = 0; v < voices; ++v) {
          const ladder::LaneSample* a = fast.filter.groupSamples(v / ladder::kLanes);
          const ladder::LaneSample* b = plain.filter.groupSamples(v / ladder::kLanes);
          const int lane = v % ladder::kLanes;
          for (int i = 0; i < blockLength; ++i) {
            const double pairs[][2] = {{a[i].input[lane], b[i].input[lane]}, {a[i].gain[lane], b[i].gain[lane]},
                                       {a[i].feedback[lane], b[i].feedback[lane]}, {a[i].b[lane], b[i].b[lane]},
                                       {a[i].g[lane], b[i].g[lane]}};
            for (const auto& pair : pairs) ASSERT_EQ(std::memcmp(&pair[0], &pair[1], 8), 0) << block << " " << v << " " << i;
          }
        }
      }
    }
  }
}
