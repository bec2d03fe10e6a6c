// The engine walks its unit list (EngineUnits.cpp): init, rate changes,
// per-voice settings, the render stages, clearing, release and the owners of
// the modulation ids. Nothing here names a unit but the accessors at the end.

#include <algorithm>

#include "engine/core/CLumo.h"

using namespace lumo::engine;

void CLumo::indexUnits() {
  unitList_ = engineUnits();
  std::fill(std::begin(sourceOwner_), std::end(sourceOwner_), int8_t(-1));
  std::fill(std::begin(destinationOwner_), std::end(destinationOwner_), int8_t(-1));
  for (int i = 0; i < unitList_.count; ++i) {
    const EngineUnitEntry& unit = unitList_.entries[i];
    for (const IdRange& range : unit.sources)
      for (int id = std::max(range.first, 0); id <= std::min(range.last, kModulationSourceCount - 1); ++id)
        sourceOwner_[id] = static_cast<int8_t>(i);
    for (const IdRange& range : unit.destinations)
      for (int id = std::max(range.first, 0); id <= std::min(range.last, kModulationDestinationCount - 1); ++id)
        destinationOwner_[id] = static_cast<int8_t>(i);
  }
  for (UnitStage stage : {UnitStage::BeforeVoices, UnitStage::Voices, UnitStage::VoiceSum})
    stagePlans_[static_cast<int>(stage)] = planUnitStage(unitList_, stage);
  masterBusHookCount_ = sendVoiceHookCount_ = 0;
  for (const EngineUnitEntry& unit : unitList_) {
    if (unit.stage == UnitStage::MasterBus && unit.renderMasterBus != nullptr)
      masterBusHooks_[masterBusHookCount_++] = unit.renderMasterBus;
    if (unit.sendVoice != nullptr) sendVoiceHooks_[sendVoiceHookCount_++] = unit.sendVoice;
  }
}

const EngineUnitEntry* CLumo::sourceUnit(int source) const {
  if (source < 0 || source >= kModulationSourceCount || sourceOwner_[source] < 0) return nullptr;
  return &unitList_.entries[sourceOwner_[source]];
}

const EngineUnitEntry* CLumo::destinationUnit(int destination) const {
  if (destination < 0 || destination >= kModulationDestinationCount || destinationOwner_[destination] < 0)
    return nullptr;
  return &unitList_.entries[destinationOwner_[destination]];
}

int CLumo::initUnits() {
  for (const EngineUnitEntry& unit : unitList_)
    if (unit.init != nullptr && unit.init(*this) != 0) return 1;
  return 0;
}

void CLumo::setUnitsSampleRate(float fs) {
  // Every voice idle, one render of the voice units so they settle, then the new rate.
  for (int v = 0; v < kMaxVoices; ++v)
    for (const EngineUnitEntry& unit : unitList_)
      if (unit.idleVoice != nullptr) unit.idleVoice(*this, v);
  // Before the first block the units are as they were set up: there is
  // nothing to settle, and the render would only run their free-running
  // parts on by a block, with the sound of that moment, so that the host's
  // order of rate, program and chunk at the start would change the sound.
  if (renderedBlocks_ > 0) {
    renderUnitStage(unitList_, UnitStage::BeforeVoices, unitUse_, *this);
    renderUnitStage(unitList_, UnitStage::Voices, unitUse_, *this);
  }
  for (const EngineUnitEntry& unit : unitList_)
    if (unit.setSampleRate != nullptr) unit.setSampleRate(*this, fs);
}

void CLumo::setUnitsVoiceCount(int count) {
  for (const EngineUnitEntry& unit : unitList_)
    if (unit.setVoiceCount != nullptr) unit.setVoiceCount(*this, count);
}

void CLumo::setUnitsFreeRunning(bool freeRunning) {
  for (const EngineUnitEntry& unit : unitList_)
    if (unit.setFreeRunning != nullptr) unit.setFreeRunning(*this, freeRunning);
}

void CLumo::sendVoiceToUnits(int v) {
  for (int k = 0; k < sendVoiceHookCount_; ++k) sendVoiceHooks_[k](*this, v);
}

void CLumo::renderStage(UnitStage stage) { renderUnitStage(stagePlans_[static_cast<int>(stage)], unitUse_, *this); }

void CLumo::renderMasterBus(float* left, float* right, int summedVoices) {
  for (int k = 0; k < masterBusHookCount_; ++k) masterBusHooks_[k](*this, left, right, summedVoices);
}

void CLumo::clearUnits() {
  for (const EngineUnitEntry& unit : unitList_)
    if (unit.clear != nullptr) unit.clear(*this);
}

void CLumo::freeUnitBuffers() {
  for (const EngineUnitEntry& unit : unitList_)
    if (unit.release != nullptr) unit.release(*this);
}

// ---- What the engine reads of particular units ----

void CLumo::resetEnvelopes(int v) {
  units_.envelopeMessage.voice = v;
  for (CEnvelopeGenerator& envelope : units_.envelopes)
    envelope.setParam(units_.envelopeMessage, CEnvelopeGenerator::kMsgVoiceReset);
}

const float* CLumo::voiceOutput(int v) const {
  const SignalPort* port = units_.amplifier.outputPort(COutputAmp::kOutputVoice, v);
  return port ? port->samples : nullptr;
}

const float* CLumo::pannerPositions(int v) const { return units_.panner.positions(v); }

bool CLumo::takeExternalInputOverload() { return units_.mixer.takeExternalInputOverload(); }
