// What engine messages hand on to the units: each case fills the unit's
// message record and calls its setParam. A unit's cases are filled in when
// the unit joins the engine; until then the engine keeps only its own state
// (CLumoMessages.cpp).

#include <algorithm>

#include "engine/core/CLumo.h"

using namespace lumo::engine;
namespace osc = lumo::engine::osc;

void CLumo::forwardToUnits(EngineMessage& m, int32_t type) {
  // Units allocate their per-voice state in init; nothing reaches them before.
  if (!ready_) return;
  switch (type) {
    // ---- Oscillator banks ----
    case MSG_PITCH_BEND:
      oscillatorMessage_.bendRange = m.pitchWheel;
      for (COscillatorBank& bank : oscillators_) bank.setParam(oscillatorMessage_, osc::kMsgBendRange);
      break;
    case MSG_VOICE_COUNT:
      // Voice count to the oscillator banks (11), filter (8), envelope generators (52),
      // mixer (116), output amplifier (100), modulation rows (5) and LFO (5).
      oscillatorMessage_.voiceCount = voiceCount_;
      for (COscillatorBank& bank : oscillators_) bank.setParam(oscillatorMessage_, osc::kMsgVoiceCount);
      mixerMessage_.voiceCount = voiceCount_;
      mixer_.setParam(mixerMessage_, CSourceMixer::kMsgVoiceCount);
      filterMessage_.voiceCount = voiceCount_;
      filter_.setParam(filterMessage_, CLadderFilter::kMsgVoiceCount);
      ampMessage_.voiceCount = voiceCount_;
      amplifier_.setParam(ampMessage_, COutputAmp::kMsgSetup);
      envelopeMessage_.voiceCount = voiceCount_;
      for (CEnvelopeGenerator& envelope : envelopes_) envelope.setParam(envelopeMessage_, CEnvelopeGenerator::kMsgVoiceCount);
      break;
    case MSG_KEYBOARD_MODE:
      // Free running: banks 16, mixer 129, filter 9, amplifier 112; otherwise 17, 130, 10, 113
      // (the amplifier has nothing to do with 112 / 113).
      for (COscillatorBank& bank : oscillators_)
        bank.setParam(oscillatorMessage_, freeRunning_ ? osc::kMsgFreeRunOn : osc::kMsgFreeRunOff);
      mixer_.setParam(mixerMessage_, freeRunning_ ? CSourceMixer::kMsgFreeRunningOn : CSourceMixer::kMsgFreeRunningOff);
      filter_.setParam(filterMessage_, freeRunning_ ? CLadderFilter::kMsgFreeRunningOn : CLadderFilter::kMsgFreeRunningOff);
      break;
    case MSG_VCO1_RANGE:
    case MSG_VCO2_RANGE:
    case MSG_VCO3_RANGE:
      oscillatorMessage_.singleOscillator = m.on;
      oscillators_[type - MSG_VCO1_RANGE].setParam(oscillatorMessage_, osc::kMsgSingleOscillator);
      break;
    case MSG_VCO1_WAVE:
    case MSG_VCO2_WAVE:
    case MSG_VCO3_WAVE:
    {
      // VCO3 has no triangle-saw; its mode flag (the inverted saw) comes with the message.
      const int n = type - MSG_VCO1_WAVE;
      oscillatorMessage_.voice = std::clamp(m.voice, 0, kMaxVoices - 1);
      for (int f = 0; f < 4; ++f) oscillatorMessage_.waveFlags[f] = m.waveFlags[f];
      if (n == 2) oscillatorMessage_.waveFlags[3] = 0;
      oscillatorMessage_.vco3Mode = n == 2 ? m.on : 0;
      oscillators_[n].setParam(oscillatorMessage_, osc::kMsgWaveforms);
      break;
    }
    case MSG_DRIFT:
      // Oscillator record: drift amount 10 x value, drift step 0.000002; message 6 to all
      // banks. Filter record: the same two values; filter message 11.
      oscillatorMessage_.driftStep = 0.000002f;
      oscillatorMessage_.driftAmount = driftAmount_;
      for (COscillatorBank& bank : oscillators_) bank.setParam(oscillatorMessage_, osc::kMsgDrift);
      filterMessage_.driftRate = 0.000002f;
      filterMessage_.driftAmount = driftAmount_;
      filter_.setParam(filterMessage_, CLadderFilter::kMsgDrift);
      break;

    // ---- Noise ----
    case MSG_NOISE_COLOUR:
      noiseMessage_.colour = m.code;
      noise_.setParam(noiseMessage_, CNoiseGenerator::kMsgColour);
      break;

    // ---- Filter ----
    case MSG_FILTER_AMOUNT:
      filterMessage_.voice = m.voice;  // the filter clamps it
      filterMessage_.contourAmount = m.amount;
      filter_.setParam(filterMessage_, CLadderFilter::kMsgContourAmount);
      break;

    // ---- Output amplifier ----
    case MSG_VOLUME:
      ampMessage_.voice = m.voice;
      ampMessage_.volume = m.level;
      amplifier_.setParam(ampMessage_, COutputAmp::kMsgVolume);
      break;
    case MSG_AMP_PARAM_A:
      ampMessage_.voice = m.voice;
      ampMessage_.paramA = m.amount;
      amplifier_.setParam(ampMessage_, COutputAmp::kMsgParamA);
      break;
    case MSG_AMP_PARAM_B:
      ampMessage_.voice = m.voice;
      ampMessage_.paramB = m.amount;
      ampMessage_.paramB2 = m.amount2;
      amplifier_.setParam(ampMessage_, COutputAmp::kMsgParamB);
      break;

    // ---- Mixer ----
    case MSG_MIXER_LEVEL:
      mixerMessage_.voice = m.voice;
      mixerMessage_.channel = m.index;
      mixerMessage_.level = m.level;
      mixer_.setParam(mixerMessage_, CSourceMixer::kMsgLevel);
      break;
    case MSG_SOFT_CLIP:
      mixerMessage_.channel = m.index;
      mixerMessage_.softClip = m.on;
      mixer_.setParam(mixerMessage_, CSourceMixer::kMsgSoftClip);
      ampMessage_.softClip = m.on;
      amplifier_.setParam(ampMessage_, COutputAmp::kMsgSoftClip);
      break;

    // ---- Envelope generators ----
    case MSG_SUSTAIN_PEDAL:
      for (CEnvelopeGenerator& envelope : envelopes_) envelope.setSustainPedal(sustain_);
      break;
    case MSG_ENVELOPE:
      envelopeMessage_.voice = m.voice;
      envelopeMessage_.attack = m.envelope[0];
      envelopeMessage_.decay = m.envelope[1];
      envelopeMessage_.release = m.envelope[2];
      envelopeMessage_.unusedValue1 = m.envelope[3];
      envelopeMessage_.unusedValue2 = m.envelope[4];
      envelopeMessage_.sustain = m.envelope[5];
      envelopes_[std::clamp(m.index, 0, 1)].setParam(envelopeMessage_, CEnvelopeGenerator::kMsgSettings);
      break;

    // ---- Modulation rows ----
    case MSG_MOD_AMOUNT:
      // Rows record: voice, row (m.index) and amount (m.level); rows message 1.
      break;

    // ---- LFO and effects ----
    case MSG_LFO:
      // LFO record: rate, shape, syncRatio, tempo, syncOn; LFO message 1.
      break;
    case MSG_CHORUS:
      // Chorus record: depth amount, rate, type shape, wet mix, dry 1 - mix, fixed 20.0,
      // 0.02, 0.25; message 25. Clear its buffers when chorusOn_ (still the previous
      // state) is on and m.on is 0; the caller then stores m.on.
      break;
    case MSG_DELAY:
      // Delay record: wet level m.amount; message 24. Clear its buffers when delayOn_
      // (still the previous state) is on and m.on is 0; the caller then stores m.on.
      break;
    case MSG_DELAY_RIGHT:
    case MSG_DELAY_LEFT:
      // Delay record: syncOn, tempo, syncRatio, timeMs, feedback m.level; message 23 (right) or 22 (left).
      break;
    default:
      break;
  }
}
