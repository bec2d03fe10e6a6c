/*
 * Forwards the engine's unit calls to one CLadderFilter through a shared message record. Each
 * setter fills the record's fields for a voice and sends it with a message id. source hands out or
 * gives back the filter's output port, and input maps the filter destinations to the ladder's
 * input kinds. prepare must run first: it takes the record and the semitone table that the other
 * calls rely on.
 */
#include "engine/units/filter/FilterUnit.h"

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int FilterUnit::prepare(const UnitSetup& setup) {
  message = setup.record<FilterMessage>();
  message.semitoneTable = setup.semitoneTable;
  message.semitoneCount = setup.semitoneCount;
  // Any nonzero result of init (unusable dimensions, a rate of 0 or below, or a failed allocation)
  // becomes 1.
  return unit.init(message, static_cast<int>(setup.sampleRate)) != 0 ? 1 : 0;
}

void FilterUnit::setFreeRunning(bool freeRunning) {
  unit.setParam(message, freeRunning ? CLadderFilter::kMsgFreeRunningOn : CLadderFilter::kMsgFreeRunningOff);
}

void FilterUnit::updateVoice(int voice, const VoiceSettings& settings) {
  message.voice = voice;
  message.cutoff = settings.filterCutoff;
  message.emphasis = settings.emphasis;
  unit.setParam(message, CLadderFilter::kMsgCutoffEmphasis);
  sendChangedVoiceState(voice, settings.state);
}

void FilterUnit::setContourAmount(int voice, float amount) {
  message.voice = voice;
  message.contourAmount = amount;
  unit.setParam(message, CLadderFilter::kMsgContourAmount);
}

void FilterUnit::setWheelDepth(int voice, float depth) {
  message.voice = voice;
  message.wheelDepth = depth;
  unit.setParam(message, CLadderFilter::kMsgWheelDepth);
}

void FilterUnit::setDrift(float rate, float amount) {
  message.driftRate = rate;
  message.driftAmount = amount;
  unit.setParam(message, CLadderFilter::kMsgDrift);
}

SignalPort* FilterUnit::source(int, int voice, bool take) {
  if (take) return unit.getOutputPort(voice);
  // Giving a port back names no voice. It only lowers the filter's user count, and at 0 the filter
  // stops rendering.
  unit.releaseOutputPort();
  return nullptr;
}

int FilterUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  // The destinations are taken to run consecutively in this order, so destination -
  // DST_FILTER_MODMIX indexes the table.
  static constexpr int kKinds[DST_FILTER_AUDIO - DST_FILTER_MODMIX + 1] = {
      CLadderFilter::kInputModulationMix, CLadderFilter::kInputContour, CLadderFilter::kInputCutoff,
      CLadderFilter::kInputEmphasis, CLadderFilter::kInputAudio};
  if (destination < DST_FILTER_MODMIX || destination > DST_FILTER_AUDIO) return 1;
  const int kind = kKinds[destination - DST_FILTER_MODMIX];
  if (!wire) {
    // Cutoff and emphasis clear every slot holding this source id.
    unit.disconnectInput(kind, voice, source);
    return 0;
  }
  // connectInput refuses the audio kind, so audio takes its own call, which replaces the voice's
  // single audio port.
  if (kind == CLadderFilter::kInputAudio) return unit.connectAudioInput(port, voice);
  return unit.connectInput(kind, port, voice, source);
}

}  // namespace lumo::engine
