#include "engine/units/amplifier/AmplifierUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int AmplifierUnit::prepare(const UnitSetup& setup) {
  message = setup.record<AmpMessage>();
  amplifier.lendClipperHistories();  // given only while soft clip is on
  if (amplifier.init(message, COutputAmp::kMsgSetup, static_cast<int>(setup.sampleRate)) != 0) return 1;
  // The voice output of every voice feeds the stereo sum: one use each, taken once.
  for (int v = 0; v < kMaxVoices; ++v) amplifier.getOutputPort(COutputAmp::kOutputVoice, v);
  return 0;
}

void AmplifierUnit::sendVoiceState(int voice, int32_t state) {
  message.voice = voice;
  message.voiceState = state;
  amplifier.setParam(message, COutputAmp::kMsgVoiceState);
}

void AmplifierUnit::setVoiceCount(int count) {
  message.voiceCount = count;
  amplifier.setParam(message, COutputAmp::kMsgSetup);
}

SignalPort* AmplifierUnit::source(int source, int voice, bool take) {
  const int kind = source == SRC_AMP_OUT ? COutputAmp::kOutputVoice : COutputAmp::kOutputLowPass;
  if (take) return amplifier.getOutputPort(kind, voice);
  amplifier.releaseOutputPort(kind, voice);
  return nullptr;
}

int AmplifierUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  if (destination == DST_AMP_AUDIO) {
    if (wire)
      amplifier.connectAudioInput(COutputAmp::kInputAudio, port, voice);
    else
      amplifier.disconnectAudioInput(COutputAmp::kInputAudio, voice);
    return 0;
  }
  const int kind = destination == DST_AMP_ENVELOPE ? COutputAmp::kInputEnvelope : COutputAmp::kInputModulation;
  if (wire) return amplifier.connectInput(kind, port, voice, source);
  amplifier.disconnectInput(kind, voice, source);
  return 0;
}

}  // namespace lumo::engine
