/*
 * Tests the per-voice stereo panner on its own. Sources are connected to a voice under an id, each
 * held once, in a limited number of slots. On each render an active voice glides linearly across
 * the block to 0.5 plus the sum of its sources' signed squares, kept in 0..1, and stands there on
 * the next render. An idle voice keeps its positions. setActiveVoices sets voice states from a bit
 * mask limited to a count.
 */
#include "engine/units/panner/VoicePanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "tests/support/NonFiniteValues.h"

namespace {

// One position per frame of the engine block.
constexpr int kPanFrames = lumo::engine::kBlockLength;

// A block-constant modulation source.
struct Source {
  // The port points into this object's own array, so a Source must stay alive and in place while
  // connected.
  explicit Source(float value) { port.samples = samples; samples[0] = value; }
  float samples[kPanFrames] = {};
  SignalPort port;
};

class PannerFixture : public ::testing::Test {
 protected:
  // Voice 0 starts active because the panner moves only active voices.
  void SetUp() override { panner.setVoiceState(0, VOICE_ACTIVE); }
  CVoicePanner panner;
};

TEST_F(PannerFixture, CentredWithoutSources) {
  panner.render();
  for (int i = 0; i < kPanFrames; ++i) EXPECT_EQ(panner.positions(0)[i], 0.5f);
}

TEST_F(PannerFixture, GlidesLinearlyToSquaredSourceOverOneBlock) {
  Source half(0.5f);
  // connectInput takes the port, the voice and a source id; 0 means accepted and 1 refused.
  ASSERT_EQ(panner.connectInput(0, &half.port, 0, 18), 0);
  panner.render();
  const float* p = panner.positions(0);
  EXPECT_FLOAT_EQ(p[0], 0.5f);
  // The glide is linear from 0.5 to 0.75. With a 44-frame block the step is 0.25/44 ≈ 0.00568,
  // giving p[1] ≈ 0.5057 and p[43] ≈ 0.7443.
  EXPECT_NEAR(p[1], 0.5057f, 1e-4);
  EXPECT_NEAR(p[kPanFrames - 1], 0.7443f, 1e-4);
  panner.render();
  // The second render stands at the target for the whole block.
  for (int i = 0; i < kPanFrames; ++i) EXPECT_NEAR(p[i], 0.75f, 1e-5);
}

TEST_F(PannerFixture, EveryPositionFollowsASourceThatLeavesAPlaceAndComesBack) {
  // Each value is held for two blocks: one gliding to it, one standing there.
  Source s(0.0f);
  ASSERT_EQ(panner.connectInput(0, &s.port, 0, 18), 0);
  // Targets are 0.75, 0.75, 0.5, 0.75, 0.25, 0.25 and 0.75. Repeating a value checks that a
  // standing voice does not drift.
  const float values[] = {0.5f, 0.5f, 0.0f, 0.5f, -0.5f, -0.5f, 0.5f};
  for (float value : values) {
    SCOPED_TRACE(value);
    s.samples[0] = value;
    panner.render();
    panner.render();
    const float expected = 0.5f + value * std::fabs(value);
    // Exact equality: after the standing block every frame must be the target itself, not a
    // rounded neighbour.
    for (int i = 0; i < kPanFrames; ++i) ASSERT_EQ(panner.positions(0)[i], expected) << i;
  }
  // Once the only source is gone the voice glides back to the centre.
  panner.disconnectInput(0, 0, 18);
  panner.render();
  panner.render();
  for (int i = 0; i < kPanFrames; ++i) ASSERT_EQ(panner.positions(0)[i], 0.5f) << i;
}

struct PanCase {
  float a, b;
  // Position expected on every frame after two renders.
  float expectedEnd;
};

class PannerSums : public PannerFixture, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PannerSums, SignedSquaresSumAndLimit) {
  const PanCase c = GetParam();
  Source a(c.a), b(c.b);
  ASSERT_EQ(panner.connectInput(0, &a.port, 0, 18), 0);
  // A second source under another id on the same voice adds its signed square.
  ASSERT_EQ(panner.connectInput(0, &b.port, 0, 14), 0);
  panner.render();
  panner.render();
  for (int i = 0; i < kPanFrames; ++i) {
    ASSERT_NEAR(panner.positions(0)[i], c.expectedEnd, 1e-5);
    ASSERT_GE(panner.positions(0)[i], 0.0f);
    ASSERT_LE(panner.positions(0)[i], 1.0f);
  }
}

using lumo::testing::kInf;
using lumo::testing::kNaN;
// 0.3 and 0.4 give 0.09+0.16 = 0.25, so 0.75. -1 alone gives 0.5-1 = -0.5, limited to 0. Huge
// values limit to 1 or 0. Opposite infinities and any NaN are expected to leave the voice centred.
INSTANTIATE_TEST_SUITE_P(Cases, PannerSums,
                         ::testing::Values(PanCase{0.5f, -0.5f, 0.5f}, PanCase{-1.0f, 0.0f, 0.0f},
                                           PanCase{1e5f, 1e5f, 1.0f}, PanCase{-1e5f, 0.2f, 0.0f},
                                           PanCase{0.3f, 0.4f, 0.75f}, PanCase{kInf, -kInf, 0.5f},
                                           PanCase{kNaN, 0.5f, 0.5f}, PanCase{-kInf, 0.0f, 0.0f}));

