// A message for every voice (handleMessageToVoices) is taken by all voices at
// once where its type allows: each voice must end as it does when the
// message goes to one voice after another, through the handler of one voice.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/CLumo.h"
#include "engine/dsp/ModulationIds.h"
#include "tests/support/PlainPaths.h"

namespace {

using namespace lumo::engine;

constexpr int kStepBlock = 44;
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

struct VoicesStep {
  std::string name;
  int32_t type;
  std::function<void(EngineMessage&)> fill;
  int voices = kMaxVoices;
};

EngineMessage messageOfStep(const VoicesStep& step) {
  EngineMessage m{};
  step.fill(m);
  return m;
}

class AllVoicesMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineMessage setup;
    setup.voiceCount = 2;
    ASSERT_EQ(fast.init(setup), 0);
    ASSERT_EQ(plain.init(setup), 0);
    PlainPaths::allowAllVoicesMessages(plain, false);
    EngineMessage rate;
    rate.sampleRate = 44100.0f;
    both(rate, MSG_SAMPLE_RATE);
    EngineMessage mode;
    mode.keyboardMode = 1;
    both(mode, MSG_KEYBOARD_MODE);
    // Rows 1 and 8 of the matrix move the filter by velocity and key.
    for (CLumo* engine : {&fast, &plain})
      for (int v = 0; v < kMaxVoices; ++v) {
        engine->connectModulation(SRC_VELOCITY, DST_ROW_FIRST + 0, v);
        engine->connectModulation(SRC_ROW_FIRST + 0, DST_FILTER_CUTOFF, v);
        engine->connectModulation(SRC_KEYBOARD, DST_ROW_FIRST + 7, v);
        engine->connectModulation(SRC_ROW_FIRST + 7, DST_FILTER_EMPHASIS, v);
      }
  }

  void both(EngineMessage m, int32_t type) {
    fast.handleMessage(m, type);
    plain.handleMessage(m, type);
  }

  // The step to every voice it names in both engines; the messages they
  // leave behind must agree too (the voice field as the last turn left it).
  void toVoices(const VoicesStep& step) {
    EngineMessage a = messageOfStep(step), b = messageOfStep(step);
    fast.handleMessageToVoices(a, step.type, step.voices);
    plain.handleMessageToVoices(b, step.type, step.voices);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << step.name << ": the message left behind";
    // As the plug-in's worker does after a callback: the lines each asks for.
    fast.serviceEffectLines();
    plain.serviceEffectLines();
  }

  void notes(int32_t code, int first, int count) {
    for (int n = 0; n < count; ++n) {
      EngineMessage m;
      m.code = code;
      m.note = first + n;
      m.velocity = 90 + n;
      both(m, MSG_NOTE);
    }
  }

  // Renders both and compares every sample bit for bit, and every voice.
  void renderAndCompare(const std::string& after, int blocks) {
    std::vector<float> l1(kStepBlock), r1(kStepBlock), l2(kStepBlock), r2(kStepBlock);
    for (int block = 0; block < blocks; ++block) {
      fast.renderFrames(l1.data(), r1.data(), kStepBlock);
      plain.renderFrames(l2.data(), r2.data(), kStepBlock);
      ASSERT_EQ(std::memcmp(l1.data(), l2.data(), sizeof(float) * kStepBlock), 0) << after << ", block " << block;
      ASSERT_EQ(std::memcmp(r1.data(), r2.data(), sizeof(float) * kStepBlock), 0) << after << ", block " << block;
      heard_ = heard_ || l1[0] != 0.0f;
    }
    for (int v = 0; v < kMaxVoices; ++v) {
      const VoiceSnapshot a = fast.inspectVoice(v), b = plain.inspectVoice(v);
      EXPECT_EQ(a.state, b.state) << after << ", voice " << v;
      EXPECT_EQ(std::memcmp(a.oscFrequency, b.oscFrequency, sizeof a.oscFrequency), 0) << after << ", voice " << v;
      EXPECT_EQ(std::memcmp(&a.filterCutoff, &b.filterCutoff, sizeof a.filterCutoff), 0) << after << ", voice " << v;
    }
    EXPECT_EQ(fast.effectHasLines(kLinedTriangles), plain.effectHasLines(kLinedTriangles)) << after;
  }

  CLumo fast, plain;
  bool heard_ = false;
};

