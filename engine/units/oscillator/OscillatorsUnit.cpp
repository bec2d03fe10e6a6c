/*
 * Drives three oscillator banks (banks 0, 1 and 2 for VCO1, VCO2 and VCO3) through one shared
 * OscillatorMessage record. Each setter writes only the fields its message id reads, then hands
 * the record to setParam of one bank or all of them, so fields it leaves alone keep whatever
 * earlier calls put there. prepare must run before any setter: it resets the record and
 * initialises each bank with the engine's tables and sample rate. render steps the banks in a
 * fixed order, and source and input map the engine's source and destination ids onto a bank's
 * output ports and input kinds.
 */
#include "engine/units/oscillator/OscillatorsUnit.h"

#include <algorithm>

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int OscillatorsUnit::prepare(const UnitSetup& setup) {
  // Starts from the record's defaults, so values left in it by an earlier prepare or setter do not
  // reach init.
  message = OscillatorMessage{};
  message.voiceCount = setup.geometry.voiceCount;
  message.sineTable = setup.sineTable;
  message.sineCount = setup.sineCount;
  message.semitoneTable = setup.semitoneTable;
  message.semitoneCount = setup.semitoneCount;
  // A failing init returns 1 at once: banks before it stay initialised and later ones are not
  // touched.
  for (int n = 0; n < 3; ++n) {
    // Only VCO3's init gets vco3Mode 1, for its pulse levels. The same field means the inverted
    // saw in later kMsgWaveforms messages, hence the reset to 0 below.
    message.vco3Mode = n == 2 ? 1 : 0;
    banks[n].lendTriangleRings();  // given only while a triangle plays
    if (banks[n].init(message, static_cast<int32_t>(setup.sampleRate), n + 1) != 0) return 1;
  }
  message.vco3Mode = 0;
  return 0;
}

void OscillatorsUnit::release() {
  for (COscillatorBank& bank : banks) bank.freeBuffers();
}

void OscillatorsUnit::setSampleRate(float sampleRate) {
  for (COscillatorBank& bank : banks) bank.setSampleRate(sampleRate);
}

void OscillatorsUnit::idleVoice(int voice, const VoiceSettings& settings) {
  // Idle at the fixed pitch, with VCO1's pulse width, no sync, full range.
  message.voice = voice;
  message.voiceState = VOICE_IDLE;
  message.frequency = kFixedFrequency;
  message.pulseWidth = settings.pulseWidth[0];
  message.syncMode = 0;
  message.lowFrequency = 0;
  for (COscillatorBank& bank : banks) bank.setParam(message, osc::kMsgVoice);
}

void OscillatorsUnit::setVoiceCount(int count) {
  message.voiceCount = count;
  for (COscillatorBank& bank : banks) bank.setParam(message, osc::kMsgVoiceCount);
}

void OscillatorsUnit::setFreeRunning(bool freeRunning) {
  for (COscillatorBank& bank : banks) bank.setParam(message, freeRunning ? osc::kMsgFreeRunOn : osc::kMsgFreeRunOff);
}

void OscillatorsUnit::updateVoice(int voice, const VoiceSettings& settings) {
  // VCO1 free and full range, VCO2 with its sync flag, VCO3 with its sync
  // and lowest-range flags.
  message.voice = voice;
  message.voiceState = settings.state;
  const int32_t syncFlags[3] = {0, settings.vco2Sync, settings.vco3Sync};
  for (int n = 0; n < 3; ++n) {
    message.frequency = settings.oscFrequency[n];
    message.pulseWidth = settings.pulseWidth[n];
    message.syncMode = syncFlags[n];
    message.lowFrequency = n == 2 ? settings.vco3LowFrequency : 0;
    banks[n].setParam(message, osc::kMsgVoice);
  }
}

void OscillatorsUnit::setBendRange(float octaves) {
  message.bendRange = octaves;
  for (COscillatorBank& bank : banks) bank.setParam(message, osc::kMsgBendRange);
}

void OscillatorsUnit::setSingleOscillator(int bank, int32_t on) {
  message.singleOscillator = on;
  banks[bank].setParam(message, osc::kMsgSingleOscillator);
}

void OscillatorsUnit::fillWaveforms(int bank, int voice, const int32_t (&flags)[4], int32_t invertedSaw) {
  // Clamped to a valid voice index: a voice of -1 becomes 0, and one of kMaxVoices becomes
  // kMaxVoices - 1.
  message.voice = std::clamp(voice, 0, kMaxVoices - 1);
  for (int f = 0; f < 4; ++f) message.waveFlags[f] = flags[f];
  // VCO3 never gets the triangle-saw flag, and only VCO3 receives the inverted-saw value; the
  // other banks get 0.
  if (bank == 2) message.waveFlags[3] = 0;
  message.vco3Mode = bank == 2 ? invertedSaw : 0;
}

