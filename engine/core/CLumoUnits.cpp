// The engine walks its unit list (EngineUnits.cpp): set-up, rates, voices,
// the render stages, clearing, release and the owners of the modulation
// ids. Nothing here names a unit but the accessors at the end.

#include <algorithm>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/dsp/SemitoneTable.h"

using namespace lumo::engine;

void CLumo::indexUnits() {
  unitList_ = engineUnits();
  std::fill(std::begin(sourceOwner_), std::end(sourceOwner_), int8_t(-1));
  std::fill(std::begin(destinationOwner_), std::end(destinationOwner_), int8_t(-1));
  masterBusCount_ = 0;
  for (int i = 0; i < unitList_.count; ++i) {
    const EngineUnitEntry& entry = unitList_.entries[i];
    unitObjects_[i] = &entry.unit(units_);
    for (const IdRange& range : entry.sources)
      for (int id = std::max(range.first, 0); id <= std::min(range.last, kModulationSourceCount - 1); ++id)
        sourceOwner_[id] = static_cast<int8_t>(i);
    for (const IdRange& range : entry.destinations)
      for (int id = std::max(range.first, 0); id <= std::min(range.last, kModulationDestinationCount - 1); ++id)
        destinationOwner_[id] = static_cast<int8_t>(i);
    if (entry.stage == UnitStage::MasterBus) masterBus_[masterBusCount_++] = unitObjects_[i];
  }
  for (UnitStage stage : {UnitStage::BeforeVoices, UnitStage::Voices, UnitStage::VoiceSum})
    stagePlans_[static_cast<int>(stage)] = planUnitStage(unitList_, unitObjects_, stage);
}

EngineUnit* CLumo::sourceUnit(int source) const {
  if (source < 0 || source >= kModulationSourceCount || sourceOwner_[source] < 0) return nullptr;
  return unitObjects_[sourceOwner_[source]];
}

EngineUnit* CLumo::destinationUnit(int destination) const {
  if (destination < 0 || destination >= kModulationDestinationCount || destinationOwner_[destination] < 0)
    return nullptr;
  return unitObjects_[destinationOwner_[destination]];
}

int CLumo::initUnits() {
  UnitSetup setup;
  setup.geometry = UnitDimensions{blockLength_, historyLength_, kMaxVoices};
  setup.sampleRate = sampleRate_;
  setup.sineTable = sineTable_;
  setup.sineCount = kSineTableSize;
  setup.semitoneTable = semitoneTable_;
  setup.semitoneCount = kSemitoneTableSize;
  for (int i = 0; i < unitList_.count; ++i)
    if (unitObjects_[i]->prepare(setup) != 0) return 1;
  return 0;
}

void CLumo::setUnitsSampleRate(float fs) {
  // Every voice idle, one render of the voice units so they settle, then the new rate.
  for (int v = 0; v < kMaxVoices; ++v)
    for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->idleVoice(v, voices_[v]);
  // Before the first block the units are as they were set up: there is
  // nothing to settle, and the render would only run their free-running
  // parts on by a block, with the sound of that moment, so that the host's
  // order of rate, program and chunk at the start would change the sound.
  if (renderedBlocks_ > 0) {
    renderStage(UnitStage::BeforeVoices);
    renderStage(UnitStage::Voices);
  }
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->setSampleRate(fs);
}

void CLumo::setUnitsVoiceCount(int count) {
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->setVoiceCount(count);
}

void CLumo::setUnitsFreeRunning(bool freeRunning) {
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->setFreeRunning(freeRunning);
}

void CLumo::sendVoicesToUnits(uint32_t updated) {
  // Only the voice stage's units take voice settings (EngineUnit::updateVoice):
  // the others would be called for nothing, every voice, every block. Each
  // unit takes all the block's voices in one call.
  if (updated == 0) return;
  const VoiceSettings* settings[kMaxVoices] = {};
  for (uint32_t todo = updated; todo != 0; todo &= todo - 1) {
    const int v = __builtin_ctz(todo);
    settings[v] = &voices_[v];
  }
  const UnitStagePlan& plan = stagePlans_[static_cast<int>(UnitStage::Voices)];
  for (int k = 0; k < plan.count; ++k) plan.steps[k].unit->updateVoices(updated, settings);
}

void CLumo::renderStage(UnitStage stage) {
  renderUnitStage(stagePlans_[static_cast<int>(stage)], unitUse_, unitBlock());
}

void CLumo::renderMasterBus(float* left, float* right, int summedVoices) {
  const UnitBlock block = unitBlock(summedVoices);
  for (int k = 0; k < masterBusCount_; ++k) masterBus_[k]->renderMasterBus(left, right, block);
}

void CLumo::clearUnits() {
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->clear();
}

void CLumo::freeUnitBuffers() {
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->release();
}

// ---- What the engine reads of particular units ----

const float* CLumo::voiceOutput(int v) const {
  const SignalPort* port = units_.amplifier.unit.outputPort(COutputAmp::kOutputVoice, v);
  return port ? port->samples : nullptr;
}

const float* CLumo::pannerPositions(int v) const { return units_.panner.unit.positions(v); }

bool CLumo::takeExternalInputOverload() { return units_.mixer.unit.takeExternalInputOverload(); }
