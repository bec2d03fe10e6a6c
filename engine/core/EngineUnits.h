#pragma once
// The engine's sound units and the one list through which the engine reaches
// them. A unit joins the engine here and only here: its object (and message
// record) in EngineUnitSet, its entry in the list in EngineUnits.cpp. The
// engine walks the list for init, sample rate, voice count, free running,
// the per-voice settings of every block, rendering (stage by stage, in list
// order), clearing, release and modulation routing. Its messages join the
// unit message table (CLumoUnitMessages.cpp).

#include <cstdint>
#include <memory>

#include "engine/dsp/SignalPort.h"
#include "engine/units/amplifier/OutputAmp.h"
#include "engine/units/chorus/Chorus.h"
#include "engine/units/delay/StereoDelay.h"
#include "engine/units/envelope/EnvelopeGenerator.h"
#include "engine/units/filter/LadderFilter.h"
#include "engine/units/lfo/Lfo.h"
#include "engine/units/formant/FormantFilter.h"
#include "engine/units/mixer/SourceMixer.h"
#include "engine/units/motion/MotionRecorderTrack.h"
#include "engine/units/noise/NoiseGenerator.h"
#include "engine/units/oscillator/OscillatorBank.h"
#include "engine/units/panner/VoicePanner.h"
#include "engine/units/rows/ModulationRows.h"

class CLumo;

// Every unit object of the engine, with the message record each one is fed through.
struct EngineUnitSet {
  COscillatorBank oscillators[3];  // VCO1, VCO2, VCO3
  OscillatorMessage oscillatorMessage;
  CNoiseGenerator noise;
  NoiseMessage noiseMessage;
  CEnvelopeGenerator envelopes[2];  // 0 filter envelope, 1 amplifier envelope
  EnvelopeMessage envelopeMessage;
  CSourceMixer mixer;
  MixerMessage mixerMessage;
  CLadderFilter filter;
  FilterMessage filterMessage;
  COutputAmp amplifier;
  AmpMessage ampMessage;
  CVoicePanner panner;
  CLfo lfo;
  LfoMessage lfoMessage;
  CModulationRows rows;
  RowMessage rowMessage;
  CFormantFilter formant;
  CChorus chorus;
  ChorusMessage chorusMessage;
  CStereoDelay delay;
  DelayMessage delayMessage;
  // The motion recorder's four tracks, made by the engine's constructor (they report to it).
  std::unique_ptr<CMotionRecorderTrack> motionTracks[4];
};

namespace lumo::engine {

struct EngineUnitCatalogue;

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

// One unit of the engine. Every hook may be null (nothing to do).
struct EngineUnitEntry {
  const char* name = "";
  UnitStage stage = UnitStage::Voices;
  // Modulation sources the unit's outputs serve and destinations that are its inputs.
  IdRange sources[2];
  IdRange destinations[2];
  // When no connection reads the unit's sources, the engine skips its render
  // and calls silenceOutputs once, until a connection reads them again.
  bool skipWhenUnused = false;

  // Allocation at init (0 on success); release frees it again.
  int (*init)(CLumo& engine) = nullptr;
  void (*release)(CLumo& engine) = nullptr;
  void (*setSampleRate)(CLumo& engine, float sampleRate) = nullptr;
  // A rate change leaves every voice idle; called for each voice before the
  // settling render and the new rate.
  void (*idleVoice)(CLumo& engine, int voice) = nullptr;
  void (*setVoiceCount)(CLumo& engine, int count) = nullptr;
  void (*setFreeRunning)(CLumo& engine, bool freeRunning) = nullptr;
  // The per-voice settings of a voice the block updates (state, pitch, cutoff...).
  void (*sendVoice)(CLumo& engine, int voice) = nullptr;
  // Stages BeforeVoices, Voices and VoiceSum.
  void (*render)(CLumo& engine) = nullptr;
  // Stage MasterBus: in place on the stereo sum of `summedVoices` voices.
  void (*renderMasterBus)(CLumo& engine, float* left, float* right, int summedVoices) = nullptr;
  void (*silenceOutputs)(CLumo& engine) = nullptr;
  // Forgets the sound (all notes off): envelopes to rest, delay lines emptied.
  void (*clear)(CLumo& engine) = nullptr;
  // Takes (take) or gives back an output port for a source of the unit.
  SignalPort* (*source)(CLumo& engine, int source, int voice, bool take) = nullptr;
  // Wires (wire) or unwires a port into a destination of the unit; 0 when
  // done, 1 when refused.
  int (*input)(CLumo& engine, int destination, SignalPort* port, int voice, int source, bool wire) = nullptr;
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

// The render hooks of one stage, gathered once from the list: a block walks
// only its own stage's units instead of every entry of the list.
struct UnitStagePlan {
  struct Step {
    void (*render)(CLumo& engine);
    void (*silenceOutputs)(CLumo& engine);
    int unit;  // index in the list, for UnitUseState
    bool skipWhenUnused;
  };
  Step steps[kMaxEngineUnits] = {};
  int count = 0;
};
UnitStagePlan planUnitStage(const EngineUnitList& units, UnitStage stage);

// Renders the units of `stage` in list order (not MasterBus).
void renderUnitStage(const EngineUnitList& units, UnitStage stage, UnitUseState& use, CLumo& engine);
void renderUnitStage(const UnitStagePlan& plan, UnitUseState& use, CLumo& engine);

}  // namespace lumo::engine
