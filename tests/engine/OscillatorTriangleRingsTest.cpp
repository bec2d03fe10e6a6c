// The triangle's rings lent to a bank (as the engine does while a triangle
// plays) give the samples of a bank that owns them, across their coming and
// going; without them a triangle is silent and starts when they come. Whether
// a bank wants them is answered as by a look over every voice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "OscillatorTestSupport.h"
#include "tests/support/PlainPaths.h"

namespace {

using lumo::engine::kBlockLength;
using lumo::test::BankRig;
using lumo::test::VoiceSettings;

struct Waves {
  int saw, pulse, triangle, triangleSaw;
};

void setWaves(BankRig& rig, int voice, Waves w) { rig.waves(voice, w.saw, w.pulse, w.triangle, w.triangleSaw); }

// Renders one block on both rigs and compares every playing voice's port bit for bit.
void renderAndCompare(BankRig& own, BankRig& lent, int voices, int blocks) {
  for (int b = 0; b < blocks; ++b) {
    own.renderBlock();
    lent.renderBlock();
    for (int v = 0; v < voices; ++v) {
      const float* a = own.ports[v]->samples;
      const float* c = lent.ports[v]->samples;
      ASSERT_EQ(std::memcmp(a, c, sizeof(float) * kBlockLength), 0) << "voice " << v << " block " << b;
    }
  }
}

TEST(OscillatorTriangleRings, LentRingsGiveTheSamplesOfOwnRingsBitForBit) {
  BankRig own;
  BankRig lent(1, 0, 44100.0f, true);
  ASSERT_EQ(own.initResult, 0);
  ASSERT_EQ(lent.initResult, 0);
  // The bank that owns its rings works its waveform flags out every block:
  // the lent rings' coming and going must reach the flags of a settled voice.
  lumo::engine::PlainPaths::allowSettledWaves(own.bank, false);
  EXPECT_FALSE(lent.bank.hasTriangleRings());
  std::vector<float> first(lent.bank.triangleRingFloats(), 0.0f);
  ASSERT_TRUE(lent.bank.attachTriangleRings(first.data(), first.size()));
  EXPECT_FALSE(lent.bank.attachTriangleRings(first.data(), first.size())) << "one block at a time";

  // A pulse, a saw, a triangle with the saw mixed in, a triangle with a moving width.
  const Waves start[] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}, {0, 1, 1, 0}};
  const float pitches[] = {110.0f, 233.0f, 440.0f, 1250.0f};
  for (int v = 0; v < 4; ++v) {
    for (BankRig* rig : {&own, &lent}) {
      setWaves(*rig, v, start[v]);
      rig->play(v, VoiceSettings{pitches[v], 0.3f + 0.1f * v});
    }
  }
  renderAndCompare(own, lent, 4, 60);
  EXPECT_TRUE(lent.bank.trianglesWanted());

  // Every triangle off: once faded out the rings can go; the pulse and the
  // saw play on (the pulse writes its triangle feed to the scratch pair).
  for (BankRig* rig : {&own, &lent}) {
    setWaves(*rig, 2, {1, 0, 0, 0});
    setWaves(*rig, 3, {0, 1, 0, 0});
  }
  int faded = 0;
  while (lent.bank.trianglesWanted() && faded < 1000) {
    renderAndCompare(own, lent, 4, 1);
    ++faded;
  }
  ASSERT_FALSE(lent.bank.trianglesWanted());
  EXPECT_GT(faded, 100) << "the triangle fades out before its rings go";
  lent.bank.detachTriangleRings();
  EXPECT_FALSE(lent.bank.hasTriangleRings());
  renderAndCompare(own, lent, 4, 30);

  // Fresh rings, then triangles on again over a running pulse and saw: the
  // restart of a switched-on triangle drops what the own rings held ahead.
  std::vector<float> second(lent.bank.triangleRingFloats(), 0.0f);
  ASSERT_TRUE(lent.bank.attachTriangleRings(second.data(), second.size()));
  for (BankRig* rig : {&own, &lent}) {
    setWaves(*rig, 0, {0, 1, 1, 0});
    setWaves(*rig, 1, {1, 0, 1, 1});
    rig->voices[3].width = 0.7f;
  }
  renderAndCompare(own, lent, 4, 60);
}

