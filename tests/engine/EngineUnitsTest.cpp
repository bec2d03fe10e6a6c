// The engine's unit list: every modulation id has at most one owner, the
// voice chain renders in block order, and a unit that may skip rendering
// does so exactly while nothing reads its outputs.

#include <gtest/gtest.h>

#include <string>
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

// Calls of the fake units below, by unit name.
std::vector<std::string> calls;

TEST(EngineUnits, AnUnusedUnitSkipsRenderingAndSilencesItsOutputsOnce) {
  EngineUnitEntry skipping;
  skipping.name = "skipping";
  skipping.skipWhenUnused = true;
  skipping.render = [](CLumo&) { calls.push_back("render skipping"); };
  skipping.silenceOutputs = [](CLumo&) { calls.push_back("silence skipping"); };
  EngineUnitEntry always;
  always.name = "always";
  always.render = [](CLumo&) { calls.push_back("render always"); };
  EngineUnitEntry master;
  master.stage = UnitStage::MasterBus;
  master.render = [](CLumo&) { calls.push_back("render master"); };
  const EngineUnitEntry entries[] = {skipping, always, master};
  const EngineUnitList list{entries, 3};

  CLumo engine;
  UnitUseState use;
  calls.clear();
  auto block = [&] { renderUnitStage(list, UnitStage::Voices, use, engine); };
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
