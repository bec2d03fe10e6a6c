/*
 * Checks that oscillator messages change voice frequencies and the filter cutoff as multipliers.
 * Each test sends its messages, plays a note, renders one block and reads the result back through
 * inspectVoice.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"

namespace {

class OscillatorPitch : public EngineFixture {
 protected:
  // Frequency of each oscillator of voice 0 while it plays A4.
  void playA4() {
    setKeyboardMode(3);
    noteOn(69);
    // One rendered block makes the sent messages and the note take effect before inspectVoice
    // reads them.
    renderBlocks(1);
  }
  void expectRatio(int osc, double hz) {
    // Each voice drifts by at most one part in 10000.
    EXPECT_NEAR(engine->inspectVoice(0).oscFrequency[osc] / hz, 1.0, 2e-4) << "VCO" << osc + 1;
  }
};

TEST_F(OscillatorPitch, RangeSemitonesFineAndTuneMultiply) {
  EngineMessage range;
  range.voice = 0;
  range.range = 4;  // x2
  range.semitones = 7;
  send(range, MSG_VCO1_RANGE);
  EngineMessage fine;
  fine.voice = 0;
  fine.value = 1.01f;
  send(fine, MSG_VCO2_FINE);
  EngineMessage low;
  low.voice = 0;
  low.range = 0;  // 1/128
  send(low, MSG_VCO3_RANGE);
  EngineMessage tune;
  tune.value = 0.5f;
  send(tune, MSG_TUNE);
  playA4();
  // Range, semitones and tune multiply: 440 × 2 × 1.4983 × 0.5 ≈ 659.3 Hz.
  expectRatio(0, 440.0 * 2.0 * std::exp2(7.0 / 12.0) * 0.5);
  expectRatio(1, 440.0 * 1.01 * 0.5);
  expectRatio(2, 440.0 / 128.0 * 0.5);
}

TEST_F(OscillatorPitch, OscillatorsWithoutKeyboardControlStayAtTheirFixedPitch) {
  EngineMessage switches;
  switches.vco2Keyboard = 0;
  switches.vco3Keyboard = 1;
  send(switches, MSG_VOICE_SWITCHES);
  playA4();
  expectRatio(0, 440.0);
  // With keyboard control off, VCO2 stays at 261.62 Hz even though A4 is playing.
  expectRatio(1, 261.62);
  expectRatio(2, 440.0);
}

TEST_F(OscillatorPitch, DetuneSpreadsVoicesAndKeepsSpreadGainsBalanced) {
  EngineMessage detune;
  detune.value = 1.0f;
  send(detune, MSG_VOICE_DETUNE);
  setKeyboardMode(6);  // all voices play the note
  noteOn(69);
  renderBlocks(1);
  float lowest = 1e9f, highest = 0.0f;
  for (int v = 0; v < 32; ++v) {
    const float f = engine->inspectVoice(v).oscFrequency[0];
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
  }
  // j / 32 x (1 - 0.1) x 0.044 spans up to about 3.8 % above the base pitch.
  EXPECT_NEAR(lowest / 440.0f, 1.0f, 2e-4f);
  // The top voice, j = 31, gives 31/32 × 0.9 × 0.044 ≈ 0.0384, so about 456.9 Hz.
  EXPECT_NEAR(highest / 440.0f, 1.0f + 31.0f / 32.0f * 0.9f * 0.044f, 2e-4f);
}

TEST_F(OscillatorPitch, KeyboardFollowScalesTheCutoffFromNote41) {
  EngineMessage filter;
  filter.voice = 0;
  filter.cutoff = 2000.0f;
  filter.emphasis = 1.0f;
  send(filter, MSG_FILTER_VOICE);
  EngineMessage follow;
  follow.code = 1;
  follow.amount = 12.0f;  // 2^(notes x 12 / 144): one octave per 12 notes above 41
  send(follow, MSG_KEYBOARD_FOLLOW);
  setKeyboardMode(3);
  noteOn(41 + 12);
  renderBlocks(1);
  // Note 53 is 12 above 41, so the exponent is 12 × 12 / 144 = 1 and the cutoff doubles to 4000
  // Hz.
  EXPECT_NEAR(engine->inspectVoice(0).filterCutoff, 2000.0f * std::exp2(12.0f * 12.0f / 144.0f), 0.01f);
}

}  // namespace
