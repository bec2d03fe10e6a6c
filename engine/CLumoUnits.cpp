// Life-cycle glue between the engine and its units: where each unit is
// initialised, told the sample rate, fed its per-voice settings, rendered and
// released. A unit joins by adding its lines at the places named for it.

#include <algorithm>

#include "engine/CLumo.h"

using namespace lumo::engine;

int CLumo::initUnits() {
  // Oscillator record: 32 voices, sine table and size, semitone table A and size.
  // COscillatorBank: init VCO1 (bank 1), VCO2 (bank 2) with VCO3 flag 0, VCO3 (bank 3) with flag 1.

  noiseMessage_ = NoiseMessage{};
  noiseMessage_.voiceCount = kMaxVoices;
  noiseMessage_.blockLength = blockLength_;
  noiseMessage_.historyLength = historyLength_;
  noiseMessage_.colour = noiseColour_;
  if (noise_.init(noiseMessage_, CNoiseGenerator::kMsgSetup, 44100) != 0) return 1;
  noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgColour);

  // CLadderFilter: init with semitone table A, tangent and sine tables.
  envelopeMessage_ = EnvelopeMessage{};
  envelopeMessage_.voiceCount = kMaxVoices;
  envelopeMessage_.blockLength = blockLength_;
  envelopeMessage_.historyLength = historyLength_;
  for (int e = 0; e < 2; ++e) {
    envelopeMessage_.envelopeNumber = e + 1;
    if (envelopes_[e].init(envelopeMessage_, CEnvelopeGenerator::kMsgVoiceCount, 44100) != 0) return 1;
  }
  // COutputAmp, CLfo (with the sine table), CSourceMixer: init.
  // CChorus (on flag cleared, dry gain 1), CStereoDelay (on flag cleared), CModulationRows: init.
  // After the default connections: mixer message 119 level 0 and 121 (flag 0 for
  // channels 0 and 5, else 1) for channels 0..6 of every voice.
  return 0;
}

void CLumo::setUnitsSampleRate(float fs) {
  for (int v = 0; v < kMaxVoices; ++v) {
    // Envelope generators: message 53 (voice reset). Output amplifier 101, filter 4,
    // oscillator banks 3 (idle, 261.62 Hz, the voice's VCO1 pulse width, sync and LF 0),
    // mixer 118, rows 2: each with the voice and the idle state.
    resetEnvelopes(v);
    noiseMessage_.voice = v;
    noiseMessage_.voiceState = VOICE_IDLE;
    noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgVoiceState);
  }
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.render();
  // One render without output of the envelopes, VCO1-3, noise, filter, mixer, rows,
  // amplifier and LFO, so every voice settles idle.
  noise_.render();
  // setSampleRate of the filter, formant filter, tracks, VCO1-3, noise, envelopes,
  // amplifier, LFO, mixer, rows, delay and chorus.
  noise_.setSampleRate(fs);
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.setSampleRate(fs);
}

void CLumo::freeUnitBuffers() {
  // Filter, oscillator banks, envelopes, amplifier, LFO, mixer, rows, chorus, delay.
  noise_.freeBuffers();
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.freeBuffers();
}

void CLumo::renderEnvelopes() {
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.setReleaseMode(releaseSwitch_ ? 1 : 0);
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.render();
}

bool CLumo::amplifierEnvelopeFinished(int v) const { return envelopes_[1].isFinished(v); }

void CLumo::resetEnvelopes(int v) {
  envelopeMessage_.voice = v;
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.setParam(envelopeMessage_, CEnvelopeGenerator::kMsgVoiceReset);
}

void CLumo::sendVoiceToUnits(int v) {
  const EngineVoice& voice = voices_[v];
  // 8.3 LFO message 4, output amplifier 101, mixer 118, rows 2: voice and state.
  // 8.6 Oscillator banks, message 3: voice, state, voice.oscFrequency[n], voice.pulseWidth[n];
  //     sync 0 and low-frequency 0 for VCO1, vco2Sync for VCO2, vco3Sync and
  //     vco3LowFrequency for VCO3.
  // 8.8 Motion-recorder tracks: voice, state and curve.
  // 8.10 Filter message 3 (voice.filterCutoff, voice.emphasis) and 4 (state).
  noiseMessage_.voice = v;
  noiseMessage_.voiceState = voice.state;
  noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgVoiceState);
  // 8.11 Mixer message 119: channel 5 level 1 - voice.mixBalance, channel 6 level voice.mixBalance.
}

void CLumo::renderUnits() {
  // Order: LFO, noise, VCO3, VCO1, VCO2, mixer, modulation rows, filter, output amplifier.
  noise_.render();
}

void CLumo::renderEffects(float* left, float* right, int summedVoices) {
  // CFormantFilter (voice count and summedVoices), then CChorus when on, then
  // CStereoDelay when on, each in place on left and right.
  (void)left;
  (void)right;
  (void)summedVoices;
}

const float* CLumo::voiceOutput(int v) const {
  // COutputAmp: port 2 of voice v, remembered at init.
  (void)v;
  return nullptr;
}

float CLumo::pannerPosition(int v, int sample) const { return panner_.positions(v)[sample]; }

bool CLumo::takeExternalInputOverload() {
  // CSourceMixer: its external-input overload flag, cleared by this call.
  return false;
}
