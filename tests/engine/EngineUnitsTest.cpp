// The engine's unit list: every modulation id has at most one owner and
// reaches it, the voice chain renders in block order, and a unit that may
// skip rendering does so exactly while nothing reads its outputs.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/CLumo.h"
#include "engine/core/EngineUnits.h"

using namespace lumo::engine;

namespace {

TEST(EngineUnits, EveryModulationIdHasAtMostOneUnit) {
  std::vector<std::string> sourceOwner(kModulationSourceCount), destinationOwner(kModulationDestinationCount);
  for (const EngineUnitEntry& unit : engineUnits()) {
    for (const IdRange& range : unit.sources)
      for (int id = range.first; id <= range.last; ++id) {
        ASSERT_GE(id, 0) << unit.name;
        ASSERT_LT(id, kModulationSourceCount) << unit.name;
        EXPECT_EQ(sourceOwner[id], "") << "source " << id << " of " << unit.name;
        sourceOwner[id] = unit.name;
      }
    for (const IdRange& range : unit.destinations)
      for (int id = range.first; id <= range.last; ++id) {
        ASSERT_GE(id, 0) << unit.name;
        ASSERT_LT(id, kModulationDestinationCount) << unit.name;
        EXPECT_EQ(destinationOwner[id], "") << "destination " << id << " of " << unit.name;
        destinationOwner[id] = unit.name;
      }
  }
  // The engine's own inputs are nobody else's.
  for (int id = DST_GLIDE_TIME; id <= DST_WHEEL_DEPTH; ++id) EXPECT_EQ(destinationOwner[id], "") << id;
}

TEST(EngineUnits, StagesRenderInBlockOrder) {
  std::vector<std::string> order[4];
  for (const EngineUnitEntry& unit : engineUnits()) order[int(unit.stage)].push_back(unit.name);
  EXPECT_EQ(order[int(UnitStage::BeforeVoices)], (std::vector<std::string>{"envelopes"}));
  EXPECT_EQ(order[int(UnitStage::Voices)],
            (std::vector<std::string>{"motion tracks", "lfo", "noise", "oscillators", "mixer", "rows", "filter",
                                      "amplifier"}));
  EXPECT_EQ(order[int(UnitStage::VoiceSum)], (std::vector<std::string>{"panner"}));
  EXPECT_EQ(order[int(UnitStage::MasterBus)], (std::vector<std::string>{"formant", "chorus", "delay"}));
}

// The engine sends voice settings to the voice stage's units only: a unit of
// another stage that declared its own updateVoice would never hear of a voice.
template <class Unit>
constexpr bool declaresUpdateVoice() {
  return !std::is_same_v<decltype(&Unit::updateVoice), void (EngineUnit::*)(int, const VoiceSettings&)>;
}
static_assert(!declaresUpdateVoice<EnvelopesUnit>() && !declaresUpdateVoice<PannerUnit>() &&
                  !declaresUpdateVoice<FormantUnit>() && !declaresUpdateVoice<ChorusUnit>() &&
                  !declaresUpdateVoice<DelayUnit>(),
              "a unit outside the voice stage takes voice settings");
static_assert(declaresUpdateVoice<MixerUnit>() && declaresUpdateVoice<AmplifierUnit>(), "the check itself");

TEST(EngineUnits, OnlyTheVoiceStageTakesVoiceSettings) {
  // The units the static checks above name are those outside the voice stage.
  std::vector<std::string> others;
  for (const EngineUnitEntry& unit : engineUnits())
    if (unit.stage != UnitStage::Voices) others.push_back(unit.name);
  EXPECT_EQ(others, (std::vector<std::string>{"envelopes", "panner", "formant", "chorus", "delay"}));
}

// The list's ids and the units' own routing agree: every source id a unit
// owns serves a port, every destination id it owns takes one.
TEST(EngineUnits, EveryOwnedIdReachesItsUnit) {
  CLumo engine;
  ASSERT_EQ(engine.init(EngineMessage{}), 0);
  constexpr int kVoice = 3;
  SignalPort* control = engine.engineSignal(CLumo::SIGNAL_VELOCITY, kVoice);
  SignalPort* sync = engine.modulationSource(SRC_VCO1_SYNC, kVoice);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(sync, nullptr);
  for (const EngineUnitEntry& unit : engineUnits()) {
    for (const IdRange& range : unit.sources)
      for (int id = range.first; id <= range.last; ++id) {
        EXPECT_NE(engine.modulationSource(id, kVoice), nullptr) << "source " << id << " of " << unit.name;
        engine.releaseModulationSource(id, kVoice);
      }
    for (const IdRange& range : unit.destinations)
      for (int id = range.first; id <= range.last; ++id) {
        SignalPort* port = id == DST_VCO2_SYNC || id == DST_VCO3_SYNC ? sync : control;
        EXPECT_EQ(engine.wireModulation(id, port, kVoice, SRC_VELOCITY), 0)
            << "destination " << id << " of " << unit.name;
        engine.unwireModulation(id, kVoice, SRC_VELOCITY);
      }
  }
}

// Calls of the fake units below, in order.
std::vector<std::string> calls;

struct FakeUnit : EngineUnit {
  explicit FakeUnit(std::string name) : name(std::move(name)) {}
  int prepare(const UnitSetup&) override { return 0; }
  void render(const UnitBlock&) override { calls.push_back("render " + name); }
  void silenceOutputs() override { calls.push_back("silence " + name); }
  std::string name;
};

TEST(EngineUnits, AnUnusedUnitSkipsRenderingAndSilencesItsOutputsOnce) {
  EngineUnitEntry skipping;
  skipping.skipWhenUnused = true;
  EngineUnitEntry always;
  EngineUnitEntry master;
  master.stage = UnitStage::MasterBus;
  const EngineUnitEntry entries[] = {skipping, always, master};
  FakeUnit units[] = {FakeUnit("skipping"), FakeUnit("always"), FakeUnit("master")};
  EngineUnit* const objects[] = {&units[0], &units[1], &units[2]};
  const UnitStagePlan plan = planUnitStage(EngineUnitList{entries, 3}, objects, UnitStage::Voices);

  UnitUseState use;
  calls.clear();
  auto block = [&] { renderUnitStage(plan, use, UnitBlock{}); };
  block();
  block();
  EXPECT_EQ(calls, (std::vector<std::string>{"silence skipping", "render always", "render always"}));

  calls.clear();
  use.users[0] = 1;  // a connection reads it
  block();
  use.users[0] = 0;
  block();
  block();
  EXPECT_EQ(calls, (std::vector<std::string>{"render skipping", "render always", "silence skipping",
                                             "render always", "render always"}));
}

}  // namespace
