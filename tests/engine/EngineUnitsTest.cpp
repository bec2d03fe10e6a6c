// The engine's unit list: every modulation id has at most one owner and
// reaches it, the voice chain renders in block order, and a unit that may
// skip rendering does so exactly while nothing reads its outputs.

#include <gtest/gtest.h>

#include <cmath>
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

// Every block sends every voice's state to the units that take one; a unit
// is passed over when it holds that state already. Two copies of each such
// unit take the same states, one every message and one only those its held
// state differs from, through note-ons, voices falling idle, voices beyond a
// unit's voice count and a new set-up in between: they must end up holding
// the same states, voice for voice, after every message.
template <class Joint, class Record>
void checkHeldStatesPassOver(int voiceStateId, int unitVoices) {
  UnitSetup setup;
  setup.geometry = UnitDimensions{kBlockLength, 12, unitVoices};
  std::vector<float> sine(8193);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = float(std::sin(6.283185307179586 * double(i) / 8192.0));
  setup.sineTable = sine.data();
  setup.sineCount = 8192;
  Joint plain, passing;
  ASSERT_EQ(plain.prepare(setup), 0);
  ASSERT_EQ(passing.prepare(setup), 0);
  Record message{};
  uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
  const int32_t kStates[] = {VOICE_ACTIVE, VOICE_IDLE, VOICE_ACTIVE, 0};
  for (int step = 0; step < 6000; ++step) {
    if (step == 3000) {  // set up again, voices as the set-up leaves them
      ASSERT_EQ(plain.prepare(setup), 0);
      ASSERT_EQ(passing.prepare(setup), 0);
    }
    message.voice = int(next() % kMaxVoices);
    message.voiceState = kStates[next() % 4];
    plain.unit.setParam(message, voiceStateId);
    if (passing.unit.heldVoiceState(message.voice) != message.voiceState) passing.unit.setParam(message, voiceStateId);
    for (int v = 0; v < kMaxVoices; ++v)
      ASSERT_EQ(passing.unit.heldVoiceState(v), plain.unit.heldVoiceState(v)) << "step " << step << " voice " << v;
    // A unit holds the state it was sent (the LFO knows active and idle only).
    const bool onlyActiveOrIdle = std::is_same_v<Joint, LfoUnit> && message.voiceState == 0;
    const int32_t held = onlyActiveOrIdle ? VOICE_IDLE : message.voiceState;
    ASSERT_EQ(plain.unit.heldVoiceState(message.voice), held) << "step " << step;
  }
}

TEST(EngineUnits, AVoiceStateHeldAlreadyIsPassedOverAsIfSent) {
  for (int voices : {kMaxVoices, 4}) {
    SCOPED_TRACE(voices);
    checkHeldStatesPassOver<AmplifierUnit, AmpMessage>(COutputAmp::kMsgVoiceState, voices);
    checkHeldStatesPassOver<LfoUnit, LfoMessage>(CLfo::kMsgVoiceState, voices);
    checkHeldStatesPassOver<MixerUnit, MixerMessage>(CSourceMixer::kMsgVoiceState, voices);
    checkHeldStatesPassOver<FilterUnit, FilterMessage>(CLadderFilter::kMsgVoiceState, voices);
    checkHeldStatesPassOver<RowsUnit, RowMessage>(CModulationRows::kMsgVoiceState, voices);
    // The noise keeps the state of a voice beyond its count in its last
    // voice: held and sent states meet there too.
    checkHeldStatesPassOver<NoiseUnit, NoiseMessage>(CNoiseGenerator::kMsgVoiceState, voices);
  }
}

// The mixer's joint sends each voice's modulation-mix balance to that voice,
// also in blocks that send it no state, and the same balance again once a
// level message or a new set-up has changed the levels in between.
TEST(EngineUnits, TheMixBalanceReachesItsVoiceWhateverTheStates) {
  UnitSetup setup;
  setup.geometry = UnitDimensions{kBlockLength, 12, kMaxVoices};
  MixerUnit mixer;
  ASSERT_EQ(mixer.prepare(setup), 0);
  VoiceSettings settings;
  settings.state = VOICE_ACTIVE;
  for (float step : {0.1f, 0.05f, 0.02f}) {
    for (int v = 0; v < 8; ++v) {
      settings.mixBalance = step * float(v);
      mixer.updateVoice(v, settings);
    }
    for (int v = 0; v < 8; ++v) {
      EXPECT_EQ(mixer.unit.targetLevel(v, CSourceMixer::kModulationMixChannel + 1), step * float(v)) << v;
      EXPECT_EQ(mixer.unit.targetLevel(v, CSourceMixer::kModulationMixChannel), 1.0f - step * float(v)) << v;
    }
  }
  settings.mixBalance = 0.25f;
  mixer.updateVoice(3, settings);
  mixer.setLevel(3, CSourceMixer::kModulationMixChannel + 1, 0.7f);
  mixer.updateVoice(3, settings);
  EXPECT_EQ(mixer.unit.targetLevel(3, CSourceMixer::kModulationMixChannel + 1), 0.25f);
  ASSERT_EQ(mixer.prepare(setup), 0);
  mixer.updateVoice(3, settings);
  EXPECT_EQ(mixer.unit.targetLevel(3, CSourceMixer::kModulationMixChannel + 1), 0.25f);
  EXPECT_EQ(mixer.unit.targetLevel(3, CSourceMixer::kModulationMixChannel), 0.75f);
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
