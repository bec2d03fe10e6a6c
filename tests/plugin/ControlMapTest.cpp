// One control map and the smoothing that carries its controller values to
// the parameters: assignments, the learn ring, the XML file, the glide.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plugin/controlmaps/ControlMap.h"
#include "plugin/controlmaps/SmoothingMap.h"
#include "tests/support/TestDataFolder.h"

namespace {

using lumo::testing::readBytes;
using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;

// The XML cases below expect 1 where a control's type text is exactly "cc" and 2 for "nrpn", and 0
// for any other text.
constexpr int kCc = ControlMap::kController;
constexpr int kNrpn = ControlMap::kNrpn;

// Records what the smoothing reports, and stands for the parameters' own values.
struct RecordingHandler : ControlMapHandler {
  // Every reported step, in the order the smoothing reported it, as (parameter, value).
  std::vector<std::pair<int, float>> applied;
  float parameterValue = 0.0f;
  void applyControlMapValue(int index, float value) override { applied.emplace_back(index, value); }
  // A glide that leaves rest starts from this value, so a test sets it before the setTarget whose
  // start it checks.
  float controlMapStartValue(int) override { return parameterValue; }
};

// Ticks until the parameter's entry comes to rest; the number of ticks.
int ticksToRest(SmoothingMap& smoothing, int parameter, ControlMapHandler* handler, int limit = 5000) {
  int ticks = 0;
  // The parameter must already have an entry, because find's result is dereferenced. The limit
  // stops the loop on a glide that never rests, and then the limit itself is returned.
  while (smoothing.find(parameter)->active && ticks < limit) {
    smoothing.tick(handler);
    ++ticks;
  }
  return ticks;
}

TEST(SmoothingMap, GlidesFastThenSlowAndLandsOnTheTarget) {
  EXPECT_NEAR(kSmoothingFastCoefficient, 0.0224206f, 1e-7f);
  EXPECT_NEAR(kSmoothingSlowCoefficient, 0.0028305f, 1e-7f);
  // smoothStep takes the target first: from 0 toward 1, one step covers the fast fraction of the
  // gap.
  EXPECT_FLOAT_EQ(smoothStep(1.0f, 0.0f), kSmoothingFastCoefficient);
  // A gap of exactly 0.05 takes the slow coefficient, so the fast one applies only above it.
  EXPECT_EQ(smoothStep(0.05f, 0.0f), 0.05f * kSmoothingSlowCoefficient) << "a gap of exactly 0.05 is slow";
  // A gap of 0.0500001 is just above 0.05, so it takes the fast coefficient.
  EXPECT_EQ(smoothStep(0.0f, 0.0500001f), 0.0500001f - 0.0500001f * kSmoothingFastCoefficient);

  SmoothingMap smoothing;
  RecordingHandler handler;
  smoothing.ensure(26);
  // The parameter value is still 0, so the glide starts from 0 with a gap of 1.
  smoothing.setTarget(26, 1.0f);
  // 133 fast steps down to a gap of 0.05, 806 slow ones down to 0.005.
  EXPECT_EQ(ticksToRest(smoothing, 26, &handler), 939);
  ASSERT_EQ(handler.applied.size(), 939u) << "every step is reported";
  EXPECT_FLOAT_EQ(handler.applied[0].second, kSmoothingFastCoefficient);
  // The step that brings the gap under 0.005 reports the target itself instead of the computed
  // value.
  EXPECT_EQ(handler.applied.back(), std::make_pair(26, 1.0f)) << "the last step reports the target itself";
  // The step before the last one is still short of the target, so only the final step lands on it.
  EXPECT_LT(handler.applied[937].second, 1.0f);
}

TEST(SmoothingMap, StartsFromTheParametersOwnValue) {
  SmoothingMap smoothing;
  RecordingHandler handler;
  smoothing.ensure(26);
  // The parameter stands at 0.5 (a knob, a preset): the first step leaves from there, not from 0.
  handler.parameterValue = 0.5f;
  // The target equals the start value of 0.5, so the entry rests after one tick and reports 0.5
  // exactly once.
  smoothing.setTarget(26, 0.5f);
  smoothing.tick(&handler);
  ASSERT_EQ(handler.applied.size(), 1u);
  EXPECT_EQ(handler.applied[0].second, 0.5f) << "target = current: reported once";
  EXPECT_FALSE(smoothing.find(26)->active);

  // At rest, the parameter moved on (0.9): the next glide starts at 0.9.
  handler.applied.clear();
  handler.parameterValue = 0.9f;
  smoothing.setTarget(26, 0.0f);
  smoothing.tick(&handler);
  // The gap of 0.9 is above 0.05, so the first step takes the fast coefficient and starts from
  // 0.9.
  EXPECT_FLOAT_EQ(handler.applied[0].second, 0.9f - 0.9f * kSmoothingFastCoefficient);
}

TEST(SmoothingMap, OnlyParametersWithAnEntryMove) {
  SmoothingMap smoothing;
  RecordingHandler handler;
  // Without ensure or rebuild there is no entry for 13: the target is dropped and no entry is
  // created.
  smoothing.setTarget(13, 1.0f);
  smoothing.tick(&handler);
  EXPECT_TRUE(handler.applied.empty());
  EXPECT_EQ(smoothing.size(), 0u);

  ControlMap map(1, "m");
  map.assign(kCc, 7, 20);
  map.assign(kCc, 7, 13);
  // rebuild gives an entry to each parameter assigned in the map, here 20 and 13.
  smoothing.rebuild(&map);
  smoothing.setTarget(20, 1.0f);
  smoothing.setTarget(13, 1.0f);
  smoothing.tick(&handler);
  ASSERT_EQ(handler.applied.size(), 2u);
  // Ticks visit entries in ascending parameter order, whatever order the assignments and targets
  // came in.
  EXPECT_EQ(handler.applied[0].first, 13) << "ascending parameter order";
  EXPECT_EQ(handler.applied[1].first, 20);
}

// The audio thread skips the tick (and its lock) while the count says no
// entry moves: a count that lags behind the entries would stop a glide, one
// that stays up would only cost the lock.
TEST(SmoothingMap, TheMovingCountFollowsEveryWayAnEntryStartsOrStops) {
  // Counts the active entries among the three parameters the steps touch, as the reference that
  // movingCount must match.
  const auto moving = [](const SmoothingMap& smoothing) {
    int count = 0;
    for (int parameter : {13, 20, 26})
      if (const SmoothedParameter* entry = smoothing.find(parameter)) count += entry->active ? 1 : 0;
    return count;
  };
  ControlMap map(1, "m");
  map.assign(kCc, 7, 20);
  map.assign(kCc, 8, 13);
  RecordingHandler handler;
  SmoothingMap smoothing;
  smoothing.rebuild(&map);
  // Parameter 26 gets an entry outside the map, so it can move without an assignment.
  smoothing.ensure(26);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a target starts an entry", [&] { smoothing.setTarget(20, 1.0f); }},
      {"a new target of a moving entry", [&] { smoothing.setTarget(20, 0.5f); }},
      {"a target without an entry", [&] { smoothing.setTarget(99, 0.5f); }},
      {"a second entry", [&] { smoothing.setTarget(26, 1.0f); }},
      {"a tick", [&] { smoothing.tick(&handler); }},
      {"erasing a moving entry", [&] { smoothing.erase(26); }},
      {"erasing a missing entry", [&] { smoothing.erase(26); }},
      {"a glide to rest", [&] { ticksToRest(smoothing, 20, &handler); }},
      {"a target equal to the value lands at once", [&] { smoothing.setTarget(20, 1.0f); }},
      {"its tick", [&] { smoothing.tick(&handler); }},
      {"two entries again", [&] { smoothing.setTarget(20, 0.0f), smoothing.setTarget(13, 1.0f); }},
      {"following a map without one of them", [&] { map.unassignParameter(13), smoothing.follow(map); }},
      {"rebuilding", [&] { smoothing.rebuild(&map); }},
      {"moving after the rebuild", [&] { smoothing.setTarget(20, 0.7f); }},
      {"clearing", [&] { smoothing.clear(); }},
  };
  // Every parameter reports 1.0, so a target of 1.0 set while at rest equals the start value; the
  // ninth step needs this.
  handler.parameterValue = 1.0f;
  for (const auto& [what, step] : steps) {
    step();
    // The check runs after every step, and the message names the step that broke the count.
    EXPECT_EQ(smoothing.movingCount(), moving(smoothing)) << what;
  }
}

