// The chorus's and the delay's lines inside the engine follow their settings
// and the rate: as long as the settings read, larger when a time, a slower
// tempo or a higher rate reads further, smaller when much less is read, and
// what they hold moves with them. While the settings stay the engine sounds
// bit for bit as with lines as long as their longest delay; when a time grows
// beyond what the lines hold, only the echo of the past they did not keep is
// missing, for one pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/EffectLineMemory.h"

using namespace lumo::engine;

namespace {

struct DelaySettings {
  float leftMs = 300.0f, rightMs = 400.0f;
  float feedback = 0.35f;
  float wet = 0.3f;
  int syncOn = 0;
  float tempo = 120.0f;
  float ratio = 1.0f;
};

class EffectLineSizing : public EngineFixture {
 protected:
  void start(float rate, bool fullLength) {
    SetUp();
    engine->setEffectLinesAtFullLength(fullLength);
    setSampleRate(rate);
  }
  // Two taps at depth 0.3 and 0.4 Hz, a third wet: the reference patch's chorus.
  void chorusOn() {
    EngineMessage m;
    m.on = 1;
    m.shape = 1;
    m.amount = 0.3f;
    m.rate = 0.4f;
    m.mix = 0.33f;
    send(m, MSG_CHORUS);
  }
  void delaySides(const DelaySettings& s) {
    for (int32_t type : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
      EngineMessage side;
      side.timeMs = type == MSG_DELAY_LEFT ? s.leftMs : s.rightMs;
      side.level = s.feedback;
      side.syncOn = s.syncOn;
      side.tempo = s.tempo;
      side.syncRatio = type == MSG_DELAY_LEFT ? s.ratio : -s.ratio;
      send(side, type);
    }
  }
  void delayOn(const DelaySettings& s) {
    delaySides(s);
    EngineMessage m;
    m.on = 1;
    m.amount = s.wet;
    send(m, MSG_DELAY);
  }
  struct Output {
    std::vector<float> left, right;
  };
  // Appends blocks of both channels.
  void render(int blocks, Output& out) {
    std::vector<float> left(std::size_t(44 * blocks)), right(left.size());
    engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
    out.left.insert(out.left.end(), left.begin(), left.end());
    out.right.insert(out.right.end(), right.begin(), right.end());
  }
  int blocksOf(float seconds, float rate) const { return int(seconds * rate / 44.0f) + 1; }
  int32_t delayLine() const { return engine->effectLineLength(kLinedDelay); }
};

long firstChangedSample(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return long(i);
  return -1;
}

TEST_F(EffectLineSizing, SizedLinesSoundAsFullLengthLinesAtEveryRateUpTo96kHz) {
  struct Case {
    const char* name;
    DelaySettings delay;
    std::vector<float> rates;
  };
  DelaySettings longest;
  longest.leftMs = 5000.0f;
  longest.rightMs = 3000.0f;
  longest.feedback = 0.6f;
  DelaySettings synced;
  synced.syncOn = 1;
  synced.tempo = 70.0f;
  synced.ratio = 2.0f;  // two beats left, half a beat right
  // At 96 kHz the longest time reads the last sample of lines of the longest delay.
  const Case cases[] = {{"the reference patch", DelaySettings{}, {44100.0f, 48000.0f, 88200.0f, 96000.0f}},
                        {"the longest time", longest, {96000.0f}},
                        {"two beats at 70 BPM", synced, {44100.0f, 48000.0f}}};
  for (const Case& c : cases) {
    for (float rate : c.rates) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz");
      Output outputs[2];
      int32_t lengths[2] = {};
      for (bool fullLength : {false, true}) {
        start(rate, fullLength);
        openVoiceChain(0);
        sawOnEveryVoice();
        chorusOn();
        delayOn(c.delay);
        engine->serviceEffectLines();
        Output& out = outputs[fullLength ? 1 : 0];
        noteOn(48);
        noteOn(55);
        render(blocksOf(0.2f, rate), out);
        noteOff(48);
        noteOff(55);
        const float longestMs = c.delay.syncOn != 0 ? 2.0f * 60000.0f / c.delay.tempo
                                                    : std::max(c.delay.leftMs, c.delay.rightMs);
        render(blocksOf(longestMs * 0.001f + 0.3f, rate), out);
        lengths[fullLength ? 1 : 0] = delayLine();
      }
      EXPECT_EQ(firstChangedSample(outputs[0].left, outputs[1].left), -1);
      EXPECT_EQ(firstChangedSample(outputs[0].right, outputs[1].right), -1);
      if (&c == &cases[0]) {
        EXPECT_LT(lengths[0], lengths[1] / 5) << "the sized lines are far shorter";
      }
    }
  }
}

TEST_F(EffectLineSizing, TheReferencePatchsLinesTakeLittleMemoryAt44And48kHz) {
  // 400 ms of the delay and 100 ms of the chorus, each with room to grow by a
  // quarter: against 9.2 MB of lines as long as their longest delay at 96 kHz.
  for (float rate : {44100.0f, 48000.0f}) {
    start(rate, false);
    chorusOn();
    delayOn(DelaySettings{});
    engine->serviceEffectLines();
    Output out;
    render(1, out);
    ASSERT_TRUE(engine->effectHasLines(kLinedChorus));
    ASSERT_TRUE(engine->effectHasLines(kLinedDelay));
    EXPECT_LE(engine->effectLineBytes(), std::size_t(520) * 1024) << rate;
    EXPECT_GE(delayLine(), int32_t(0.4f * rate) + 1) << rate;
  }
}

