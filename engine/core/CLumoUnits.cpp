// Life-cycle glue between the engine and its units: where each unit is
// initialised, told the sample rate, fed its per-voice settings, rendered and
// released. A unit joins by adding its lines at the places named for it.

#include <algorithm>
#include <cmath>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"

using namespace lumo::engine;

int CLumo::initUnits() {
  oscillatorMessage_ = OscillatorMessage{};
  oscillatorMessage_.voiceCount = kMaxVoices;
  oscillatorMessage_.sineTable = sineTable_.get();
  oscillatorMessage_.sineCount = kSineTableSize;
  oscillatorMessage_.semitoneTable = semitoneTableA_.get();
  oscillatorMessage_.semitoneCount = kSemitoneTableASize;
  for (int n = 0; n < 3; ++n) {
    oscillatorMessage_.vco3Mode = n == 2 ? 1 : 0;
    if (oscillators_[n].init(oscillatorMessage_, 44100, n + 1) != 0) return 1;
  }
  oscillatorMessage_.vco3Mode = 0;

  noiseMessage_ = NoiseMessage{};
  noiseMessage_.voiceCount = kMaxVoices;
  noiseMessage_.blockLength = blockLength_;
  noiseMessage_.historyLength = historyLength_;
  noiseMessage_.colour = noiseColour_;
  if (noise_.init(noiseMessage_, CNoiseGenerator::kMsgSetup, 44100) != 0) return 1;
  noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgColour);

  filterMessage_ = FilterMessage{};
  filterMessage_.voiceCount = kMaxVoices;
  filterMessage_.blockLength = blockLength_;
  filterMessage_.historyLength = historyLength_;
  filterMessage_.semitoneTable = semitoneTableA_.get();
  filterMessage_.semitoneCount = kSemitoneTableASize;
  if (filter_.init(filterMessage_, 44100) != 0) return 1;
  envelopeMessage_ = EnvelopeMessage{};
  envelopeMessage_.voiceCount = kMaxVoices;
  envelopeMessage_.blockLength = blockLength_;
  envelopeMessage_.historyLength = historyLength_;
  for (int e = 0; e < 2; ++e) {
    envelopeMessage_.envelopeNumber = e + 1;
    if (envelopes_[e].init(envelopeMessage_, CEnvelopeGenerator::kMsgVoiceCount, 44100) != 0) return 1;
  }
  mixerMessage_ = MixerMessage{};
  mixerMessage_.voiceCount = kMaxVoices;
  mixerMessage_.blockLength = blockLength_;
  mixerMessage_.historyLength = historyLength_;
  if (mixer_.init(mixerMessage_, CSourceMixer::kMsgVoiceCount, 44100) != 0) return 1;
  // Mixer defaults: every level 0; channels 1-4 continue the main mix begun by
  // channel 0, channel 6 the modulation mix begun by channel 5.
  for (int v = 0; v < kMaxVoices; ++v) {
    for (int c = 0; c < 7; ++c) {
      mixerMessage_.voice = v;
      mixerMessage_.channel = c;
      mixerMessage_.level = 0.0f;
      mixer_.setParam(mixerMessage_, CSourceMixer::kMsgLevel);
      mixerMessage_.continues = (c == 0 || c == 5) ? 0 : 1;
      mixer_.setParam(mixerMessage_, CSourceMixer::kMsgContinues);
    }
  }
  ampMessage_ = AmpMessage{};
  ampMessage_.voiceCount = kMaxVoices;
  ampMessage_.blockLength = blockLength_;
  ampMessage_.historyLength = historyLength_;
  if (amplifier_.init(ampMessage_, COutputAmp::kMsgSetup, 44100) != 0) return 1;
  // Port 2 of every voice feeds the stereo sum: one use each, taken once.
  for (int v = 0; v < kMaxVoices; ++v) amplifier_.getOutputPort(COutputAmp::kOutputVoice, v);
  // CLfo (with the sine table): init.
  // CChorus (on flag cleared, dry gain 1), CStereoDelay (on flag cleared), CModulationRows: init.
  return 0;
}

