// Per-unit routing glue: how each unit kind provides its output ports as
// modulation sources and accepts ports into its inputs. `take` false releases
// a source; `wire` false unwires an input. A unit absent from the engine
// offers no port and refuses every input.

#include "engine/core/CLumo.h"

using namespace lumo::engine;

// ---- Sources ----

SignalPort* CLumo::oscillatorSource(int source, int voice, bool take) {
  using namespace lumo::engine::osc;
  COscillatorBank& bank = oscillators_[source == SRC_VCO3 ? 2 : source == SRC_VCO2 ? 1 : 0];
  const int kind = source == SRC_VCO1_SYNC ? kSyncPort : kAudioPort;
  if (take) return bank.getOutputPort(kind, voice);
  bank.releaseOutputPort(kind, voice);
  return nullptr;
}

SignalPort* CLumo::noiseSource(int /*source*/, int voice, bool take) {
  if (take) return noise_.getOutputPort(voice);
  noise_.releaseOutputPort(voice);
  return nullptr;
}

SignalPort* CLumo::mixerSource(int source, int voice, bool take) {
  const int channel = source == SRC_MIXER ? CSourceMixer::kMainMixChannel : CSourceMixer::kModulationMixChannel;
  if (take) return mixer_.getOutputPort(channel, voice);
  mixer_.releaseOutputPort(channel);
  return nullptr;
}

SignalPort* CLumo::filterSource(int /*source*/, int voice, bool take) {
  if (take) return filter_.getOutputPort(voice);
  filter_.releaseOutputPort();
  return nullptr;
}

SignalPort* CLumo::amplifierSource(int source, int voice, bool take) {
  const int kind = source == SRC_AMP_OUT ? COutputAmp::kOutputVoice : COutputAmp::kOutputLowPass;
  if (take) return amplifier_.getOutputPort(kind, voice);
  amplifier_.releaseOutputPort(kind, voice);
  return nullptr;
}

SignalPort* CLumo::envelopeSource(int source, int voice, bool take) {
  CEnvelopeGenerator& envelope = envelopes_[source == SRC_FILTER_ENVELOPE ? 0 : 1];
  if (take) return envelope.getOutputPort(voice);
  envelope.releaseOutputPort();
  return nullptr;
}

SignalPort* CLumo::lfoSource(int source, int voice, bool take) {
  // CLfo: getOutputPort / releaseOutputPort.
  (void)source, (void)voice, (void)take;
  return nullptr;
}

SignalPort* CLumo::rowSource(int source, int voice, bool take) {
  // CModulationRows: row source - 19; getOutputPort (row, voice) / releaseOutputPort (row).
  (void)source, (void)voice, (void)take;
  return nullptr;
}

SignalPort* CLumo::trackSource(int source, int voice, bool take) {
  // CMotionRecorderTrack: track source - 32; output port of the voice, counted as a use.
  (void)source, (void)voice, (void)take;
  return nullptr;
}

// ---- Inputs ----

int CLumo::oscillatorInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // COscillatorBank connectInput / disconnectInput (kind, port, voice, source):
  // VCO1 0 kind 9, 1 kind 10, 2 kind 11, 3 kind 12; VCO2 4 kind 9, 5 kind 10, 6 kind 12,
  // 7 kind 11, 8 kind 7; VCO3 9 kind 9, 10 kind 10, 11 kind 12, 12 kind 11, 13 kind 7;
  // 57 FM and 58 PWM of VCO1 and VCO2, 59 FM and 60 PWM of all three.
  using namespace lumo::engine::osc;
  struct Input {
    int bank, kind;
  };
  static constexpr Input kInputs[14] = {{0, kModMixInput}, {0, kBendInput}, {0, kFmInput}, {0, kPwmInput},
                                        {1, kModMixInput}, {1, kBendInput}, {1, kPwmInput}, {1, kFmInput},
                                        {1, kSyncInput},   {2, kModMixInput}, {2, kBendInput}, {2, kPwmInput},
                                        {2, kFmInput},     {2, kSyncInput}};
  const auto apply = [&](int bank, int kind) {
    if (wire) return oscillators_[bank].connectInput(kind, port, voice, source);
    oscillators_[bank].disconnectInput(kind, voice, source);
    return 0;
  };
  if (destination >= DST_VCO1_MODMIX && destination <= DST_VCO3_SYNC) {
    const Input& input = kInputs[destination - DST_VCO1_MODMIX];
    return apply(input.bank, input.kind);
  }
  if (destination >= DST_VCO12_FM && destination <= DST_VCO123_PWM) {
    // One source into the FM or PWM inputs of two or three banks, a slot in each.
    const int kind = (destination == DST_VCO12_FM || destination == DST_VCO123_FM) ? kFmInput : kPwmInput;
    const int banks = destination <= DST_VCO12_PWM ? 2 : 3;
    int refused = 0;
    for (int b = 0; b < banks; ++b) refused += apply(b, kind);
    return refused == banks ? 1 : 0;
  }
  return 1;
}

