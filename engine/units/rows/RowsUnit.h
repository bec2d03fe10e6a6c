#pragma once
// The modulation matrix's eight rows as an engine unit: each row a source
// and a destination (the source it scales); rendered only while a route
// reads a row.

#include "engine/dsp/RecordUnit.h"
#include "engine/units/rows/ModulationRows.h"

namespace lumo::engine {

class RowsUnit final
    : public RecordUnit<CModulationRows, RowMessage, CModulationRows::kMsgVoiceState, CModulationRows::kMsgVoiceCount> {
 public:
  int prepare(const UnitSetup& setup) override;
  void clear() override { unit.clear(); }
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  // Unused, the rows' own render zeroes each row's outputs once.
  void silenceOutputs() override { unit.render(); }
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

  // A row's amount for a voice (the rows clamp voice and row).
  void setAmount(int voice, int row, float amount);
  // The same for voices 0 to voices - 1, at once.
  void setAmountForVoices(int voices, int row, float amount);
};

}  // namespace lumo::engine
