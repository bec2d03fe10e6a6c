// The connection table of the engine: routes from modulation sources to unit
// inputs per voice, the engine's own inputs (glide time, mix balance, wheel
// depth), the wheel response and the switchable mix and bend routes.

#include <algorithm>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"

using namespace lumo::engine;

namespace {
bool validVoice(int voice) { return voice >= 0 && voice < kMaxVoices; }
}  // namespace

int CLumo::connectionAt(int destination, int voice, int slot) const {
  if (destination < 0 || destination >= kModulationDestinationCount || !validVoice(voice) || slot < 0 ||
      slot >= kMaxModulationSlots)
    return -1;
  return connections_[destination][voice][slot];
}

int CLumo::connectModulation(int source, int destination, int voice) {
  if (!ready_ || !validVoice(voice)) return 1;
  if (destination < 0) {
    for (int d = 0; d < kModulationDestinationCount; ++d)
      for (int slot = 0; slot < modulationSlotCount(d); ++slot)
        if (connections_[d][voice][slot] == source) {
          connections_[d][voice][slot] = -1;
          unwireModulation(d, voice, source);
          releaseModulationSource(source, voice);
        }
    return 0;
  }
  if (source < 0 || source >= kModulationSourceCount) return 1;
  const int slots = modulationSlotCount(destination);
  for (int slot = 0; slot < slots; ++slot) {
    if (connections_[destination][voice][slot] != -1) continue;
    SignalPort* port = modulationSource(source, voice);
    connections_[destination][voice][slot] = static_cast<int8_t>(source);
    wireModulation(destination, port, voice, source);
    return 0;
  }
  return 1;
}

void CLumo::disconnectModulation(int destination, int source, int voice) {
  if (!ready_ || !validVoice(voice) || destination >= kModulationDestinationCount) return;
  const int first = destination < 0 ? 0 : destination;
  const int last = destination < 0 ? kModulationDestinationCount - 1 : destination;
  for (int d = first; d <= last; ++d)
    for (int slot = 0; slot < modulationSlotCount(d); ++slot) {
      const int held = connections_[d][voice][slot];
      if (held < 0) continue;
      if (destination < 0 || source >= 0) {
        if (held != source) continue;
      }
      connections_[d][voice][slot] = -1;
      unwireModulation(d, voice, held);
      releaseModulationSource(held, voice);
    }
}

SignalPort* CLumo::modulationSource(int source, int voice) {
  if (!validVoice(voice)) return nullptr;
  if (EngineUnit* unit = sourceUnit(source)) {
    ++unitUse_.users[sourceOwner_[source]];
    return unit->source(source, voice, true);
  }
  // Sources of units not in the engine serve no port.
  switch (source) {
    case SRC_KEYBOARD: return engineSignal(SIGNAL_KEYBOARD, voice);
    case SRC_GATE: return engineSignal(SIGNAL_GATE, voice);
    case SRC_MOD_WHEEL: return engineSignal(SIGNAL_MOD_WHEEL, voice);
    case SRC_VELOCITY: return engineSignal(SIGNAL_VELOCITY, voice);
    case SRC_PRESSURE: return engineSignal(SIGNAL_PRESSURE, voice);
    case SRC_PITCH_WHEEL: return engineSignal(SIGNAL_PITCH_WHEEL, voice);
    case SRC_EXPRESSION: return engineSignal(SIGNAL_EXPRESSION, voice);
    case SRC_EXTERNAL_INPUT: return engineSignal(SIGNAL_EXTERNAL_INPUT, voice);
    case SRC_VOICE_NUMBER: return engineSignal(SIGNAL_VOICE_POSITION, voice);
    case SRC_RANDOM_1: return engineSignal(SIGNAL_RANDOM_1, voice);
    case SRC_RANDOM_2: return engineSignal(SIGNAL_RANDOM_2, voice);
    default: return nullptr;
  }
}

void CLumo::releaseModulationSource(int source, int voice) {
  if (!validVoice(voice)) return;
  EngineUnit* unit = sourceUnit(source);
  if (unit == nullptr) return;  // engine signals count no users
  int& users = unitUse_.users[sourceOwner_[source]];
  users = std::max(users - 1, 0);
  unit->source(source, voice, false);
}

int CLumo::wireModulation(int destination, SignalPort* port, int voice, int source) {
  if (!validVoice(voice) || destination < 0 || destination >= kModulationDestinationCount) return 1;
  if (destination >= DST_GLIDE_TIME && destination <= DST_WHEEL_DEPTH)
    return addEngineInput(destination - DST_GLIDE_TIME, port, voice, source);
  EngineUnit* unit = destinationUnit(destination);
  // Inputs of units not in the engine refuse every port.
  if (unit == nullptr) return 1;
  return unit->input(destination, port, voice, source, true);
}