TEST(ControlMap, AssignmentsFollowTheirRules) {
  ControlMap map(0, "m");
  map.assign(kCc, 7, 13);
  map.setAssignmentMin(kCc, 7, 13, 0.25f);
  // Assigning the same controller and parameter again keeps the 0.25 minimum already set.
  map.assign(kCc, 7, 13);
  EXPECT_EQ(map.getAssignmentMin(kCc, 7, 13), 0.25f) << "the same controller again keeps min and max";

  // Moving parameter 13 to controller 10 drops its assignment to controller 7.
  map.assign(kCc, 10, 13);
  EXPECT_EQ(map.controllerForParameter(13), 10);
  EXPECT_TRUE(map.assignmentsOf(kCc, 7).empty()) << "a parameter has one controller";
  EXPECT_EQ(map.getAssignmentMin(kCc, 10, 13), 0.0f) << "a new controller starts at 0..1";
  EXPECT_EQ(map.getAssignmentMax(kCc, 10, 13), 1.0f);

  map.assign(kCc, 10, 20);
  // unassign with -1 removes both assignments of controller 10, 13 and 20.
  map.unassign(kCc, 10, -1);
  EXPECT_EQ(map.assignmentCount(), 0u) << "a negative parameter removes every assignment of the controller";
  EXPECT_EQ(map.controllerForParameter(13), -1);
  // Unassigned parameters give type 0 and controller -1, and bounds read from a missing assignment
  // give the 0..1 defaults.
  EXPECT_EQ(map.controllerTypeForParameter(20), 0);
  EXPECT_EQ(map.getAssignmentMax(kCc, 10, 20), 1.0f);

  // Indices that are no parameter are never assigned: a negative one would
  // stand for "any parameter" and reach another assignment.
  for (int parameter : {-1, -5, 48, 99, 235, 100000}) {
    map.assign(kCc, 7, parameter);
    EXPECT_EQ(map.assignmentCount(), 0u) << parameter;
  }
}

