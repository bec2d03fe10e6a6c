/*
 * Checks that host audio reaches the engine's external-input signal. Nothing is heard before a
 * push, and pushed audio arrives two 44-sample blocks late. A stereo pair is averaged to mono. The
 * FIFO's read and write positions stay in bounds for any push size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"

namespace {

using ExternalInput = EngineFixture;

// Points at sample 0 of voice 0's block; negative indices reach the history stored in front of it.
const float* inputBlock(CLumo& engine) { return engine.engineSignal(CLumo::SIGNAL_EXTERNAL_INPUT, 0)->samples; }

TEST_F(ExternalInput, SilentUntilPushedThenTwoBlocksLate) {
  renderBlocks(2);
  // Starting at -9 also checks the nine history samples before the block.
  for (int i = -9; i < 44; ++i) EXPECT_EQ(inputBlock(*engine)[i], 0.0f);

  std::vector<float> ones(44, 1.0f);
  std::vector<float> seen;
  for (int block = 0; block < 4; ++block) {
    engine->pushAudioInput(ones.data(), nullptr, 44);
    renderBlocks(1);
    seen.insert(seen.end(), inputBlock(*engine), inputBlock(*engine) + 44);
  }
  // Four pushes of 44 give 176 samples: the first 88 are still silent, the last 88 are the ones.
  for (int i = 0; i < 88; ++i) EXPECT_EQ(seen[i], 0.0f) << i;
  for (int i = 88; i < 176; ++i) EXPECT_EQ(seen[i], 1.0f) << i;
  // The history in front of the block carries the end of the previous block.
  EXPECT_EQ(inputBlock(*engine)[-1], 1.0f);
}

TEST_F(ExternalInput, StereoInputIsMixedToMono) {
  std::vector<float> left(200, 1.0f), right(200, 0.0f);
  engine->pushAudioInput(left.data(), right.data(), 200);
  renderBlocks(3);
  // Left 1 and right 0 average to 0.5.
  EXPECT_EQ(inputBlock(*engine)[0], 0.5f);
}

TEST_F(ExternalInput, HugeHostBlocksNeverWritePastTheFifo) {
  std::vector<float> big(20000, 0.25f);
  for (int round = 0; round < 5; ++round) {
    engine->pushAudioInput(big.data(), big.data(), int32_t(big.size()));
    EXPECT_LE(engine->inputFifoWritePosition(), CLumo::kInputFifoLength);
    EXPECT_GE(engine->inputFifoWritePosition(), engine->inputFifoReadPosition());
    renderBlocks(3);
  }
  for (int push : {8100, 8191, 8192, 8193, 1}) {
    engine->pushAudioInput(big.data(), nullptr, push);
    EXPECT_LE(engine->inputFifoWritePosition(), CLumo::kInputFifoLength) << push;
  }
  renderBlocks(1);
  EXPECT_EQ(inputBlock(*engine)[0], 0.25f);
  // These calls carry no expectations; the test only needs them to return without failing.
  engine->pushAudioInput(nullptr, nullptr, 100);  // no input buffer: ignored
  engine->pushAudioInput(big.data(), nullptr, -5);
}

}  // namespace
