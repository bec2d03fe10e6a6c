#pragma once
// The one interface through which the engine drives a sound unit: set-up
// with the engine's geometry, rate and tables, rate changes, the voices'
// states and settings, the render of its stage, clearing, and its part of
// the modulation routing (the source and destination ids it owns). Every
// hook but prepare does nothing by default. The unit list (core) names each
// unit's stage and ids.

#include <cstdint>

#include "engine/dsp/SignalPort.h"
#include "engine/dsp/UnitDimensions.h"

namespace lumo::engine {

// What a unit is set up with: the engine's geometry, its sample rate and the
// tables every engine of the process shares.
struct UnitSetup {
  UnitDimensions geometry;
  float sampleRate = 44100.0f;
  const float* sineTable = nullptr;  // one period of sineCount entries and a guard entry
  int sineCount = 0;
  const float* semitoneTable = nullptr;  // engine/dsp/SemitoneTable.h
  int semitoneCount = 0;

  // A unit's setup record with the geometry filled in (records that carry
  // the voice count, block length and history length).
  template <class Record>
  Record record() const {
    Record r{};
    r.voiceCount = geometry.voiceCount;
    r.blockLength = geometry.blockLength;
    r.historyLength = geometry.historyLength;
    return r;
  }
};

// What one voice plays, as the block that updates it hands it to the units.
struct VoiceSettings {
  int32_t state = VOICE_IDLE;
  float oscFrequency[3] = {440.0f, 440.0f, 440.0f};  // per oscillator, pitch factors applied
  float pulseWidth[3] = {0.2f, 0.2f, 0.2f};
  int32_t vco2Sync = 0;
  int32_t vco3Sync = 0;
  int32_t vco3LowFrequency = 0;
  float filterCutoff = 1000.0f;  // cutoff x keyboard follow, for this block
  float emphasis = 0.707f;
  float mixBalance = 0.0f;  // share of the modulation mix taken from noise
};

// What the block tells the units it renders.
struct UnitBlock {
  int voiceCount = kMaxVoices;  // voices in use
  uint32_t activeVoices = 0;    // bit v: voice v sounds
  int summedVoices = 0;         // master bus: voices in the stereo sum
};

// updateVoice of `unit` for each voice of `voices`; called on a final unit,
// the calls go straight to its own.
template <class Unit>
void updateEachVoice(Unit& unit, uint32_t voices, const VoiceSettings* const* settings) {
  for (; voices != 0; voices &= voices - 1) {
    const int v = __builtin_ctz(voices);
    unit.updateVoice(v, *settings[v]);
  }
}

class EngineUnit {
 public:
  virtual ~EngineUnit() = default;

  // Set-up (never while rendering): allocates; 0, or 1 after freeing when an
  // allocation fails or the geometry is unusable.
  virtual int prepare(const UnitSetup& setup) = 0;
  virtual void release() {}
  virtual void setSampleRate(float sampleRate) {}
  // A rate change leaves every voice idle: called for each voice, with the
  // voice's settings as they stand, before the settling render and the new rate.
  virtual void idleVoice(int voice, const VoiceSettings& settings) {}
  virtual void setVoiceCount(int count) {}
  virtual void setFreeRunning(bool freeRunning) {}
  // Every voice the block updates, with its settings for the block. Called
  // for the units of the voice stage only: the engine passes over the others.
  virtual void updateVoice(int voice, const VoiceSettings& settings) {}
  // The block's updates in one call: each voice of `voices` (bit v: voice v)
  // in voice order, with its settings *settings[v]. A final unit passes them
  // to its own updateVoice with updateEachVoice, without a call through the
  // table per voice.
  virtual void updateVoices(uint32_t voices, const VoiceSettings* const* settings) {
    updateEachVoice(*this, voices, settings);
  }

  // The unit's stage of the block (all but the master bus).
  virtual void render(const UnitBlock& block) {}
  // The master bus: in place on the stereo sum.
  virtual void renderMasterBus(float* left, float* right, const UnitBlock& block) {}
  // While no route reads a unit that may skip rendering, the engine skips it
  // and calls this once.
  virtual void silenceOutputs() {}
  // All notes off: contours at rest, lines emptied.
  virtual void clear() {}
  // A new sound after all notes off and after its settings (a host's state
  // restored, a preset loaded): every setting that glides takes its target
  // at once, and what runs free (oscillators, LFO, noise) starts over as in
  // a new engine. Nothing sounds that a jump could click, and nothing of the
  // sound before lasts into the new one: it starts the same whatever played
  // before.
  virtual void startNewSound() {}
  // The voices of `voices` (bit v: voice v) sound nothing now, and a new
  // sound's settings have been sent (a morph, while other voices may
  // sound): what glides per voice takes its target for them at once.
  virtual void settleVoices(uint32_t voices) {}

  // Takes (take) an output port for one of the unit's sources, counting a
  // user, or gives one back (returns null).
  virtual SignalPort* source(int source, int voice, bool take) { return nullptr; }
  // Wires (wire) or unwires a port into one of the unit's destinations; 0
  // when done, 1 when refused.
  virtual int input(int destination, SignalPort* port, int voice, int source, bool wire) { return 1; }
};

}  // namespace lumo::engine
