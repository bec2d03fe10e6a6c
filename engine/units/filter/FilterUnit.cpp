#include "engine/units/filter/FilterUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int FilterUnit::prepare(const UnitSetup& setup) {
  message = setup.record<FilterMessage>();
  message.semitoneTable = setup.semitoneTable;
  message.semitoneCount = setup.semitoneCount;
  return filter.init(message, static_cast<int>(setup.sampleRate)) != 0 ? 1 : 0;
}

void FilterUnit::idleVoice(int voice, const VoiceSettings&) {
  message.voice = voice;
  message.voiceState = VOICE_IDLE;
  filter.setParam(message, CLadderFilter::kMsgVoiceState);
}

void FilterUnit::setVoiceCount(int count) {
  message.voiceCount = count;
  filter.setParam(message, CLadderFilter::kMsgVoiceCount);
}

void FilterUnit::setFreeRunning(bool freeRunning) {
  filter.setParam(message, freeRunning ? CLadderFilter::kMsgFreeRunningOn : CLadderFilter::kMsgFreeRunningOff);
}

void FilterUnit::updateVoice(int voice, const VoiceSettings& settings) {
  message.voice = voice;
  message.cutoff = settings.filterCutoff;
  message.emphasis = settings.emphasis;
  filter.setParam(message, CLadderFilter::kMsgCutoffEmphasis);
  message.voiceState = settings.state;
  filter.setParam(message, CLadderFilter::kMsgVoiceState);
}

SignalPort* FilterUnit::source(int, int voice, bool take) {
  if (take) return filter.getOutputPort(voice);
  filter.releaseOutputPort();
  return nullptr;
}

int FilterUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  static constexpr int kKinds[DST_FILTER_AUDIO - DST_FILTER_MODMIX + 1] = {
      CLadderFilter::kInputModulationMix, CLadderFilter::kInputContour, CLadderFilter::kInputCutoff,
      CLadderFilter::kInputEmphasis, CLadderFilter::kInputAudio};
  if (destination < DST_FILTER_MODMIX || destination > DST_FILTER_AUDIO) return 1;
  const int kind = kKinds[destination - DST_FILTER_MODMIX];
  if (!wire) {
    filter.disconnectInput(kind, voice, source);
    return 0;
  }
  if (kind == CLadderFilter::kInputAudio) return filter.connectAudioInput(port, voice);
  return filter.connectInput(kind, port, voice, source);
}

}  // namespace lumo::engine
