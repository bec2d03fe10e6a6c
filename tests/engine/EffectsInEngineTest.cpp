// The master-bus effects inside the engine, driven by its messages and
// setters: switching on and off (the lines start empty again), the delay at
// wet 0 leaving the bus bit for bit alone, the chorus widening a centred
// signal, the longest delay landing on its sample at every rate, the
// formant filter's accessors and its modulation destinations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "EffectsTestSupport.h"
#include "EngineFixture.h"
#include "engine/dsp/ModulationIds.h"

using namespace lumo::engine;

namespace {

class EffectsInEngine : public EngineFixture {
 protected:
  void chorus(int on, float mix = 0.5f, int type = 2) {
    EngineMessage m;
    m.on = on;
    m.amount = 0.8f;  // depth
    m.rate = 1.0f;
    m.shape = type;
    m.mix = mix;
    send(m, MSG_CHORUS);
    engine->serviceEffectLines();  // the lines arrive with the next block
  }
  void delay(int on, float wet, float timeMs = 100.0f, float feedback = 0.5f) {
    for (int32_t type : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
      EngineMessage side;
      side.timeMs = timeMs;
      side.level = feedback;
      side.tempo = 120.0f;
      side.syncRatio = 1.0f;
      send(side, type);
    }
    EngineMessage m;
    m.on = on;
    m.amount = wet;
    send(m, MSG_DELAY);
    engine->serviceEffectLines();
  }
  // Renders blocks into both channels.
  void render(int blocks, std::vector<float>& left, std::vector<float>& right) {
    left.assign(std::size_t(44 * blocks), 0.0f);
    right.assign(left.size(), 0.0f);
    engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
  }
};

TEST_F(EffectsInEngine, SwitchedOffAndOnAgainAnEffectStartsFromSilence) {
  for (const char* effect : {"chorus", "delay"}) {
    SetUp();
    auto set = [&](int on) {
      if (effect[0] == 'c')
        chorus(on, 1.0f);
      else
        delay(on, 1.0f, 500.0f, 0.9f);
    };
    std::vector<float> left, right;
    set(1);
    setTestTone(true);
    render(200, left, right);
    setTestTone(false);
    set(0);
    render(2, left, right);
    set(1);
    render(600, left, right);  // longer than the reach of both effects' lines
    for (std::size_t i = 0; i < left.size(); ++i) {
      ASSERT_EQ(left[i], 0.0f) << effect << " " << i;
      ASSERT_EQ(right[i], 0.0f) << effect << " " << i;
    }
  }
}

TEST_F(EffectsInEngine, DelayOnAtWetZeroLeavesTheBusBitExact) {
  // The plug-in's default sound has the delay on at wet 0.
  openVoiceChain(0);
  std::vector<float> plainLeft, plainRight, left, right;
  noteOn(60);
  render(300, plainLeft, plainRight);

  SetUp();
  openVoiceChain(0);
  delay(1, 0.0f);
  noteOn(60);
  render(300, left, right);
  EXPECT_EQ(left, plainLeft);
  EXPECT_EQ(right, plainRight);
}

TEST_F(EffectsInEngine, ChorusOnWidensACentredSignal) {
  // The test tone is the same on both sides; the chorus's lines read apart.
  setTestTone(true);
  std::vector<float> left, right;
  render(100, left, right);
  EXPECT_EQ(left, right);
  chorus(1);
  render(2000, left, right);
  double difference = 0.0, sum = 0.0;
  for (std::size_t i = left.size() / 2; i < left.size(); ++i) {
    difference += double(left[i] - right[i]) * (left[i] - right[i]);
    sum += double(left[i] + right[i]) * (left[i] + right[i]);
  }
  EXPECT_GT(difference / sum, 0.01) << "side energy against mid energy";
}

TEST_F(EffectsInEngine, DelayRepeatsAShortBurstAtItsTime) {
  // A short burst of the test tone comes back 100 ms later, then at half level.
  delay(1, 0.5f, 100.0f, 0.5f);
  std::vector<float> left, right;
  render(200, left, right);  // the wet level settles
  setTestTone(true);
  render(1, left, right);
  setTestTone(false);
  render(300, left, right);
  auto energyAt = [&](std::size_t from) {
    double e = 0.0;
    for (std::size_t i = from; i < from + 44; ++i) e += double(left[i]) * left[i];
    return e;
  };
  const std::size_t period = 4411;  // 100 ms of samples, plus one
  EXPECT_EQ(energyAt(period - 44 - 50), 0.0) << "nothing before the echo";
  const double first = energyAt(period - 44);
  const double second = energyAt(2 * period - 44);
  EXPECT_GT(first, 1e-4);
  EXPECT_NEAR(second / first, 0.25, 0.01) << "feedback 0.5: a quarter of the energy";
}

// The longest time, 5000 ms, at every rate, with the lines the engine gives
// the delay for it: a burst of the test tone comes back whole exactly the
// time's samples plus one later (wet level 1, no feedback), and nothing before.
TEST_F(EffectsInEngine, TheLongestDelayLandsOnItsSampleAtEveryRate) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    SCOPED_TRACE(rate);
    const std::size_t due = std::size_t(5.0 * double(rate)) + 1;
    // The bus from the burst's block on, through the delay or without it.
    auto run = [&](bool delayOn) {
      SetUp();
      setSampleRate(rate);
      std::vector<float> left, right, out;
      if (delayOn) {
        for (int32_t type : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
          EngineMessage side;
          side.timeMs = 5000.0f;
          side.level = 0.0f;
          send(side, type);
        }
        render(1, left, right);  // the times ask for their lines
        EngineMessage m;
        m.on = 1;
        m.amount = 1.0f;
        EXPECT_TRUE(engine->postMessage(m, MSG_DELAY));
        render(1, left, right);
        engine->serviceEffectLines();
      }
      render(200, left, right);  // the wet level settles
      if (delayOn) {
        EXPECT_GE(engine->effectLineLength(kLinedDelay), int32_t(due));
      }
      setTestTone(true);
      render(1, left, right);
      setTestTone(false);
      out = left;
      render(int(due / 44) + 3, left, right);
      out.insert(out.end(), left.begin(), left.end());
      return out;
    };
    const std::vector<float> dry = run(false);
    const std::vector<float> wet = run(true);
    ASSERT_NE(lumo::test::firstAbove(dry, 0.0f), -1) << "the burst";
    ASSERT_LT(lumo::test::firstAbove(dry, 0.0f), 44) << "the burst";
    EXPECT_EQ(lumo::test::firstAbove(wet, 0.0f), lumo::test::firstAbove(dry, 0.0f) + long(due));
    int moved = 0;  // samples of the burst that did not come back as they went in
    for (std::size_t k = 0; k < 44; ++k) moved += std::memcmp(&wet[k + due], &dry[k], sizeof(float)) != 0;
    EXPECT_EQ(moved, 0);
  }
}