TEST_F(PannerFixture, SlotsHoldEachSourceOnceIncludingSourceZero) {
  Source s(0.5f);
  // Source 0 (VCO1) is a real source: an empty slot must not count as holding it.
  EXPECT_EQ(panner.connectInput(0, &s.port, 0, 0), 0);
  // If a second slot were taken, the sum would be 0.5 and the position 1.0 instead of 0.75.
  EXPECT_EQ(panner.connectInput(0, &s.port, 0, 0), 0);  // same source again: one slot
  panner.render();
  panner.render();
  EXPECT_NEAR(panner.positions(0)[0], 0.75f, 1e-5);

  for (int id = 1; id < CVoicePanner::kSlots; ++id) EXPECT_EQ(panner.connectInput(0, &s.port, 0, id), 0);
  // Refused once the slots are full, as are a null port and voice 32.
  EXPECT_EQ(panner.connectInput(0, &s.port, 0, 40), 1);  // a seventh source is refused
  EXPECT_EQ(panner.connectInput(0, nullptr, 0, 41), 1);
  EXPECT_EQ(panner.connectInput(0, &s.port, 32, 41), 1);

  // Emptying every slot brings the voice back to the centre.
  for (int id = 1; id < CVoicePanner::kSlots; ++id) panner.disconnectInput(0, 0, id);
  panner.disconnectInput(0, 0, 0);
  panner.render();
  panner.render();
  EXPECT_EQ(panner.positions(0)[0], 0.5f);
}

// An idle voice ignores its source change; reactivated, it glides from its held 0.25 toward the
// new 0.75.
TEST_F(PannerFixture, InactiveVoicesKeepTheirPositionAndOffset) {
  Source s(-0.5f);
  panner.connectInput(0, &s.port, 0, 18);
  panner.render();
  panner.render();
  ASSERT_NEAR(panner.positions(0)[0], 0.25f, 1e-6);
  panner.setVoiceState(0, VOICE_IDLE);
  s.samples[0] = 0.5f;
  panner.render();
  EXPECT_NEAR(panner.positions(0)[kPanFrames - 1], 0.25f, 1e-6);
  // A new note starts from the voice's last offset.
  panner.setVoiceState(0, VOICE_ACTIVE);
  panner.render();
  EXPECT_NEAR(panner.positions(0)[0], 0.25f, 1e-6);
  EXPECT_GT(panner.positions(0)[kPanFrames - 1], 0.7f);
}

// The engine hands the block's active voices over as bits: voices below the
// count follow their bits, those above keep their states, and only active
// voices move (an idle one holds its positions).
TEST(VoicePanner, ActiveVoiceBitsSetTheStatesBelowTheCount) {
  CVoicePanner panner;
  Source left(-1.0f);
  for (int v : {0, 5, 31}) ASSERT_EQ(panner.connectInput(0, &left.port, v, 18), 0);
  struct Step {
    uint32_t active;
    int count;
  };
  const Step steps[] = {{0b100001u, 32}, {0b1u, 8}, {0u, 32}, {0x80000000u, 32}, {0x80000021u, 4}};
  uint32_t expected = 0;
  for (const Step& step : steps) {
    // A count of 32 takes the full mask because shifting 1u by 32 is undefined in C++.
    const uint32_t inCount = step.count >= 32 ? ~0u : (1u << step.count) - 1;
    // Bits at or above the count keep their previous state. With {0x80000021, 4} the mask is 0xF:
    // voice 0 becomes active, voice 31 stays active, and voice 5 stays idle even though its bit is
    // set.
    expected = (expected & ~inCount) | (step.active & inCount);
    // Frame 1 is recorded before the render so an idle voice can be checked for not moving.
    const float before[3] = {panner.positions(0)[1], panner.positions(5)[1], panner.positions(31)[1]};
    panner.setActiveVoices(step.active, step.count);
    panner.render();
    for (int v = 0; v < lumo::engine::kMaxVoices; ++v)
      ASSERT_EQ(panner.voiceState(v), (expected >> v & 1) != 0 ? VOICE_ACTIVE : VOICE_IDLE) << v;
    const int watched[3] = {0, 5, 31};
    for (int k = 0; k < 3; ++k) {
      const int v = watched[k];
      if ((expected >> v & 1) == 0) {
        EXPECT_EQ(panner.positions(v)[1], before[k]) << v;
      }
    }
  }
  // Voice 5 was active once and moved toward the left.
  EXPECT_LT(panner.positions(5)[kPanFrames - 1], 0.5f);
}

}  // namespace