void CLumo::unwireModulation(int destination, int voice, int source) {
  if (!validVoice(voice) || destination < 0 || destination >= kModulationDestinationCount) return;
  if (destination >= DST_GLIDE_TIME && destination <= DST_WHEEL_DEPTH) {
    removeEngineInput(destination - DST_GLIDE_TIME, voice, source);
    return;
  }
  if (EngineUnit* unit = destinationUnit(destination)) unit->input(destination, nullptr, voice, source, false);
}

// ---- Engine inputs (destinations 54..56) ----

int CLumo::addEngineInput(int list, SignalPort* port, int voice, int source) {
  if (!port || list < 0 || list >= kEngineInputCount) return 1;
  EngineInputList& inputs = voices_[voice].inputs[list];
  for (int i = 0; i < EngineInputList::kCapacity; ++i)
    if (!inputs.ports[i]) {
      inputs.ports[i] = port;
      inputs.sources[i] = source;
      ++inputs.count;
      return 0;
    }
  return 1;
}

void CLumo::removeEngineInput(int list, int voice, int source) {
  if (list < 0 || list >= kEngineInputCount) return;
  EngineInputList& inputs = voices_[voice].inputs[list];
  const int before = inputs.count;
  for (int i = 0; i < EngineInputList::kCapacity; ++i)
    if (inputs.ports[i] && inputs.sources[i] == source) {
      inputs.ports[i] = nullptr;
      inputs.sources[i] = -1;
      inputs.count = std::max(inputs.count - 1, 0);
    }
  if (list == INPUT_WHEEL_DEPTH && before > 0 && inputs.count == 0) applyModWheelCurve(voice, wheelTarget_);
}

// ---- Wheel response and switchable routes ----

void CLumo::applyModWheelCurve(int voice, float x) {
  if (!validVoice(voice)) return;
  const float y = wheelResponse(x);
  voices_[voice].wheelDepth = y;
  units_.filter.setWheelDepth(voice, -y);
  units_.oscillators.setWheelDepth(voice, y);
}

void CLumo::routeSingleInput(int source, int destination, int voice, bool on) {
  // The one slot tells whether the call would change anything: a connection
  // to a taken slot and a disconnection of a source it does not hold do nothing.
  const int held = connectionAt(destination, voice, 0);
  if (on && held == -1)
    connectModulation(source, destination, voice);
  else if (!on && held == source)
    disconnectModulation(destination, source, voice);
}

void CLumo::updateVoiceModulationWiring(int voice) {
  if (!validVoice(voice)) return;
  // The routes below change connections only, never these switches. Every
  // wheel movement and switch message states them again for every voice:
  // only a route that changes is touched.
  const bool filterModulation = voices_[voice].filterModulation != 0;
  const bool oscModulation = voices_[voice].oscModulation != 0;
  routeSingleInput(SRC_VCO3, DST_MIXER_FIRST + 5, voice, filterModulation || oscModulation);
  routeSingleInput(SRC_NOISE, DST_MIXER_FIRST + 6, voice, filterModulation || oscModulation);
  routeSingleInput(SRC_MIXER_MODMIX, DST_VCO1_MODMIX, voice, oscModulation);
  routeSingleInput(SRC_MIXER_MODMIX, DST_VCO2_MODMIX, voice, oscModulation);
  routeSingleInput(SRC_MIXER_MODMIX, DST_FILTER_MODMIX, voice, filterModulation);
}

void CLumo::updateVoiceBendWiring(int voice) {
  if (!validVoice(voice)) return;
  EngineVoice& v = voices_[voice];
  if (bendSwitch_) {
    // VCO1 and VCO2 follow the wheel while bend is on; VCO3 when the keyboard controls it.
    if (!v.bendToVco12) {
      connectModulation(SRC_PITCH_WHEEL, DST_VCO1_BEND, voice);
      connectModulation(SRC_PITCH_WHEEL, DST_VCO2_BEND, voice);
      v.bendToVco12 = true;
    }
    if (v.vco3Keyboard && !v.bendToVco3) {
      connectModulation(SRC_PITCH_WHEEL, DST_VCO3_BEND, voice);
      v.bendToVco3 = true;
    }
    if (v.vco2Keyboard) v.bendToVco2 = true;  // already routed with VCO1
  } else {
    // Every route made while bend was on is removed, VCO2's included.
    if (v.bendToVco12 || v.bendToVco2) {
      disconnectModulation(DST_VCO1_BEND, SRC_PITCH_WHEEL, voice);
      disconnectModulation(DST_VCO2_BEND, SRC_PITCH_WHEEL, voice);
      v.bendToVco12 = false;
      v.bendToVco2 = false;
    }
    if (v.bendToVco3) {
      disconnectModulation(DST_VCO3_BEND, SRC_PITCH_WHEEL, voice);
      v.bendToVco3 = false;
    }
  }
}