TEST(OscillatorTriangleRings, ATriangleWithoutItsRingsIsSilentAndStartsWhenTheyCome) {
  BankRig lent(1, 0, 44100.0f, true);
  ASSERT_EQ(lent.initResult, 0);
  lent.waves(0, 1, 0, 1, 1);  // saw and triangle-saw
  lent.play(0, VoiceSettings{440.0f});
  std::vector<float> waiting = lent.render(0, 20 * kBlockLength);
  EXPECT_TRUE(lent.bank.trianglesWanted());
  const auto [lo, hi] = std::minmax_element(waiting.begin() + 4 * kBlockLength, waiting.end());
  EXPECT_NEAR(*hi - *lo, 1.0f, 0.2f) << "the saw plays on";

  BankRig triangleOnly(1, 0, 44100.0f, true);
  triangleOnly.waves(0, 0, 0, 1);
  triangleOnly.play(0, VoiceSettings{440.0f});
  const std::vector<float> silent = triangleOnly.render(0, 20 * kBlockLength);
  EXPECT_LT(*std::max_element(silent.begin(), silent.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }),
            1e-19f);

  std::vector<float> rings(triangleOnly.bank.triangleRingFloats() - 1, 0.0f);
  EXPECT_FALSE(triangleOnly.bank.attachTriangleRings(rings.data(), rings.size())) << "too small";
  rings.push_back(0.0f);
  ASSERT_TRUE(triangleOnly.bank.attachTriangleRings(rings.data(), rings.size()));
  const std::vector<float> playing = triangleOnly.render(0, 200 * kBlockLength);
  // It starts as a switched-on triangle does: the voice restarts, 31 zeros first.
  for (int i = 0; i < 31; ++i) ASSERT_EQ(playing[i], 0.0f) << i;
  EXPECT_NE(playing[31], 0.0f);
  EXPECT_NEAR(lumo::test::zeroCrossingFrequency(playing, 44100, 4410), 440.0, 0.1);
  const auto [low, high] = std::minmax_element(playing.begin() + 4410, playing.end());
  EXPECT_NEAR(*high - *low, 1.0f, 0.2f);
}

// Waveform messages that leave a voice's triangle as it was do not have the
// voices looked over again: the answer stays that of a bank that looks at
// every message, through triangles switched on and off, playing and idle
// voices and fades that end in the render.
TEST(OscillatorTriangleRings, WhetherTheRingsAreWantedIsAnsweredAsByALookOverEveryVoice) {
  BankRig skipping(1, 0, 44100.0f, true);
  BankRig looking(1, 0, 44100.0f, true);
  lumo::engine::PlainPaths::allowTriangleCheckSkips(looking.bank, false);
  // Stretches of 60 messages with triangles among the waves, then without.
  const Waves withTriangles[] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 0}, {0, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 1, 0}};
  const Waves withoutTriangles[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}};
  int wanted = 0;
  for (int step = 0; step < 240; ++step) {
    const int voice = (step * 7) % 5;
    const Waves& w = ((step / 60) % 2 == 0 ? withTriangles : withoutTriangles)[(step / 3 + voice) % 6];
    for (BankRig* rig : {&skipping, &looking}) {
      setWaves(*rig, voice, w);
      rig->play(voice, VoiceSettings{220.0f + 50.0f * voice, 0.5f, 0, 0, step % 11 < 6 ? VOICE_ACTIVE : VOICE_IDLE});
      if (step % 4 == 0) rig->renderBlock();
    }
    ASSERT_EQ(skipping.bank.trianglesWanted(), looking.bank.trianglesWanted()) << "step " << step;
    wanted += looking.bank.trianglesWanted() ? 1 : 0;
  }
  EXPECT_GT(wanted, 20);
  EXPECT_LT(wanted, 220);
}

}  // namespace
