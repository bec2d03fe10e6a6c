/*
 * Connects this unit's engine calls to its COutputAmp. prepare loads the setup record into the
 * kept message, sets up the amplifier and takes each voice output once. Each setter writes its
 * voice and fields into that one message and hands it to setParam with the matching id. source
 * takes or releases an output port, and input wires or unwires a voice input.
 */
#include "engine/units/amplifier/AmplifierUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int AmplifierUnit::prepare(const UnitSetup& setup) {
  message = setup.record<AmpMessage>();
  unit.lendClipperHistories();  // given only while soft clip is on
  // Any nonzero result from init fails with 1, before any output is taken.
  if (unit.init(message, COutputAmp::kMsgSetup, static_cast<int>(setup.sampleRate)) != 0) return 1;
  // The voice output of every voice feeds the stereo sum: one use each, taken once.
  for (int v = 0; v < kMaxVoices; ++v) unit.getOutputPort(COutputAmp::kOutputVoice, v);
  return 0;
}

void AmplifierUnit::setVolume(int voice, float volume) {
  message.voice = voice;
  message.volume = volume;
  unit.setParam(message, COutputAmp::kMsgVolume);
}

void AmplifierUnit::setKeptParamA(int voice, float value) {
  message.voice = voice;
  message.paramA = value;
  unit.setParam(message, COutputAmp::kMsgParamA);
}

void AmplifierUnit::setKeptParamB(int voice, float value, float second) {
  message.voice = voice;
  message.paramB = value;
  message.paramB2 = second;
  unit.setParam(message, COutputAmp::kMsgParamB);
}

void AmplifierUnit::setSoftClip(int32_t on) {
  message.softClip = on;
  unit.setParam(message, COutputAmp::kMsgSoftClip);
}

SignalPort* AmplifierUnit::source(int source, int voice, bool take) {
  // Any source other than SRC_AMP_OUT gets the low-passed copy.
  const int kind = source == SRC_AMP_OUT ? COutputAmp::kOutputVoice : COutputAmp::kOutputLowPass;
  if (take) return unit.getOutputPort(kind, voice);
  // getOutputPort counts each take, so each take needs one release.
  unit.releaseOutputPort(kind, voice);
  return nullptr;
}

int AmplifierUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (destination == DST_AMP_AUDIO) {
    if (wire)
      unit.connectAudioInput(COutputAmp::kInputAudio, port, voice);
    else
      unit.disconnectAudioInput(COutputAmp::kInputAudio, voice);
    return 0;
  }
  // Any destination other than audio or envelope counts as modulation.
  const int kind = destination == DST_AMP_ENVELOPE ? COutputAmp::kInputEnvelope : COutputAmp::kInputModulation;
  // Returns 1 when the voice is out of range or every modulation slot is full.
  if (wire) return unit.connectInput(kind, port, voice, source);
  unit.disconnectInput(kind, voice, source);
  return 0;
}

}  // namespace lumo::engine