TEST(ControlMap, ControllerValuesMapBetweenMinAndMax) {
  ControlMap map(0, "m");
  SmoothingMap smoothing;
  map.assign(kCc, 7, 13);
  map.assign(kCc, 7, 20);
  map.setAssignmentMin(kCc, 7, 20, 0.8f);
  map.setAssignmentMax(kCc, 7, 20, 0.2f);
  smoothing.rebuild(&map);
  // The target is min + value × (max − min). For 13 that is 0 + 0.25 × 1 = 0.25. For 20 it is 0.8
  // + 0.25 × (0.2 − 0.8) = 0.65.
  map.handleController(&smoothing, kCc, 7, 0.25f);
  EXPECT_EQ(smoothing.find(13)->target, 0.25f);
  EXPECT_FLOAT_EQ(smoothing.find(20)->target, 0.65f) << "min above max inverts";
  // NRPN controller 7 has no assignments, so the message leaves every target as it was.
  map.handleController(&smoothing, kNrpn, 7, 1.0f);
  EXPECT_EQ(smoothing.find(13)->target, 0.25f) << "another type is another controller";
}

TEST(ControlMap, TheRequestRingHoldsSixteenAndDrainsInOrder) {
  ControlMap map(0, "m");
  SmoothingMap smoothing;
  // Request i asks to assign CC controller i to parameter i. The ring keeps the first 16, and the
  // 17th finds it full.
  for (int i = 0; i < 17; ++i) map.pushRequest(kCc, i, i, 0.5f);
  // drainRequests returns how many requests it applied. Each one adds an assignment and a
  // smoothing entry.
  EXPECT_EQ(map.drainRequests(&smoothing), 16) << "the 17th was dropped";
  EXPECT_EQ(map.controllerForParameter(15), 15);
  EXPECT_EQ(map.controllerForParameter(16), -1);
  EXPECT_EQ(smoothing.size(), 16u);
  // The request's value of 0.5 is not set as a target, so the new entry stays at rest.
  EXPECT_FALSE(smoothing.find(3)->active) << "a newly mapped parameter follows from the next message on";

  // A copy takes what is queued.
  map.pushRequest(kCc, 30, 26, 1.0f);
  ControlMap copy(map);
  // A copy drains its own queue, and a null smoothing map is accepted.
  EXPECT_EQ(copy.drainRequests(nullptr), 1);
  EXPECT_EQ(copy.controllerForParameter(26), 30);
  // The 16 assignments copied from the map plus the one drained here make 17.
  EXPECT_EQ(copy.assignmentCount(), 17u);
}

