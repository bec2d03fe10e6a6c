// The list of the engine's units: each unit's stage, the modulation ids its
// outputs serve and its inputs take, and whether it may skip rendering while
// no route reads it. What the engine does with a unit at set-up, per voice
// and per block is the unit's own (EngineUnit).
//
// The render order within the voice stage is the block order: motion tracks,
// LFO, noise, VCO3, VCO1, VCO2, mixer, modulation rows, filter, output
// amplifier. The envelopes render before the voices update, the panner just
// before the stereo sum, the master-bus effects (formant filter, chorus,
// stereo delay) after it, in place.

#include "engine/core/EngineUnits.h"

#include <iterator>

#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {

namespace {

template <auto kUnit>
EngineUnit& unitOf(EngineUnitSet& units) {
  return units.*kUnit;
}

constexpr IdRange ids(int first, int last) { return IdRange{first, last}; }
constexpr IdRange id(int only) { return IdRange{only, only}; }

}  // namespace

EngineUnitList engineUnits() {
  using S = EngineUnitSet;
  constexpr bool kSkipsWhenUnused = true;
  static const EngineUnitEntry kUnits[] = {
      // name, stage, unit, sources, destinations, may skip
      {"envelopes", UnitStage::BeforeVoices, unitOf<&S::envelopes>, {ids(SRC_FILTER_ENVELOPE, SRC_AMP_ENVELOPE)},
       {ids(DST_FILTER_ENV_GATE, DST_ENV_LAST)}},
      // The motion tracks first, so every voice unit reads this block's curve values.
      {"motion tracks", UnitStage::Voices, unitOf<&S::motionTracks>, {ids(SRC_TRACK_FIRST, SRC_TRACK_LAST)},
       {ids(DST_TRACK_GATE_FIRST, DST_TRACK_GATE_LAST)}},
      {"lfo", UnitStage::Voices, unitOf<&S::lfo>, {id(SRC_LFO)}, {ids(DST_LFO_RATE, DST_LFO_AMOUNT)},
       kSkipsWhenUnused},
      {"noise", UnitStage::Voices, unitOf<&S::noise>, {id(SRC_NOISE)}, {}},
      {"oscillators", UnitStage::Voices, unitOf<&S::oscillators>, {ids(SRC_VCO1, SRC_VCO3)},
       {ids(DST_VCO1_MODMIX, DST_VCO3_SYNC), ids(DST_VCO12_FM, DST_VCO123_PWM)}},
      {"mixer", UnitStage::Voices, unitOf<&S::mixer>, {ids(SRC_MIXER, SRC_MIXER_MODMIX)},
       {ids(DST_MIXER_FIRST, DST_MIXER_AM_LAST), id(DST_VCO12_AM)}},
      {"rows", UnitStage::Voices, unitOf<&S::rows>, {ids(SRC_ROW_FIRST, SRC_ROW_LAST)},
       {ids(DST_ROW_FIRST, DST_ROW_LAST)}, kSkipsWhenUnused},
      {"filter", UnitStage::Voices, unitOf<&S::filter>, {id(SRC_FILTER)}, {ids(DST_FILTER_MODMIX, DST_FILTER_AUDIO)}},
      {"amplifier", UnitStage::Voices, unitOf<&S::amplifier>, {id(SRC_AMP_OUT), id(SRC_AMP_VCA_OUT)},
       {ids(DST_AMP_AUDIO, DST_AMP_AM)}},
      {"panner", UnitStage::VoiceSum, unitOf<&S::panner>, {}, {id(DST_PAN)}},
      {"formant", UnitStage::MasterBus, unitOf<&S::formant>, {}, {ids(DST_FORMANT_X, DST_FORMANT_Y)}},
      {"chorus", UnitStage::MasterBus, unitOf<&S::chorus>, {}, {}},
      {"delay", UnitStage::MasterBus, unitOf<&S::delay>, {}, {}},
  };
  static_assert(std::size(kUnits) <= kMaxEngineUnits, "raise kMaxEngineUnits");
  return EngineUnitList{kUnits, static_cast<int>(std::size(kUnits))};
}

UnitStagePlan planUnitStage(const EngineUnitList& list, EngineUnit* const* units, UnitStage stage) {
  UnitStagePlan plan;
  for (int i = 0; i < list.count; ++i)
    if (list.entries[i].stage == stage) plan.steps[plan.count++] = {units[i], i, list.entries[i].skipWhenUnused};
  return plan;
}

void renderUnitStage(const UnitStagePlan& plan, UnitUseState& use, const UnitBlock& block) {
  for (int k = 0; k < plan.count; ++k) {
    const UnitStagePlan::Step& step = plan.steps[k];
    const int i = step.index;
    if (step.skipWhenUnused && use.users[i] <= 0) {
      if (!use.silent[i]) step.unit->silenceOutputs();
      use.silent[i] = true;
      continue;
    }
    use.silent[i] = false;
    step.unit->render(block);
  }
}

}  // namespace lumo::engine
