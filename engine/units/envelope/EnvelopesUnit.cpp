/*
 * Forwards the envelopes unit's engine calls to two envelope generators: index 0 is the filter
 * envelope and index 1 the amplifier envelope. One EnvelopeMessage member serves as the record for
 * every call. Each method writes only the fields its message reads, and the other fields keep
 * whatever earlier calls left there. prepare must run before rendering.
 */
#include "engine/units/envelope/EnvelopesUnit.h"

#include <algorithm>

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int EnvelopesUnit::prepare(const UnitSetup& setup) {
  message = setup.record<EnvelopeMessage>();
  // Both generators start from the same record and differ only in envelopeNumber (1, then 2). A
  // failed init returns 1 at once, so when generator 1 fails, generator 2 is never set up.
  for (int n = 0; n < 2; ++n) {
    message.envelopeNumber = n + 1;
    if (generators[n].init(message, CEnvelopeGenerator::kMsgVoiceCount, static_cast<int>(setup.sampleRate)) != 0)
      return 1;
    // Counters given to watchGateWrites before prepare reach the generators here.
    generators[n].watchGateWrites(gateWrites_);
  }
  return 0;
}

void EnvelopesUnit::watchGateWrites(const uint32_t* counters) {
  gateWrites_ = counters;
  for (CEnvelopeGenerator& envelope : generators) envelope.watchGateWrites(counters);
}

void EnvelopesUnit::release() {
  for (CEnvelopeGenerator& envelope : generators) envelope.freeBuffers();
}

void EnvelopesUnit::setSampleRate(float sampleRate) {
  for (CEnvelopeGenerator& envelope : generators) envelope.setSampleRate(sampleRate);
}

void EnvelopesUnit::setVoiceCount(int count) {
  message.voiceCount = count;
  for (CEnvelopeGenerator& envelope : generators) envelope.setParam(message, CEnvelopeGenerator::kMsgVoiceCount);
}

void EnvelopesUnit::resetVoice(int voice) {
  message.voice = voice;
  for (CEnvelopeGenerator& envelope : generators) envelope.setParam(message, CEnvelopeGenerator::kMsgVoiceReset);
}

void EnvelopesUnit::setSustainPedal(int32_t down) {
  for (CEnvelopeGenerator& envelope : generators) envelope.setSustainPedal(down);
}

void EnvelopesUnit::fillSettings(int voice, const float (&values)[6]) {
  message.voice = voice;
  message.attack = values[0];
  message.decay = values[1];
  message.release = values[2];
  message.unusedValue1 = values[3];
  message.unusedValue2 = values[4];
  message.sustain = values[5];
}

void EnvelopesUnit::setSettings(int envelope, int voice, const float (&values)[6]) {
  fillSettings(voice, values);
  // An out-of-range index is clamped: -3 selects the filter envelope and 5 selects the amplifier
  // envelope.
  generators[std::clamp(envelope, 0, 1)].setParam(message, CEnvelopeGenerator::kMsgSettings);
}

void EnvelopesUnit::setSettingsForVoices(int envelope, int voices, const float (&values)[6]) {
  if (voices <= 0) return;
  fillSettings(std::min(voices, kMaxVoices) - 1, values);  // the record as the last voice's message left it
  generators[std::clamp(envelope, 0, 1)].setSettingsForVoices(message, voices);
}

void EnvelopesUnit::render(const UnitBlock&) {
  // The mode is pushed every block before rendering, so a change of releaseSwitch_ takes effect on
  // this render.
  for (CEnvelopeGenerator& envelope : generators) envelope.setReleaseMode(releaseSwitch_ ? 1 : 0);
  for (CEnvelopeGenerator& envelope : generators) envelope.render();
}

void EnvelopesUnit::startNewSound() {
  for (CEnvelopeGenerator& envelope : generators) envelope.takeReleaseMode(releaseSwitch_ ? 1 : 0);
}

void EnvelopesUnit::clear() {
  // Resets all kMaxVoices voices in both generators, not only the voiceCount in use.
  for (int v = 0; v < kMaxVoices; ++v) resetVoice(v);
}

SignalPort* EnvelopesUnit::source(int source, int voice, bool take) {
  // Any source other than SRC_FILTER_ENVELOPE selects the amplifier envelope. With take false, the
  // call drops one counted user whatever the voice.
  CEnvelopeGenerator& envelope = generators[source == SRC_FILTER_ENVELOPE ? 0 : 1];
  if (take) return envelope.getOutputPort(voice);
  envelope.releaseOutputPort();
  return nullptr;
}

int EnvelopesUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  // The two gates, then sustain, attack, decay and level in pairs: even ids
  // the filter envelope, odd ids the amplifier envelope.
  if (destination == DST_FILTER_ENV_GATE || destination == DST_AMP_ENV_GATE) {
    CEnvelopeGenerator& envelope = generators[destination == DST_FILTER_ENV_GATE ? 0 : 1];
    if (wire)
      envelope.connectGate(CEnvelopeGenerator::kInputGate, port, voice);
    else
      envelope.disconnectGate(CEnvelopeGenerator::kInputGate, voice);
    // Gate wiring always reports success.
    return 0;
  }
  static constexpr int kKinds[4] = {CEnvelopeGenerator::kInputSustain, CEnvelopeGenerator::kInputAttack,
                                    CEnvelopeGenerator::kInputDecay, CEnvelopeGenerator::kInputLevel};
  // For example, offset 5 goes to generators[1] with kKinds[2], the amplifier envelope's decay
  // input. An offset of 8 or more, or below 0, returns 1.
  const int offset = destination - DST_ENV_FIRST;
  if (offset < 0 || offset >= 8) return 1;
  CEnvelopeGenerator& envelope = generators[offset % 2];
  const int kind = kKinds[offset / 2];
  if (wire) return envelope.connectInput(kind, port, voice, source);
  envelope.disconnectInput(kind, voice, source);
  return 0;
}

}  // namespace lumo::engine