void CLumo::setUnitsSampleRate(float fs) {
  for (int v = 0; v < kMaxVoices; ++v) {
    // Envelope generators: message 53 (voice reset). Output amplifier 101, filter 4,
    // oscillator banks 3 (idle, 261.62 Hz, the voice's VCO1 pulse width, sync and LF 0),
    // mixer 118, rows 2: each with the voice and the idle state.
    resetEnvelopes(v);
    oscillatorMessage_.voice = v;
    oscillatorMessage_.voiceState = VOICE_IDLE;
    oscillatorMessage_.frequency = kFixedFrequency;
    oscillatorMessage_.pulseWidth = voices_[v].pulseWidth[0];
    oscillatorMessage_.syncMode = 0;
    oscillatorMessage_.lowFrequency = 0;
    for (COscillatorBank& bank : oscillators_) bank.setParam(oscillatorMessage_, lumo::engine::osc::kMsgVoice);
    mixerMessage_.voice = v;
    mixerMessage_.voiceState = VOICE_IDLE;
    mixer_.setParam(mixerMessage_, CSourceMixer::kMsgVoiceState);
    ampMessage_.voice = v;
    ampMessage_.voiceState = VOICE_IDLE;
    amplifier_.setParam(ampMessage_, COutputAmp::kMsgVoiceState);
    filterMessage_.voice = v;
    filterMessage_.voiceState = VOICE_IDLE;
    filter_.setParam(filterMessage_, CLadderFilter::kMsgVoiceState);
    noiseMessage_.voice = v;
    noiseMessage_.voiceState = VOICE_IDLE;
    noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgVoiceState);
  }
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.render();
  for (COscillatorBank& bank : oscillators_) bank.render();
  // One render without output of the envelopes, VCO1-3, noise, filter, mixer, rows,
  // amplifier and LFO, so every voice settles idle.
  noise_.render();
  mixer_.render();
  filter_.render();
  amplifier_.render();
  // setSampleRate of the filter, formant filter, tracks, VCO1-3, noise, envelopes,
  // amplifier, LFO, mixer, rows, delay and chorus.
  filter_.setSampleRate(fs);
  for (COscillatorBank& bank : oscillators_) bank.setSampleRate(fs);
  noise_.setSampleRate(fs);
  amplifier_.setSampleRate(fs);
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.setSampleRate(fs);
  mixer_.setSampleRate(fs);
}

void CLumo::freeUnitBuffers() {
  // Filter, oscillator banks, envelopes, amplifier, LFO, mixer, rows, chorus, delay.
  filter_.freeBuffers();
  for (COscillatorBank& bank : oscillators_) bank.freeBuffers();
  noise_.freeBuffers();
  for (CEnvelopeGenerator& envelope : envelopes_) envelope.freeBuffers();
  mixer_.freeBuffers();
  amplifier_.freeBuffers();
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
  // 8.3 LFO message 4, output amplifier 101, rows 2: voice and state.
  mixerMessage_.voice = v;
  mixerMessage_.voiceState = voice.state;
  mixer_.setParam(mixerMessage_, CSourceMixer::kMsgVoiceState);
  ampMessage_.voice = v;
  ampMessage_.voiceState = voice.state;
  amplifier_.setParam(ampMessage_, COutputAmp::kMsgVoiceState);
  // 8.6 Oscillator banks, message 3: VCO1 free and full range, VCO2 with its
  //     sync flag, VCO3 with its sync and lowest-range flags.
  oscillatorMessage_.voice = v;
  oscillatorMessage_.voiceState = voice.state;
  const int32_t syncFlags[3] = {0, voice.vco2Sync, voice.vco3Sync};
  for (int n = 0; n < 3; ++n) {
    oscillatorMessage_.frequency = voice.oscFrequency[n];
    oscillatorMessage_.pulseWidth = voice.pulseWidth[n];
    oscillatorMessage_.syncMode = syncFlags[n];
    oscillatorMessage_.lowFrequency = n == 2 ? voice.vco3LowFrequency : 0;
    oscillators_[n].setParam(oscillatorMessage_, lumo::engine::osc::kMsgVoice);
  }
  // 8.8 Motion-recorder tracks: voice, state and curve.
  // 8.10 Filter message 3 (voice.filterCutoff, voice.emphasis) and 4 (state).
  filterMessage_.voice = v;
  filterMessage_.cutoff = voice.filterCutoff;
  filterMessage_.emphasis = voice.emphasis;
  filter_.setParam(filterMessage_, CLadderFilter::kMsgCutoffEmphasis);
  filterMessage_.voiceState = voice.state;
  filter_.setParam(filterMessage_, CLadderFilter::kMsgVoiceState);
  noiseMessage_.voice = v;
  noiseMessage_.voiceState = voice.state;
  noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgVoiceState);
  // 8.11 Modulation-mix balance: VCO3 (channel 5) against noise (channel 6).
  mixerMessage_.voice = v;
  mixerMessage_.channel = CSourceMixer::kModulationMixChannel;
  mixerMessage_.level = 1.0f - voice.mixBalance;
  mixer_.setParam(mixerMessage_, CSourceMixer::kMsgLevel);
  mixerMessage_.channel = CSourceMixer::kModulationMixChannel + 1;
  mixerMessage_.level = voice.mixBalance;
  mixer_.setParam(mixerMessage_, CSourceMixer::kMsgLevel);
}

void CLumo::renderUnits() {
  // Order: LFO, noise, VCO3, VCO1, VCO2, mixer, modulation rows, filter, output amplifier.
  noise_.render();
  oscillators_[2].render();
  oscillators_[0].render();
  oscillators_[1].render();
  mixer_.render();
  filter_.render();
  amplifier_.render();
}

void CLumo::renderEffects(float* left, float* right, int summedVoices) {
  // CFormantFilter (voice count and summedVoices), then CChorus when chorusOn_, then
  // CStereoDelay when delayOn_, each in place on left and right.
  (void)left;
  (void)right;
  (void)summedVoices;
}

const float* CLumo::voiceOutput(int v) const {
  const SignalPort* port = amplifier_.outputPort(COutputAmp::kOutputVoice, v);
  return port ? port->samples : nullptr;
}

const float* CLumo::pannerPositions(int v) const { return panner_.positions(v); }

bool CLumo::takeExternalInputOverload() { return mixer_.takeExternalInputOverload(); }