void OscillatorsUnit::setWaveforms(int bank, int voice, const int32_t (&flags)[4], int32_t invertedSaw) {
  fillWaveforms(bank, voice, flags, invertedSaw);
  banks[bank].setParam(message, osc::kMsgWaveforms);
}

void OscillatorsUnit::setWaveformsForVoices(int bank, int voices, const int32_t (&flags)[4], int32_t invertedSaw) {
  if (voices <= 0) return;
  // For voices = 4 the record is left with voice 3 and the given flags.
  fillWaveforms(bank, voices - 1, flags, invertedSaw);  // the record as the last voice's message left it
  banks[bank].setWaveformsForVoices(message, voices);
}

void OscillatorsUnit::setDrift(float step, float amount) {
  message.driftStep = step;
  message.driftAmount = amount;
  for (COscillatorBank& bank : banks) bank.setParam(message, osc::kMsgDrift);
}

void OscillatorsUnit::setWheelDepth(int voice, float depth) {
  message.voice = voice;
  message.wheelDepth = depth;
  for (COscillatorBank& bank : banks) bank.setParam(message, osc::kMsgWheelDepth);
}

void OscillatorsUnit::startNewSound() {
  for (COscillatorBank& bank : banks) bank.startNewSound();
}

void OscillatorsUnit::render(const UnitBlock&) {
  banks[2].render();  // VCO3 first: it modulates, and takes VCO1's sync of the last block
  banks[0].render();
  banks[1].render();
}

SignalPort* OscillatorsUnit::source(int source, int voice, bool take) {
  // Any source other than VCO2 and VCO3 selects bank 0, including SRC_VCO1_SYNC, the only source
  // that yields a sync port rather than the audio port.
  COscillatorBank& bank = banks[source == SRC_VCO3 ? 2 : source == SRC_VCO2 ? 1 : 0];
  const int kind = source == SRC_VCO1_SYNC ? osc::kSyncPort : osc::kAudioPort;
  if (take) return bank.getOutputPort(kind, voice);
  bank.releaseOutputPort(kind, voice);
  return nullptr;
}

int OscillatorsUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  struct Input {
    int bank, kind;
  };
  // Modulation mix, bend, FM, PWM and sync inputs of the three banks, by destination.
  static constexpr Input kInputs[DST_VCO3_SYNC - DST_VCO1_MODMIX + 1] = {
      {0, osc::kModMixInput}, {0, osc::kBendInput}, {0, osc::kFmInput},     {0, osc::kPwmInput},
      {1, osc::kModMixInput}, {1, osc::kBendInput}, {1, osc::kPwmInput},    {1, osc::kFmInput},
      {1, osc::kSyncInput},   {2, osc::kModMixInput}, {2, osc::kBendInput}, {2, osc::kPwmInput},
      {2, osc::kFmInput},     {2, osc::kSyncInput}};
  // Connecting returns the bank's result (nonzero when refused); disconnecting always reports 0.
  const auto apply = [&](int bank, int kind) {
    if (wire) return banks[bank].connectInput(kind, port, voice, source);
    banks[bank].disconnectInput(kind, voice, source);
    return 0;
  };
  if (destination >= DST_VCO1_MODMIX && destination <= DST_VCO3_SYNC) {
    // The table's order follows the destination ids: for VCO2 and VCO3 PWM precedes FM, and VCO1
    // has no sync entry.
    const Input& input = kInputs[destination - DST_VCO1_MODMIX];
    return apply(input.bank, input.kind);
  }
  if (destination >= DST_VCO12_FM && destination <= DST_VCO123_PWM) {
    // One source into the FM or PWM inputs of two or three banks, a slot in each.
    const int kind = (destination == DST_VCO12_FM || destination == DST_VCO123_FM) ? osc::kFmInput : osc::kPwmInput;
    // Ids up to DST_VCO12_PWM reach banks 0 and 1, later ones banks 0, 1 and 2; for example,
    // DST_VCO123_PWM takes a PWM slot in all three.
    const int count = destination <= DST_VCO12_PWM ? 2 : 3;
    int refused = 0;
    for (int b = 0; b < count; ++b) refused += apply(b, kind);
    // Reports 1 only when the summed refusals equal the bank count, as when every bank refuses
    // with 1. A source that found a slot in any bank counts as wired.
    return refused == count ? 1 : 0;
  }
  // Any other destination is not an oscillator input and is refused.
  return 1;
}

}  // namespace lumo::engine