// The lines exist only while their effect is on (the clippers' histories
// while soft clip is on): a switch, posted or applied directly, leaves the
// effect waiting until a provider runs (posting never allocates); lines
// prepared for a program come with it; and a switched-off effect's memory
// is freed by the next provider.
TEST_F(EffectsInEngine, LineMemoryFollowsTheSwitches) {
  struct Case {
    int effect;
    int32_t type;
    std::size_t bytes;  // 0: the chorus's or the delay's two lines, as long as they are
  };
  const Case cases[] = {
      {kLinedChorus, MSG_CHORUS, 0},
      {kLinedDelay, MSG_DELAY, 0},
      {kLinedClippers, MSG_SOFT_CLIP,
       (CSourceMixer::kClipperHistoryFloats + COutputAmp::kClipperHistoryFloats) * sizeof(float)}};
  std::vector<float> left, right;
  for (const Case& c : cases) {
    SetUp();
    auto bytesHeld = [&] {
      if (c.bytes != 0) return c.bytes;
      const int32_t length = engine->effectLineLength(c.effect);
      return (c.effect == kLinedChorus ? CChorus::lineMemoryLength(length) : CStereoDelay::lineMemoryLength(length)) *
             sizeof(float);
    };
    EXPECT_EQ(engine->effectLineBytes(), 0u) << "nothing while switched off";
    EngineMessage m;
    m.on = 1;
    m.amount = 0.5f;
    m.mix = 0.5f;
    ASSERT_TRUE(engine->postMessage(m, c.type));
    EXPECT_EQ(engine->effectLineBytes(), 0u) << "posting allocates nothing";
    render(1, left, right);
    EXPECT_FALSE(engine->effectHasLines(c.effect));
    EXPECT_TRUE(engine->effectLinesNeedService()) << "the switched-on effect waits for its lines";
    engine->serviceEffectLines();
    const std::size_t provided = engine->effectLineBytes();
    EXPECT_GT(provided, 0u) << "allocated by the provider";
    render(1, left, right);
    EXPECT_TRUE(engine->effectHasLines(c.effect));
    EXPECT_EQ(provided, bytesHeld());
    EXPECT_FALSE(engine->effectLinesNeedService());

    m.on = 0;
    ASSERT_TRUE(engine->postMessage(m, c.type));
    render(1, left, right);
    EXPECT_FALSE(engine->effectHasLines(c.effect));
    EXPECT_TRUE(engine->effectLinesNeedService()) << "memory waits to be freed";
    EXPECT_EQ(engine->effectLineBytes(), provided);
    engine->serviceEffectLines();
    EXPECT_EQ(engine->effectLineBytes(), 0u);
    EXPECT_FALSE(engine->effectLinesNeedService());

    m.on = 1;
    send(m, c.type);
    render(3, left, right);
    EXPECT_FALSE(engine->effectHasLines(c.effect));
    EXPECT_TRUE(engine->effectLinesNeedService()) << "an effect waits for its lines";
    engine->serviceEffectLines();
    render(1, left, right);
    EXPECT_TRUE(engine->effectHasLines(c.effect));
    EXPECT_EQ(engine->effectLineBytes(), provided);

    // Prepared ahead of a program applied while no render runs: held from
    // its first block, with nothing left to provide.
    m.on = 0;
    send(m, c.type);
    render(1, left, right);
    engine->serviceEffectLines();
    ASSERT_EQ(engine->effectLineBytes(), 0u);
    lumo::engine::LineHandOver prepared[lumo::engine::kLinedEffectCount];
    const int count = engine->prepareEffectLines(1u << c.effect, prepared);
    ASSERT_EQ(count, 1);
    m.on = 1;
    send(m, c.type);
    engine->takePreparedEffectLines(prepared, count);
    EXPECT_TRUE(engine->effectHasLines(c.effect));
    EXPECT_FALSE(engine->effectLinesNeedService());
    render(1, left, right);
    EXPECT_TRUE(engine->effectHasLines(c.effect));

    // Prepared for a program that leaves the effect off: given back, freed
    // by the next provider.
    m.on = 0;
    send(m, c.type);
    render(1, left, right);
    engine->serviceEffectLines();
    ASSERT_EQ(engine->prepareEffectLines(1u << c.effect, prepared), 1);
    engine->takePreparedEffectLines(prepared, 1);
    EXPECT_FALSE(engine->effectHasLines(c.effect));
    EXPECT_TRUE(engine->effectLinesNeedService());
    engine->serviceEffectLines();
    EXPECT_EQ(engine->effectLineBytes(), 0u);
  }

  // The delay on at wet level 0 (a new sound's default) is not heard: no lines.
  SetUp();
  EngineMessage wet;
  wet.on = 1;
  const auto setWetLevel = [&](float amount) {
    wet.amount = amount;
    ASSERT_TRUE(engine->postMessage(wet, MSG_DELAY));
  };
  ASSERT_NO_FATAL_FAILURE(setWetLevel(0.0f));
  render(1, left, right);
  EXPECT_FALSE(engine->effectHasLines(kLinedDelay));
  EXPECT_EQ(engine->effectLineBytes(), 0u);
  ASSERT_NO_FATAL_FAILURE(setWetLevel(0.3f));
  render(1, left, right);
  EXPECT_TRUE(engine->effectLinesNeedService());
  engine->serviceEffectLines();
  render(1, left, right);
  EXPECT_TRUE(engine->effectHasLines(kLinedDelay));
  ASSERT_NO_FATAL_FAILURE(setWetLevel(0.0f));
  render(1, left, right);
  EXPECT_TRUE(engine->effectHasLines(kLinedDelay)) << "heard while the level glides down";
  // Kept a while at 0, so that a delay thrown in and out is not given its
  // memory and freed each time; then let go.
  const int blocksKept = int(CLumo::kSilentDelayKept * 44100.0f / 44.0f);
  render(blocksKept / 2, left, right);
  EXPECT_TRUE(engine->effectHasLines(kLinedDelay));
  ASSERT_NO_FATAL_FAILURE(setWetLevel(0.3f));
  render(1, left, right);
  EXPECT_FALSE(engine->effectLinesNeedService()) << "back in with the lines it kept";
  ASSERT_NO_FATAL_FAILURE(setWetLevel(0.0f));
  render(blocksKept + 60, left, right);
  EXPECT_FALSE(engine->effectHasLines(kLinedDelay));
  engine->serviceEffectLines();
  EXPECT_EQ(engine->effectLineBytes(), 0u);
  // Switched off, the delay lets them go at once.
  ASSERT_NO_FATAL_FAILURE(setWetLevel(0.3f));
  render(1, left, right);
  engine->serviceEffectLines();
  render(1, left, right);
  ASSERT_TRUE(engine->effectHasLines(kLinedDelay));
  wet.on = 0;
  ASSERT_TRUE(engine->postMessage(wet, MSG_DELAY));
  render(1, left, right);
  EXPECT_FALSE(engine->effectHasLines(kLinedDelay));
}