TEST(ControlMapXml, SavedMapsReadBackExactly) {
  TestDataFolder data;
  ControlMap map(7, "Live set");
  map.assign(kCc, 74, 26);
  map.assign(kCc, 74, 27);
  // The NRPN controller 428 is saved and read back like a CC controller.
  map.assign(kNrpn, 128 + 300, 110);
  map.setAssignmentMin(kCc, 74, 27, 0.1f);
  // A maximum below 0 and a value with no short decimal form must both read back bit for bit,
  // because the checks compare exactly.
  map.setAssignmentMax(kCc, 74, 27, -1.0f / 3.0f);
  map.setAssignmentMin(kNrpn, 428, 110, 1e-7f);
  const juce::File file = data.file("m.xml");
  ASSERT_TRUE(map.saveToXml(file));

  const std::string text = readBytes(file);
  EXPECT_NE(text.find("<map name=\"Live set\" id=\"7\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<control type=\"cc\" id=\"74\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<entry param=\"26\" min=\"0\" max=\"1\"/>"), std::string::npos) << text;

  // The id of -1 and the empty name are replaced by the values in the file.
  ControlMap back(-1, "");
  const auto report = back.loadFromXml(file);
  EXPECT_TRUE(report.parsed);
  EXPECT_TRUE(report.refusals.empty());
  EXPECT_EQ(back.getId(), 7);
  EXPECT_EQ(back.getName(), "Live set");
  EXPECT_EQ(back.assignmentCount(), 3u);
  EXPECT_EQ(back.getAssignmentMin(kCc, 74, 27), 0.1f);
  EXPECT_EQ(back.getAssignmentMax(kCc, 74, 27), -1.0f / 3.0f);
  EXPECT_EQ(back.getAssignmentMin(kNrpn, 428, 110), 1e-7f);
  // Parameter 26 was assigned to controller 74 before 27, so it comes first after reading back.
  EXPECT_EQ(back.assignmentsOf(kCc, 74)[0].parameter, 26) << "assignments of one controller keep their order";

  ControlMap empty(3, "Empty");
  ASSERT_TRUE(empty.saveToXml(file));
  // The same file is overwritten, and the root's name and id here are not checked.
  EXPECT_NE(readBytes(file).find("<map name=\"map\"/>"), std::string::npos) << "the list is there even when empty";
}

// What a file's text gives: (type, controller, parameter, min, max) of each
// assignment read, and how many entries were refused.
struct XmlCase {
  const char* what;
  const char* text;
  bool parsed;
  // The expected assignments, each as (type, controller, parameter, min, max); the load must yield
  // exactly these.
  std::vector<std::tuple<int, int, int, float, float>> assignments;
  // The entries refused during the load, whether they were refused for their parameter, their
  // bounds or their controller.
  std::size_t refusals;
};