// Waves of a bank: saw, pulse, triangle, triangle-to-saw; `on` is VCO3's inverted saw.
std::function<void(EngineMessage&)> wavesOf(int saw, int pulse, int triangle, int triangleSaw, float width, int on = 0) {
  return [=](EngineMessage& m) {
    m.waveFlags[0] = saw;
    m.waveFlags[1] = pulse;
    m.waveFlags[2] = triangle;
    m.waveFlags[3] = triangleSaw;
    m.pulseWidth = width;
    m.on = on;
  };
}

std::function<void(EngineMessage&)> envelopeOf(int which, float attack, float decay, float release, float sustain) {
  return [=](EngineMessage& m) { writeEnvelope(m, which, attack, decay, release, sustain); };
}

std::function<void(EngineMessage&)> mixerLevelOf(int channel, float value) {
  return [=](EngineMessage& m) {
    m.index = channel;
    m.level = value;
  };
}

TEST_F(AllVoicesMessages, EveryVoiceEndsAsWhenTheVoicesTakeItInTurn) {
  // Every type with a form for all voices, with values held to ranges,
  // refused, repeated, and sent to fewer voices than all.
  const std::vector<VoicesStep> sound = {
      {"amplifier envelope", MSG_ENVELOPE, envelopeOf(1, 2.0f, 300.0f, 300.0f, 0.8f)},
      {"filter envelope", MSG_ENVELOPE, envelopeOf(0, 5.0f, 120.0f, 120.0f, 0.3f)},
      {"volume", MSG_VOLUME, [](EngineMessage& m) { m.level = 0.9f; }},
      {"oscillator 1 level", MSG_MIXER_LEVEL, mixerLevelOf(0, 1.0f)},
      {"oscillator 2 level", MSG_MIXER_LEVEL, mixerLevelOf(1, 0.7f)},
      {"oscillator 3 level", MSG_MIXER_LEVEL, mixerLevelOf(2, 0.5f)},
      {"noise level", MSG_MIXER_LEVEL, mixerLevelOf(3, 0.2f)},
      {"oscillator 1 saw", MSG_VCO1_WAVE, wavesOf(1, 0, 0, 0, 0.5f)},
      {"oscillator 2 pulse", MSG_VCO2_WAVE, wavesOf(0, 1, 0, 0, 0.3f)},
      {"oscillator 3 saw", MSG_VCO3_WAVE, wavesOf(1, 0, 0, 0, 0.5f)},
      {"filter", MSG_FILTER_VOICE, [](EngineMessage& m) { m.cutoff = 3000.0f, m.emphasis = 0.4f; }},
      {"filter envelope amount", MSG_FILTER_AMOUNT, [](EngineMessage& m) { m.amount = 0.5f; }},
      {"oscillator 2 fine", MSG_VCO2_FINE, [](EngineMessage& m) { m.value = 1.003f; }},
      {"oscillator 3 fine", MSG_VCO3_FINE, [](EngineMessage& m) { m.value = 0.997f; }},
  };
  const std::vector<VoicesStep> changes = {
      {"a triangle on oscillator 1", MSG_VCO1_WAVE, wavesOf(0, 0, 1, 0, 0.5f)},
      {"oscillator 3 inverted saw", MSG_VCO3_WAVE, wavesOf(1, 0, 0, 0, 0.5f, 1)},
      {"a pulse width beyond the range", MSG_VCO2_WAVE, wavesOf(0, 1, 0, 0, 1.7f)},
      {"the triangle off again", MSG_VCO1_WAVE, wavesOf(1, 0, 0, 0, 0.5f)},
      {"triangle-to-saw on oscillator 2", MSG_VCO2_WAVE, wavesOf(0, 0, 1, 1, 0.5f)},
      {"the triangle on five voices", MSG_VCO1_WAVE, wavesOf(0, 0, 1, 0, 0.5f), 5},
      {"an amplifier that holds", MSG_ENVELOPE, envelopeOf(1, 0.01f, 50.0f, -50.0f, 0.6f)},
      {"a filter envelope of no time", MSG_ENVELOPE, envelopeOf(0, 0.0f, 0.0f, 1.0f, 1.0f)},
      {"an envelope not a number", MSG_ENVELOPE, envelopeOf(0, kNotANumber, 10.0f, 10.0f, 0.5f)},
      {"the same envelope again", MSG_ENVELOPE, envelopeOf(1, 0.01f, 50.0f, -50.0f, 0.6f)},
      {"an envelope on three voices", MSG_ENVELOPE, envelopeOf(1, 40.0f, 900.0f, 900.0f, 0.1f), 3},
      {"a level above the range", MSG_MIXER_LEVEL, mixerLevelOf(1, 9.0f)},
      {"a level below it", MSG_MIXER_LEVEL, mixerLevelOf(2, -1.0f)},
      {"the same level again", MSG_MIXER_LEVEL, mixerLevelOf(2, -1.0f)},
      {"the modulation mix's level", MSG_MIXER_LEVEL, mixerLevelOf(5, 0.6f)},
      {"a level on seven voices", MSG_MIXER_LEVEL, mixerLevelOf(0, 0.25f), 7},
      {"row 1's amount", MSG_MOD_AMOUNT, [](EngineMessage& m) { m.index = 0, m.level = 0.7f; }},
      {"row 8's amount beyond the range", MSG_MOD_AMOUNT, [](EngineMessage& m) { m.index = 7, m.level = -3.0f; }},
      {"a row beyond the matrix", MSG_MOD_AMOUNT, [](EngineMessage& m) { m.index = 12, m.level = 0.4f; }},
      {"an amount on two voices", MSG_MOD_AMOUNT, [](EngineMessage& m) { m.index = 0, m.level = -0.5f; }, 2},
      {"the filter moved", MSG_FILTER_VOICE, [](EngineMessage& m) { m.cutoff = 800.0f, m.emphasis = 0.9f; }},
      {"the filter on nine voices", MSG_FILTER_VOICE, [](EngineMessage& m) { m.cutoff = 5000.0f; }, 9},
      {"the envelope amount", MSG_FILTER_AMOUNT, [](EngineMessage& m) { m.amount = -0.3f; }},
      {"the volume on four voices", MSG_VOLUME, [](EngineMessage& m) { m.level = 0.4f; }, 4},
      {"oscillator 2 detuned", MSG_VCO2_FINE, [](EngineMessage& m) { m.value = 1.02f; }},
      {"oscillator 3 on six voices", MSG_VCO3_FINE, [](EngineMessage& m) { m.value = 0.98f; }, 6},
      {"more voices than the engine has", MSG_MIXER_LEVEL, mixerLevelOf(0, 0.8f), 40},
      {"no voice at all", MSG_ENVELOPE, envelopeOf(1, 1.0f, 1.0f, 1.0f, 0.0f), 0},
  };
  for (const VoicesStep& step : sound) toVoices(step);
  renderAndCompare("the sound", 2);
  notes(NOTE_CODE_ON, 40, kMaxVoices);
  renderAndCompare("the notes", 20);
  for (const VoicesStep& step : changes) {
    toVoices(step);
    renderAndCompare(step.name, 12);
    if (HasFatalFailure()) return;
  }
  notes(NOTE_CODE_OFF, 40, kMaxVoices / 2);
  renderAndCompare("half the notes released", 40);
  for (const VoicesStep& step : changes) toVoices(step);  // all between two blocks, as a queue lands them
  renderAndCompare("every change in one block", 40);
  // With the release switch off a release runs on its own time, worked out
  // from the settings' decay: the other half released so.
  EngineMessage releaseOff;
  releaseOff.on = 0;
  releaseOff.code = 0;
  both(releaseOff, MSG_PEDAL_RELEASE);
  notes(NOTE_CODE_OFF, 40 + kMaxVoices / 2, kMaxVoices / 2);
  renderAndCompare("the rest released with the release switch off", 40);
  EXPECT_TRUE(heard_) << "the voices sound";
}

}  // namespace
