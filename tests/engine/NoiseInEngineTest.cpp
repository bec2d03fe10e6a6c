// The noise generator heard through the default voice chain: mixer channel 3,
// the ladder filter, the amplifier and the stereo sum.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineFixture.h"

namespace {

class NoiseInEngine : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    setKeyboardMode(3);
    openVoiceChain(3);  // noise
  }

  void setColour(int colour) {
    EngineMessage m;
    m.code = colour;
    send(m, MSG_NOISE_COLOUR);
  }

  // Energy of the signal and of its first difference (a measure of its highs).
  static void energies(const std::vector<float>& x, double& total, double& highs) {
    total = highs = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
      total += double(x[i]) * x[i];
      const double d = double(x[i]) - x[i - 1];
      highs += d * d;
    }
  }
};

TEST_F(NoiseInEngine, WhiteAndPinkNoiseSoundWhileANoteIsHeldAndStopAfterRelease) {
  double whiteTotal, whiteHighs, pinkTotal, pinkHighs;
  noteOn(60);
  renderBlocks(50);
  std::vector<float> white = renderBlocks(200);
  energies(white, whiteTotal, whiteHighs);
  setColour(5);
  renderBlocks(50);
  std::vector<float> pink = renderBlocks(200);
  energies(pink, pinkTotal, pinkHighs);

  EXPECT_GT(whiteTotal / white.size(), 1e-6);
  EXPECT_GT(pinkTotal / pink.size(), 1e-6);
  for (float s : white) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) < 1.0f);
  // White noise keeps far more of its energy in sample-to-sample changes.
  EXPECT_GT(whiteHighs / whiteTotal, 2.0 * (pinkHighs / pinkTotal));

  noteOff(60);
  renderBlocks(400);
  EXPECT_EQ(engine->inspectVoice(0).state, VOICE_IDLE);
  for (float s : renderBlocks(10)) ASSERT_EQ(s, 0.0f);
}

}  // namespace
