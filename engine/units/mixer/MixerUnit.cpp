/*
 * Drives CSourceMixer through the kept MixerMessage. Each setter writes only the fields it needs
 * and sends one id, so fields it does not write keep the values of earlier calls. prepare zeroes
 * every level and builds the two channel groups. updateVoice resends the modulation-mix balance
 * only when its bits changed, and any outside level change drops that per-voice cache.
 */
#include "engine/units/mixer/MixerUnit.h"

#include <algorithm>
#include <cstring>

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

int MixerUnit::prepare(const UnitSetup& setup) {
  balanceKnown_ = 0;
  message = setup.record<MixerMessage>();
  unit.lendClipperHistories();  // given only while a channel clips
  // Passing kMsgVoiceCount makes init take block, history and voice count from the record.
  if (unit.init(message, CSourceMixer::kMsgVoiceCount, static_cast<int>(setup.sampleRate)) != 0) return 1;
  // Every level 0; channels 1-4 continue the main mix begun by channel 0,
  // channel 6 the modulation mix begun by channel 5.
  for (int v = 0; v < kMaxVoices; ++v) {
    for (int c = 0; c < 7; ++c) {
      message.voice = v;
      message.channel = c;
      message.level = 0.0f;
      unit.setParam(message, CSourceMixer::kMsgLevel);
      // A continues value of 0 makes channel 0 and the modulation channel start their groups; the
      // other channels add into the group before them.
      message.continues = (c == 0 || c == CSourceMixer::kModulationMixChannel) ? 0 : 1;
      unit.setParam(message, CSourceMixer::kMsgContinues);
    }
  }
  return 0;
}

void MixerUnit::setFreeRunning(bool freeRunning) {
  unit.setParam(message, freeRunning ? CSourceMixer::kMsgFreeRunningOn : CSourceMixer::kMsgFreeRunningOff);
}

void MixerUnit::updateVoice(int voice, const VoiceSettings& settings) {
  sendChangedVoiceState(voice, settings.state);
  uint32_t balance = 0;
  // Compares bit patterns rather than values, so -0.0 and 0.0 count as different and a NaN equals
  // an identical NaN.
  std::memcpy(&balance, &settings.mixBalance, sizeof balance);
  // A voice outside 0..kMaxVoices-1 is never known, so its balance is sent every time; the mixer
  // clamps the voice.
  const bool known = voice >= 0 && voice < kMaxVoices && (balanceKnown_ >> voice & 1) != 0;
  if (known && sentBalance_[voice] == balance) return;
  // The modulation mix balances VCO3 (its first channel) against noise.
  message.voice = voice;
  message.channel = CSourceMixer::kModulationMixChannel;
  // A balance of 0.25 gives VCO3 a level of 0.75 and noise a level of 0.25.
  message.level = 1.0f - settings.mixBalance;
  unit.setParam(message, CSourceMixer::kMsgLevel);
  message.channel = CSourceMixer::kModulationMixChannel + 1;
  message.level = settings.mixBalance;
  unit.setParam(message, CSourceMixer::kMsgLevel);
  if (voice >= 0 && voice < kMaxVoices) {
    sentBalance_[voice] = balance;
    balanceKnown_ |= uint32_t{1} << voice;
  }
}

void MixerUnit::setLevel(int voice, int channel, float level) {
  // Clearing the cache makes the next updateVoice resend every voice's balance.
  balanceKnown_ = 0;  // the level may be one of a modulation mix
  message.voice = voice;
  message.channel = channel;
  message.level = level;
  unit.setParam(message, CSourceMixer::kMsgLevel);
}

void MixerUnit::setLevelForVoices(int voices, int channel, float level) {
  if (voices <= 0) return;
  balanceKnown_ = 0;
  // A voices value above kMaxVoices still gives kMaxVoices - 1.
  message.voice = std::min(voices, kMaxVoices) - 1;  // the record as the last voice's message left it
  message.channel = channel;
  message.level = level;
  unit.setLevelForVoices(message, voices);
}

void MixerUnit::setSoftClip(int channel, int32_t on) {
  message.channel = channel;
  message.softClip = on;
  unit.setParam(message, CSourceMixer::kMsgSoftClip);
}

SignalPort* MixerUnit::source(int source, int voice, bool take) {
  // Any source other than SRC_MIXER selects the modulation mix.
  const int channel = source == SRC_MIXER ? CSourceMixer::kMainMixChannel : CSourceMixer::kModulationMixChannel;
  if (take) return unit.getOutputPort(channel, voice);
  // Release takes no voice, because users are counted per channel.
  unit.releaseOutputPort(channel);
  return nullptr;
}

int MixerUnit::input(int destination, SignalPort* port, int voice, int source, bool wire) {
  // Audio inputs of channels 0..6, then the AM inputs of channels 0..4.
  if (destination >= DST_MIXER_FIRST && destination <= DST_MIXER_LAST) {
    const int channel = destination - DST_MIXER_FIRST;
    if (wire)
      unit.connectInput(channel, port, voice);
    else
      unit.disconnectInput(channel, voice);
    return 0;
  }
  if (destination >= DST_MIXER_AM_FIRST && destination <= DST_MIXER_AM_LAST) {
    const int channel = destination - DST_MIXER_AM_FIRST;
    if (wire) return unit.connectAmInput(channel, port, voice, source);
    unit.disconnectAmInput(channel, voice, source);
    return 0;
  }
  if (destination == DST_VCO12_AM) {
    // The AM inputs of the VCO1 and VCO2 channels together.
    if (!wire) {
      unit.disconnectAmInput(0, voice, source);
      unit.disconnectAmInput(1, voice, source);
      return 0;
    }
    const int first = unit.connectAmInput(0, port, voice, source);
    const int second = unit.connectAmInput(1, port, voice, source);
    // Reports a refusal only when both channels refuse; if one accepts, the route counts as wired.
    return first != 0 && second != 0 ? 1 : 0;
  }
  // Unknown destinations are refused.
  return 1;
}

}  // namespace lumo::engine
