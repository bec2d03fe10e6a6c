#pragma once
// Joints of units to the engine (EngineUnit) that share their shape.
//
// RecordUnit: a unit that takes its settings through a message record and
// setParam ids. It owns the unit and the record: every message to the unit
// goes through the record, filled only by the joint's own operations (the
// engine calls those, it never fills a record). It frees the unit's buffers
// at release, hands it the rate, and sends each voice's state, and the voice
// count when the unit takes one (a count id of -1: it does not).
//
// SwitchedEffectUnit: a master-bus effect, rendered in place while switched
// on and emptied by all notes off.

#include <cstdint>

#include "engine/dsp/EngineUnit.h"

namespace lumo::engine {

template <class Unit, class Record, int kVoiceStateId, int kVoiceCountId = -1>
class RecordUnit : public EngineUnit {
 public:
  Unit unit;

  void release() override { unit.freeBuffers(); }
  void setSampleRate(float sampleRate) override { unit.setSampleRate(sampleRate); }
  void idleVoice(int voice, const VoiceSettings&) override { sendVoiceState(voice, VOICE_IDLE); }
  void updateVoice(int voice, const VoiceSettings& settings) override { sendChangedVoiceState(voice, settings.state); }
  void setVoiceCount(int count) override {
    if constexpr (kVoiceCountId >= 0) {
      message.voiceCount = count;
      unit.setParam(message, kVoiceCountId);
    }
  }
  void render(const UnitBlock&) override { unit.render(); }

 protected:
  Record message;

  void sendVoiceState(int voice, int32_t state) {
    message.voice = voice;
    message.voiceState = state;
    unit.setParam(message, kVoiceStateId);
  }
  // The engine sends every voice's state every block; most blocks change
  // none, and a state the unit holds already would change nothing.
  void sendChangedVoiceState(int voice, int32_t state) {
    if (unit.heldVoiceState(voice) != state) sendVoiceState(voice, state);
  }
};

template <class Effect, class Record>
class SwitchedEffectUnit : public EngineUnit {
 public:
  Effect unit;
  // Switched on (the engine's message switches it and starts or empties the lines).
  bool on = false;

  // Called with the panel's switch while `on` still holds the state before
  // it: switched off, the lines are emptied; switched on, the effect starts
  // from the dry signal.
  void followSwitch(bool switchedOn) {
    if (on && !switchedOn) unit.clear();
    if (!on && switchedOn) unit.start();
  }

  void release() override { unit.freeBuffers(); }
  void setSampleRate(float sampleRate) override { unit.setSampleRate(sampleRate); }
  void renderMasterBus(float* left, float* right, const UnitBlock&) override {
    if (on) unit.render(left, right, left, right, blockLength_);
  }
  void clear() override { unit.clear(); }
  void startNewSound() override { unit.startNewSound(); }

 protected:
  Record message;
  int blockLength_ = kBlockLength;
};

}  // namespace lumo::engine
