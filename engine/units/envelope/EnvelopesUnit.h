#pragma once
// The filter and amplifier envelopes as one engine unit: their sources (the
// two contours), their gates and their modulation inputs, the release switch
// they share.

#include <cstdint>

#include "engine/dsp/EngineUnit.h"
#include "engine/units/envelope/EnvelopeGenerator.h"

namespace lumo::engine {

class EnvelopesUnit final : public EngineUnit {
 public:
  CEnvelopeGenerator generators[2];  // 0 filter envelope, 1 amplifier envelope

  int prepare(const UnitSetup& setup) override;
  void release() override;
  void setSampleRate(float sampleRate) override;
  void idleVoice(int voice, const VoiceSettings&) override { resetVoice(voice); }
  void setVoiceCount(int count) override;
  void render(const UnitBlock&) override;
  void clear() override;
  // The release switch as the new sound left it is the generators' release
  // mode from here on: a switch change still waiting for the next block
  // would clear the hold of the new sound's settings.
  void startNewSound() override;
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  // The gate-write counters both envelopes watch (CEnvelopeGenerator::watchGateWrites).
  void watchGateWrites(const uint32_t* counters);
  // 1: a released key lets the contours release; 0: they hold (the pedal or
  // the release switch). Taken at every block.
  void setReleaseSwitch(int32_t on) { releaseSwitch_ = on; }
  // Both contours of the voice back at rest.
  void resetVoice(int voice);
  void setSustainPedal(int32_t down);
  // One envelope's (0 filter, 1 amplifier) settings for a voice, in this
  // order: attack and decay in ms, release (only its sign is read), two
  // values kept without sounding, sustain level.
  void setSettings(int envelope, int voice, const float (&values)[6]);
  // The same for voices 0 to voices - 1, at once.
  void setSettingsForVoices(int envelope, int voices, const float (&values)[6]);

 private:
  void fillSettings(int voice, const float (&values)[6]);

  EnvelopeMessage message;  // the record every message to them goes through
  int32_t releaseSwitch_ = 1;
  const uint32_t* gateWrites_ = nullptr;
};

}  // namespace lumo::engine