TEST_F(EffectLineSizing, AGrowingTimeKeepsThePastTheLinesHeld) {
  // Bursts of the test tone at 0 and 250 ms; at 300 ms the time grows from
  // 100 ms to 1 s, without feedback. The lines held about 128 ms: the second
  // burst comes back a second later as with lines of any length, the first
  // one's echo (due at 1 s) is missing, and nothing else differs.
  constexpr float kRate = 48000.0f;
  constexpr int kBurst = 10;  // blocks
  const int secondBurst = blocksOf(0.25f, kRate), change = blocksOf(0.3f, kRate);
  Output outputs[2];
  for (bool fullLength : {false, true}) {
    start(kRate, fullLength);
    DelaySettings s;
    s.leftMs = s.rightMs = 100.0f;
    s.feedback = 0.0f;
    s.wet = 1.0f;
    delayOn(s);
    engine->serviceEffectLines();
    Output& out = outputs[fullLength ? 1 : 0];
    for (int burstAt : {0, secondBurst}) {
      render(burstAt - int(out.left.size() / 44), out);
      setTestTone(true);
      render(kBurst, out);
      setTestTone(false);
    }
    render(change - int(out.left.size() / 44), out);
    const int32_t before = delayLine();
    s.leftMs = s.rightMs = 1000.0f;
    delaySides(s);
    EXPECT_EQ(engine->effectLinesNeedService(), !fullLength) << "larger lines wanted";
    engine->serviceEffectLines();  // as the plug-in's worker does after the callback
    render(blocksOf(1.5f, kRate), out);
    if (!fullLength) {
      EXPECT_LT(before, int32_t(0.15f * kRate));
      EXPECT_GE(delayLine(), int32_t(kRate) + 1);
    }
  }
  // The first burst's samples 0..439 come back 48001 samples later.
  const std::size_t echoFrom = 48001, echoTo = echoFrom + 44 * kBurst;
  const Output& sized = outputs[0];
  const Output& full = outputs[1];
  ASSERT_EQ(sized.left.size(), full.left.size());
  double missing = 0.0, heard = 0.0;
  for (std::size_t i = 0; i < sized.left.size(); ++i) {
    if (i >= echoFrom && i < echoTo) {
      EXPECT_EQ(sized.left[i], 0.0f) << i;
      missing += double(full.left[i]) * full.left[i];
      continue;
    }
    ASSERT_EQ(sized.left[i], full.left[i]) << i;
    ASSERT_EQ(sized.right[i], full.right[i]) << i;
    if (i >= echoFrom + 44 * std::size_t(secondBurst - 1)) heard += double(sized.left[i]) * sized.left[i];
  }
  EXPECT_GT(missing, 1.0) << "lines of the longest delay echo the first burst";
  EXPECT_GT(heard, 1.0) << "the second burst's echo";
}

TEST_F(EffectLineSizing, LinesFollowTheTempoOfASynchronisedTime) {
  // One beat on each side: 500 ms at 120 BPM, 1500 ms at 40, 250 ms at 240.
  constexpr float kRate = 48000.0f;
  start(kRate, false);
  DelaySettings s;
  s.syncOn = 1;
  s.ratio = 1.0f;
  s.wet = 0.5f;
  delayOn(s);
  engine->serviceEffectLines();
  Output out;
  render(1, out);
  const int32_t at120 = delayLine();
  EXPECT_GE(at120, 24001);
  for (float tempo : {40.0f, 240.0f}) {
    s.tempo = tempo;
    delaySides(s);
    render(40, out);  // the crossfade to the new time ends
    EXPECT_TRUE(engine->effectLinesNeedService()) << tempo;
    engine->serviceEffectLines();
    render(1, out);
    const int32_t samples = int32_t(60.0f / tempo * kRate) + 1;
    EXPECT_GE(delayLine(), samples) << tempo;
    EXPECT_LE(delayLine(), samples * 3 / 2) << tempo;
    engine->serviceEffectLines();  // frees the lines let go
    EXPECT_EQ(engine->effectLineBytes(),
              (CStereoDelay::lineMemoryLength(delayLine()) +
               CChorus::lineMemoryLength(engine->effectLineLength(kLinedChorus))) *
                  sizeof(float));
  }
}

TEST_F(EffectLineSizing, ARateChangeResizesTheLines) {
  // 5 s on both sides: above 96 kHz the lines reach as far as the time asks.
  start(48000.0f, false);
  DelaySettings s;
  s.leftMs = s.rightMs = 5000.0f;
  delayOn(s);
  engine->serviceEffectLines();
  Output out;
  render(1, out);
  EXPECT_GE(delayLine(), 240001);
  for (float rate : {192000.0f, 44100.0f}) {
    setSampleRate(rate);
    EXPECT_TRUE(engine->effectLinesNeedService()) << rate;
    engine->serviceEffectLines();
    render(1, out);
    const int32_t samples = int32_t(5.0f * rate);
    EXPECT_GE(delayLine(), samples) << rate;
    EXPECT_LE(delayLine(), samples * 3 / 2) << rate;
  }
}

}  // namespace
