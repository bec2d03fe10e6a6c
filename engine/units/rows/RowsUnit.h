#pragma once
// The modulation matrix's eight rows as an engine unit: each row a source
// and a destination (the source it scales); rendered only while a route
// reads a row.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/rows/ModulationRows.h"

namespace lumo::engine {

class RowsUnit final : public EngineUnit {
 public:
  CModulationRows rows;
  RowMessage message;  // the record every message to the rows goes through

  int prepare(const UnitSetup& setup) override;
  void release() override { rows.freeBuffers(); }
  void setSampleRate(float sampleRate) override { rows.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override { sendVoiceState(voice, VOICE_IDLE); }
  void setVoiceCount(int count) override;
  void updateVoice(int voice, const VoiceSettings& settings) override { sendVoiceState(voice, settings.state); }
  void render(const UnitBlock&) override { rows.render(); }
  // Unused, the rows' own render zeroes each row's outputs once.
  void silenceOutputs() override { rows.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

 private:
  void sendVoiceState(int voice, int32_t state);
};

}  // namespace lumo::engine
