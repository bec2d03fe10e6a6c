// The stereo delay's and the chorus's lines as long as their settings read,
// against lines as long as their longest delay (at 96 kHz and below the
// length every line had before the lines followed their settings): the same
// samples bit for bit at every rate up to 96 kHz while the settings stay or
// move within what the lines hold, down to lines exactly as long as the
// settings need.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "EffectsTestSupport.h"
#include "engine/units/chorus/Chorus.h"
#include "engine/units/delay/StereoDelay.h"

namespace {

constexpr float kRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f};

// Index of the first sample that differs in its bits, -1 when none.
long firstDifferentSample(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return long(i);
  return -1;
}

// Renders noise through an effect in engine blocks, calling `beforeBlock`
// with the block's number first; both channels, left then right.
template <class Effect>
std::vector<float> renderNoise(Effect& effect, std::size_t samples, const std::function<void(Effect&, int)>& beforeBlock) {
  const std::vector<float> left = lumo::test::whiteNoise(samples, 21);
  const std::vector<float> right = lumo::test::whiteNoise(samples, 22);
  std::vector<float> out(2 * samples);
  int block = 0;
  for (std::size_t at = 0; at < samples; at += 44, ++block) {
    const int n = int(std::min<std::size_t>(44, samples - at));
    if (beforeBlock) beforeBlock(effect, block);
    effect.render(left.data() + at, right.data() + at, out.data() + at, out.data() + samples + at, n);
  }
  return out;
}

// ---- Stereo delay ----

struct DelaySetting {
  float leftMs, rightMs;
  int syncOn = 0;
  float tempo = 120.0f;
  float ratio = 1.0f;
};

struct LineDelayCase {
  const char* name;
  std::vector<DelaySetting> settings;  // in turn, one every `blocksEach` blocks
  int blocksEach;
  float feedback;
  std::vector<float> rates = {44100.0f, 48000.0f, 88200.0f, 96000.0f};
};

void applyDelaySetting(CStereoDelay& delay, const DelaySetting& s, float feedback) {
  for (int id : {CStereoDelay::kMsgLeft, CStereoDelay::kMsgRight}) {
    DelayMessage m;
    m.time = id == CStereoDelay::kMsgLeft ? s.leftMs : s.rightMs;
    m.feedback = feedback;
    m.syncOn = s.syncOn;
    m.tempo = s.tempo;
    m.syncRatio = id == CStereoDelay::kMsgLeft ? s.ratio : -s.ratio;
    delay.setParam(m, id);
  }
}

// The longest line any of the case's settings needs at the rate.
int32_t delayLineNeeded(const LineDelayCase& c, float rate) {
  CStereoDelay probe;
  EXPECT_EQ(probe.init(44100, 44), 0);
  probe.setSampleRate(rate);
  int32_t needed = 0;
  for (const DelaySetting& s : c.settings) {
    applyDelaySetting(probe, s, c.feedback);
    probe.start();
    needed = std::max(needed, probe.lineLengthNeeded());
  }
  return needed;
}

std::vector<float> renderDelay(const LineDelayCase& c, float rate, bool fullLength) {
  auto delay = std::make_unique<CStereoDelay>();
  EXPECT_EQ(delay->init(44100, 44), 0);
  delay->setSampleRate(rate);
  const int32_t needed = delayLineNeeded(c, rate);
  std::vector<float> memory;
  if (fullLength) {
    EXPECT_EQ(delay->allocateLines(), 0);
    EXPECT_EQ(delay->lineLength(), delay->longestLineLength());
  } else {
    memory.assign(CStereoDelay::lineMemoryLength(needed), 0.0f);
    EXPECT_TRUE(delay->attachLines(memory.data(), memory.size()));
  }
  applyDelaySetting(*delay, c.settings[0], c.feedback);
  DelayMessage wet;
  wet.wet = 0.6f;
  delay->setParam(wet, CStereoDelay::kMsgWet);
  delay->start();
  // Long enough for the longest time's echoes, and for every setting in turn.
  const std::size_t samples = std::max(std::size_t(needed) + std::size_t(rate * 0.3f),
                                       std::size_t(c.blocksEach) * 44 * (c.settings.size() + 1));
  return renderNoise<CStereoDelay>(*delay, samples, [&](CStereoDelay& d, int block) {
    if (block > 0 && block % c.blocksEach == 0)
      applyDelaySetting(d, c.settings[std::size_t(block / c.blocksEach) % c.settings.size()], c.feedback);
  });
}