int CLumo::filterInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // Destinations 14..18: modulation mix, contour, cutoff, emphasis, audio.
  static constexpr int kKinds[5] = {CLadderFilter::kInputModulationMix, CLadderFilter::kInputContour,
                                    CLadderFilter::kInputCutoff, CLadderFilter::kInputEmphasis,
                                    CLadderFilter::kInputAudio};
  const int offset = destination - DST_FILTER_MODMIX;
  if (offset < 0 || offset >= 5) return 1;
  const int kind = kKinds[offset];
  if (!wire) {
    filter_.disconnectInput(kind, voice, source);
    return 0;
  }
  if (kind == CLadderFilter::kInputAudio) return filter_.connectAudioInput(port, voice);
  return filter_.connectInput(kind, port, voice, source);
}

int CLumo::mixerInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // 19..25: audio inputs of channels 0..6; 26..30: AM of channels 0..4; 61: AM of channels 0 and 1.
  if (destination >= DST_MIXER_FIRST && destination < DST_MIXER_FIRST + 7) {
    const int channel = destination - DST_MIXER_FIRST;
    if (wire)
      mixer_.connectInput(channel, port, voice);
    else
      mixer_.disconnectInput(channel, voice);
    return 0;
  }
  if (destination >= DST_MIXER_AM_FIRST && destination < DST_MIXER_AM_FIRST + 5) {
    const int channel = destination - DST_MIXER_AM_FIRST;
    if (wire) return mixer_.connectAmInput(channel, port, voice, source);
    mixer_.disconnectAmInput(channel, voice, source);
    return 0;
  }
  if (destination == DST_VCO12_AM) {
    if (!wire) {
      mixer_.disconnectAmInput(0, voice, source);
      mixer_.disconnectAmInput(1, voice, source);
      return 0;
    }
    const int first = mixer_.connectAmInput(0, port, voice, source);
    const int second = mixer_.connectAmInput(1, port, voice, source);
    return first != 0 && second != 0 ? 1 : 0;
  }
  return 1;
}

int CLumo::amplifierInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (destination == DST_AMP_AUDIO) {
    if (wire)
      amplifier_.connectAudioInput(COutputAmp::kInputAudio, port, voice);
    else
      amplifier_.disconnectAudioInput(COutputAmp::kInputAudio, voice);
    return 0;
  }
  const int kind = destination == DST_AMP_ENVELOPE ? COutputAmp::kInputEnvelope : COutputAmp::kInputModulation;
  if (wire) return amplifier_.connectInput(kind, port, voice, source);
  amplifier_.disconnectInput(kind, voice, source);
  return 0;
}

int CLumo::lfoInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // CLfo: 34 kind 80, 35 kind 81.
  (void)destination, (void)port, (void)voice, (void)source, (void)wire;
  return 1;
}

int CLumo::envelopeInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // 36 / 37: gates of generator 0 / 1. 38..45: generator (destination - 38) % 2, inputs
  // sustain, attack, decay and level in pairs.
  if (destination == DST_FILTER_ENV_GATE || destination == DST_AMP_ENV_GATE) {
    CEnvelopeGenerator& envelope = envelopes_[destination == DST_FILTER_ENV_GATE ? 0 : 1];
    if (wire)
      envelope.connectGate(CEnvelopeGenerator::kInputGate, port, voice);
    else
      envelope.disconnectGate(CEnvelopeGenerator::kInputGate, voice);
    return 0;
  }
  static constexpr int kKinds[4] = {CEnvelopeGenerator::kInputSustain, CEnvelopeGenerator::kInputAttack,
                                    CEnvelopeGenerator::kInputDecay, CEnvelopeGenerator::kInputLevel};
  const int offset = destination - DST_ENV_FIRST;
  if (offset < 0 || offset >= 8) return 1;
  CEnvelopeGenerator& envelope = envelopes_[offset % 2];
  const int kind = kKinds[offset / 2];
  if (wire) return envelope.connectInput(kind, port, voice, source);
  envelope.disconnectInput(kind, voice, source);
  return 0;
}

int CLumo::rowInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // CModulationRows: connectSource / disconnectSource (row destination - 46, voice).
  (void)destination, (void)port, (void)voice, (void)source, (void)wire;
  return 1;
}

int CLumo::pannerInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (wire) return panner_.connectInput(destination, port, voice, source);
  panner_.disconnectInput(destination, voice, source);
  return 0;
}

int CLumo::trackInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // CMotionRecorderTrack: gate input of track destination - 63; unwiring leaves the track as it is.
  (void)destination, (void)port, (void)voice, (void)source, (void)wire;
  return 1;
}

int CLumo::formantInput(int destination, SignalPort* port, int voice, int source, bool wire) {
  // CFormantFilter: 67 cursor X, 68 cursor Y.
  (void)destination, (void)port, (void)voice, (void)source, (void)wire;
  return 1;
}