TEST(ControlMapXml, EveryEntryIsCheckedOnTheWayIn) {
  const std::vector<XmlCase> cases = {
      {"tags and attribute names in any case, texts exact",
       R"(<MAP ID="2"><Map NAME="map"><CONTROL TYPE="cc" ID="7"><ENTRY PARAM="13" MIN="0.5" MAX="1"/></CONTROL>)"
       R"(<control type="CC" id="8"><entry param="14" min="0" max="1"/></control></Map></MAP>)",
       true, {{1, 7, 13, 0.5f, 1.0f}, {0, 8, 14, 0.0f, 1.0f}}, 0},
      {"a root that is not a map gives no assignments",
       R"(<other name="x" id="3"><map name="map"><control type="cc" id="7"><entry param="13"/></control></map></other>)",
       true, {}, 0},
      {"only lists named exactly map are read",
       R"(<map><map name="Map"><control type="cc" id="7"><entry param="13" min="0" max="1"/></control></map></map>)",
       true, {}, 0},
      {"numbers are what the text begins with; missing bounds are 0",
       R"(<map><map name="map"><control type="nrpn" id=" 300abc"><entry param="+26x" min="0.25kg"/></control></map></map>)",
       true, {{2, 300, 26, 0.25f, 0.0f}}, 0},
      {"a negative parameter is refused and touches no other entry",
       R"(<map><map name="map"><control type="cc" id="7"><entry param="13" min="0.2" max="0.4"/>)"
       R"(<entry param="-1" min="0.9" max="0.9"/></control></map></map>)",
       true, {{1, 7, 13, 0.2f, 0.4f}}, 1},
      {"parameters that do not exist, bounds that are no finite numbers, controllers out of range",
       R"(<map><map name="map"><control type="cc" id="7"><entry param="60"/><entry param="235"/>)"
       R"(<entry param="99999999999"/><entry param="26" min="nan"/><entry param="27" max="1e999"/>)"
       R"(<entry param="28" max="inf"/></control><control type="cc" id="-3"><entry param="26"/></control>)"
       R"(<control type="nrpn" id="20000"><entry param="26"/></control></map></map>)",
       true, {}, 8},
      {"not XML", "this is not a control map", false, {}, 0},
      {"cut short", R"(<map name="x"><map name="map"><control type="cc" id="7">)", false, {}, 0},
      {"cut short inside a tag", R"(<map name="x"><map name="map"><control type="cc" id="7"><entry param="26" mi)",
       false, {}, 0},
      {"a document type is refused",
       R"(<?xml version="1.0"?><!DOCTYPE map [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)"
       R"(<map name="&b;"><map name="map"/></map>)",
       false, {}, 0},
      {"empty file", "", false, {}, 0},
  };
  TestDataFolder data;
  const juce::File file = data.file("case.xml");
  for (const XmlCase& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(file, c.text);
    // The name "before" shows whether a load that failed to parse left the map untouched.
    ControlMap map(-1, "before");
    const auto report = map.loadFromXml(file);
    EXPECT_EQ(report.parsed, c.parsed);
    EXPECT_EQ(report.refusals.size(), c.refusals);
    if (!c.parsed) {
      EXPECT_EQ(map.getName(), "before") << "an unreadable file changes nothing";
    }
    // Cases that fail to parse expect no assignments at all, so the count check covers them too.
    ASSERT_EQ(map.assignmentCount(), c.assignments.size());
    for (const auto& [type, controller, parameter, min, max] : c.assignments) {
      EXPECT_TRUE(map.isAssignedTo(type, controller, parameter)) << type << "/" << controller << " -> " << parameter;
      EXPECT_EQ(map.getAssignmentMin(type, controller, parameter), min);
      EXPECT_EQ(map.getAssignmentMax(type, controller, parameter), max);
    }
  }
}

}  // namespace