// Until its lines arrive, an effect sounds as with empty lines that forget
// at once: the delay's echo of those blocks is missing and nothing else
// changes; the chorus's wet part (which sets left and right apart) is silent.
TEST_F(EffectsInEngine, AnEffectWaitingForItsLinesSoundsAsWithEmptyLines) {
  constexpr int kWaiting = 30;  // blocks before the lines arrive
  auto delayed = [&](bool late, std::vector<float>& left, std::vector<float>& right) {
    SetUp();
    setTestTone(true);
    for (int32_t type : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
      EngineMessage side;
      side.timeMs = 100.0f;
      side.level = 0.0f;  // one echo
      send(side, type);
    }
    EngineMessage m;
    m.on = 1;
    m.amount = 0.5f;
    if (late) {
      send(m, MSG_DELAY);
      render(kWaiting, left, right);
      engine->serviceEffectLines();
    } else {
      lumo::engine::LineHandOver prepared[lumo::engine::kLinedEffectCount];
      const int count = engine->prepareEffectLines(1u << kLinedDelay, prepared);
      ASSERT_EQ(count, 1);
      send(m, MSG_DELAY);
      engine->takePreparedEffectLines(prepared, count);
    }
    render(400, left, right);
  };
  std::vector<float> aheadLeft, aheadRight, waitLeft, waitRight, lateLeft, lateRight;
  delayed(false, aheadLeft, aheadRight);
  delayed(true, lateLeft, lateRight);
  // The late run's vectors start when its lines arrive: sample i lies at
  // i + shift since the delay was switched on, in both runs.
  const std::size_t shift = std::size_t(44 * kWaiting);
  std::size_t differing = 0;
  for (std::size_t i = 0; i + shift < aheadLeft.size(); ++i) {
    const std::size_t t = i + shift;
    const bool echoOfWaiting = t >= 4400 && t < 4420 + shift;  // 100 ms later
    if (!echoOfWaiting) {
      ASSERT_EQ(lateLeft[i], aheadLeft[t]) << t;
      ASSERT_EQ(lateRight[i], aheadRight[t]) << t;
    } else if (lateLeft[i] != aheadLeft[t]) {
      ++differing;
    }
  }
  EXPECT_GT(differing, shift * 9 / 10) << "the echo of the waiting blocks is missing";

  SetUp();
  setTestTone(true);
  EngineMessage m;
  m.on = 1;
  m.amount = 0.8f;
  m.rate = 1.0f;
  m.shape = 2;
  m.mix = 0.5f;
  send(m, MSG_CHORUS);
  render(kWaiting, waitLeft, waitRight);
  EXPECT_EQ(waitLeft, waitRight) << "no wet signal while waiting";
  engine->serviceEffectLines();
  render(400, lateLeft, lateRight);
  EXPECT_NE(lateLeft, lateRight) << "the lines read apart once they arrived";
}

