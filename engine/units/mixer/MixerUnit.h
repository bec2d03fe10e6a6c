#pragma once
// The source mixer as an engine unit: the main mix (channels 0-4: VCO1,
// VCO2, VCO3, noise, the external input) and the modulation mix (channels 5
// and 6: VCO3 against noise, balanced per voice) as sources, the channels'
// audio and AM inputs as destinations.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/mixer/SourceMixer.h"

namespace lumo::engine {

class MixerUnit final
    : public RecordUnit<CSourceMixer, MixerMessage, CSourceMixer::kMsgVoiceState, CSourceMixer::kMsgVoiceCount> {
 public:
  int prepare(const UnitSetup& setup) override;
  void setFreeRunning(bool freeRunning) override;
  void updateVoice(int voice, const VoiceSettings& settings) override;
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  void startNewSound() override { unit.startNewSound(); }
  void settleVoices(uint32_t voices) override { unit.settleVoices(voices); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  // A channel's level for a voice (the mixer clamps voice and channel).
  void setLevel(int voice, int channel, float level);
  // The same for voices 0 to voices - 1, at once.
  void setLevelForVoices(int voices, int channel, float level);
  void setSoftClip(int channel, int32_t on);

 private:
  // The balance last sent for each voice's modulation mix (its bits), while
  // the mixer is known to hold the levels it set (bit v of balanceKnown_):
  // sent again, it would change nothing.
  uint32_t sentBalance_[kMaxVoices] = {};
  uint32_t balanceKnown_ = 0;
};

}  // namespace lumo::engine
