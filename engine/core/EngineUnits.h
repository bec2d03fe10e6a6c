#pragma once
// The engine's sound units and the one list through which the engine reaches
// them. A unit joins the engine through the EngineUnit interface
// (engine/dsp/EngineUnit.h), its object in EngineUnitSet and one line in the
// list of EngineUnits.cpp: its stage and the modulation ids it owns. The
// engine walks the list for set-up, rates, voice count, free running, the
// voices of every block, rendering (stage by stage, in list order),
// clearing, release and modulation routing. Its messages join the unit
// message table (CLumoUnitMessages.cpp).

#include <cstdint>

#include "engine/core/MotionTracksUnit.h"
#include "engine/dsp/EngineUnit.h"
#include "engine/units/amplifier/AmplifierUnit.h"
#include "engine/units/chorus/ChorusUnit.h"
#include "engine/units/delay/DelayUnit.h"
#include "engine/units/envelope/EnvelopesUnit.h"
#include "engine/units/filter/FilterUnit.h"
#include "engine/units/formant/FormantUnit.h"
#include "engine/units/lfo/LfoUnit.h"
#include "engine/units/mixer/MixerUnit.h"
#include "engine/units/noise/NoiseUnit.h"
#include "engine/units/oscillator/OscillatorsUnit.h"
#include "engine/units/panner/PannerUnit.h"
#include "engine/units/rows/RowsUnit.h"

class CLumo;

// Every unit of the engine.
struct EngineUnitSet {
  explicit EngineUnitSet(CLumo& engine) : motionTracks(engine) {}

  lumo::engine::EnvelopesUnit envelopes;
  lumo::engine::MotionTracksUnit motionTracks;
  lumo::engine::LfoUnit lfo;
  lumo::engine::NoiseUnit noise;
  lumo::engine::OscillatorsUnit oscillators;
  lumo::engine::MixerUnit mixer;
  lumo::engine::RowsUnit rows;
  lumo::engine::FilterUnit filter;
  lumo::engine::AmplifierUnit amplifier;
  lumo::engine::PannerUnit panner;
  lumo::engine::FormantUnit formant;
  lumo::engine::ChorusUnit chorus;
  lumo::engine::DelayUnit delay;
};

namespace lumo::engine {

// Where in the 44-sample block a unit renders.
enum class UnitStage {
  BeforeVoices,  // after the note events, before the voices update (they read its state)
  Voices,        // after the voices update, in list order: the voice chain
  VoiceSum,      // just before the voices are summed to stereo
  MasterBus,     // after the voice sum, in place on the stereo sum (effects)
};

// A run of modulation source or destination ids; empty by default.
struct IdRange {
  int first = 0;
  int last = -1;
  constexpr bool contains(int id) const { return id >= first && id <= last; }
};

// One line of the unit list.
struct EngineUnitEntry {
  const char* name = "";
  UnitStage stage = UnitStage::Voices;
  EngineUnit& (*unit)(EngineUnitSet& units) = nullptr;
  // Modulation sources the unit's outputs serve and destinations that are its inputs.
  IdRange sources[2];
  IdRange destinations[2];
  // When no connection reads the unit's sources, the engine skips its render
  // and calls silenceOutputs once, until a connection reads them again.
  bool skipWhenUnused = false;
};

constexpr int kMaxEngineUnits = 16;

// The list, in render order within each stage.
struct EngineUnitList {
  const EngineUnitEntry* entries;
  int count;
  const EngineUnitEntry* begin() const { return entries; }
  const EngineUnitEntry* end() const { return entries + count; }
};
EngineUnitList engineUnits();

// Render state of the units that skip rendering while unused.
struct UnitUseState {
  int users[kMaxEngineUnits] = {};    // connections reading the unit's sources
  bool silent[kMaxEngineUnits] = {};  // outputs zeroed since the last render
};

// The units of one stage, gathered once from the list: a block walks only
// its own stage's units instead of every entry of the list.
struct UnitStagePlan {
  struct Step {
    EngineUnit* unit;
    int index;  // in the list, for UnitUseState
    bool skipWhenUnused;
  };
  Step steps[kMaxEngineUnits] = {};
  int count = 0;
};
// units[i] is the object of the list's entry i.
UnitStagePlan planUnitStage(const EngineUnitList& list, EngineUnit* const* units, UnitStage stage);

// Renders the units of a stage in list order (not MasterBus).
void renderUnitStage(const UnitStagePlan& plan, UnitUseState& use, const UnitBlock& block);

}  // namespace lumo::engine