TEST_F(EffectsInEngine, FormantAccessorsReadTheFilter) {
  engine->setFormantPointX(5, 0.8f);
  engine->setFormantPointY(7, 0.5f);  // any point above the vowels is the cursor
  float x = 0, y = 0, radius = 0;
  EXPECT_TRUE(engine->getFormantPoint(6, x, y));
  EXPECT_FLOAT_EQ(x, 0.8f);
  EXPECT_FLOAT_EQ(y, 0.5f);
  EXPECT_FALSE(engine->getFormantPoint(5, x, y)) << "true once after each change";
  EXPECT_TRUE(engine->getFormantCursorRadius(radius));
  EXPECT_FLOAT_EQ(radius, 0.3f);
  engine->setFormantPoint(-4, 0.2f, 0.9f);  // below 0: the first vowel
  engine->getFormantPoint(0, x, y);
  EXPECT_FLOAT_EQ(x, 0.2f);
  EXPECT_FLOAT_EQ(y, 0.9f);
}

TEST_F(EffectsInEngine, FormantCursorTakesItsModulationDestinations) {
  openVoiceChain(0);
  engine->setFormantOn(1);
  engine->setFormantPointX(5, 0.5f);
  engine->setFormantPointY(5, 0.5f);
  for (int v = 0; v < 32; ++v) {
    ASSERT_EQ(engine->connectModulation(SRC_VELOCITY, DST_FORMANT_X, v), 0);
    ASSERT_EQ(engine->connectModulation(SRC_VELOCITY, DST_FORMANT_Y, v), 0);
  }
  noteOn(60, 32);
  renderBlocks(20);
  float mx, my;
  engine->formantFilter().modulatedCursor(mx, my);
  EXPECT_NEAR(mx, 0.5f + 32.0f / 127.0f, 1e-3f);
  EXPECT_NEAR(my, 0.5f + 32.0f / 127.0f, 1e-3f);
  for (int v = 0; v < 32; ++v) engine->disconnectModulation(DST_FORMANT_X, SRC_VELOCITY, v);
  renderBlocks(2);
  engine->formantFilter().modulatedCursor(mx, my);
  EXPECT_FLOAT_EQ(mx, 0.5f);
}

}  // namespace