TEST(EffectLineLength, DelayLinesAsLongAsTheirTimesSoundAsFullLengthLines) {
  const LineDelayCase cases[] = {
      {"the reference patch's 300 and 400 ms", {{300.0f, 400.0f}}, 1000, 0.35f},
      {"the shortest times", {{0.0f, 0.5f}}, 1000, 0.9f},
      // At 96 kHz the longest time reads the line's last sample.
      {"the longest time, and just under it", {{5000.0f, 4999.9f}}, 1000, 0.5f, {44100.0f, 96000.0f}},
      {"one beat at 60 BPM, a quarter beat at 150", {{0.0f, 0.0f, 1, 60.0f, 1.0f}, {0.0f, 0.0f, 1, 150.0f, 4.0f}}, 300,
       0.6f},
      {"times moving within the lines", {{300.0f, 400.0f}, {250.0f, 420.0f}, {120.0f, 90.0f}, {410.0f, 5.0f}}, 150,
       0.8f},
  };
  for (const LineDelayCase& c : cases) {
    for (float rate : c.rates) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
      EXPECT_EQ(firstDifferentSample(renderDelay(c, rate, false), renderDelay(c, rate, true)), -1);
    }
  }
}

// ---- Chorus ----

struct LineChorusCase {
  const char* name;
  std::vector<ChorusMessage> settings;  // in turn, one every `blocksEach` blocks
  int blocksEach;
};

ChorusMessage chorusSetting(int type, float depth, float rate, float baseMs, float spreadDepth) {
  ChorusMessage m;
  m.type = type;
  m.depth = depth;
  m.rate = rate;
  m.delayTime = baseMs;
  m.mix = 0.7f;
  m.spreadRate = 0.5f;
  m.spreadDepth = spreadDepth;
  return m;
}

int32_t chorusLineNeeded(const LineChorusCase& c, float rate) {
  CChorus probe;
  EXPECT_EQ(probe.init(ChorusMessage{}), 0);
  probe.setSampleRate(rate);
  int32_t needed = 0;
  for (const ChorusMessage& m : c.settings) {
    probe.setParam(m, CChorus::kMsgSettings);
    needed = std::max(needed, probe.lineLengthNeeded());
  }
  return needed;
}

std::vector<float> renderChorus(const LineChorusCase& c, float rate, bool fullLength) {
  auto chorus = std::make_unique<CChorus>();
  EXPECT_EQ(chorus->init(ChorusMessage{}), 0);
  chorus->setSampleRate(rate);
  std::vector<float> memory;
  if (fullLength) {
    EXPECT_EQ(chorus->allocateLines(), 0);
  } else {
    memory.assign(CChorus::lineMemoryLength(chorusLineNeeded(c, rate)), 0.0f);
    EXPECT_TRUE(chorus->attachLines(memory.data(), memory.size()));
  }
  chorus->setParam(c.settings[0], CChorus::kMsgSettings);
  chorus->start();
  // The fast cases' taps swing through their whole range, the spread's reaches its widest.
  const auto samples = std::size_t(rate * 0.6f);
  return renderNoise<CChorus>(*chorus, samples, [&](CChorus& ch, int block) {
    if (block > 0 && block % c.blocksEach == 0)
      ch.setParam(c.settings[std::size_t(block / c.blocksEach) % c.settings.size()], CChorus::kMsgSettings);
  });
}

TEST(EffectLineLength, ChorusLinesAsLongAsTheirTapsReachSoundAsFullLengthLines) {
  // The plug-in sends a base delay of 20 ms and a spread of 0.25; the
  // others reach the chorus's own limits.
  const LineChorusCase cases[] = {
      {"the reference patch: two taps at depth 0.3", {chorusSetting(1, 0.3f, 0.4f, 20.0f, 0.25f)}, 1000},
      {"three taps at full depth, fast", {chorusSetting(2, 1.0f, 40.0f, 20.0f, 0.25f)}, 1000},
      {"the longest base delay and spread", {chorusSetting(2, 1.0f, 30.0f, 200.0f, 1.0f)}, 1000},
      {"base delay 0", {chorusSetting(2, 1.0f, 3.0f, 0.0f, 0.0f)}, 1000},
      {"types, depths and base delays moving",
       {chorusSetting(0, 0.0f, 1.0f, 20.0f, 0.25f), chorusSetting(2, 1.0f, 9.0f, 35.0f, 0.6f),
        chorusSetting(1, 0.5f, 2.0f, 5.0f, 0.1f)},
       200},
  };
  for (const LineChorusCase& c : cases) {
    for (float rate : kRates) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
      EXPECT_EQ(firstDifferentSample(renderChorus(c, rate, false), renderChorus(c, rate, true)), -1);
    }
  }
}

}  // namespace
