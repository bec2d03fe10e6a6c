/*
 * Checks that addVoicesToStereo gives the same bits as a plain per-sample loop. plainSum adds each
 * voice into left and right in voice order, weighting by its gains and a pan position. The test
 * compares the two sums over many buffer lengths and voice counts, with both the wide and the
 * narrow step.
 */
#include "engine/core/StereoVoiceSum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using lumo::engine::SummedVoice;

namespace {

// The sum as a plain loop over the voices, sample by sample.
void plainSum(const std::vector<SummedVoice>& voices, float* left, float* right, int length) {
  for (const SummedVoice& voice : voices) {
    for (int i = 0; i < length; ++i) {
      // A voice without positions sits at 0.5, so each side gets half its gain; with gainLeft
      // 0.075 a sample of 1.0 adds 0.0375 on the left.
      const float p = voice.positions != nullptr ? voice.positions[i] : 0.5f;
      left[i] += voice.output[i] * voice.gainLeft * (1.0f - p);
      right[i] += voice.output[i] * voice.gainRight * p;
    }
  }
}

}  // namespace

TEST(StereoVoiceSum, GivesThePlainLoopsSamplesBitForBit) {
  // Lengths around the four- and eight-sample steps; voice counts from none
  // to all, around the passes of two and four voices.
  const int lengths[] = {44, 43, 41, 16, 7, 3, 1, 0};
  const int counts[] = {0, 1, 2, 3, 5, 6, 7, 32};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-2.0f, 2.0f);
  // Positions reach past 0 and 1, so panning outside the unit range is compared too.
  std::uniform_real_distribution<float> position(-0.1f, 1.1f);
  for (int length : lengths) {
    for (int count : counts) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", voices " << count);
      // Each buffer has one extra sample past length that stays zero, so the memcmp over length +
      // 1 also catches any write beyond the block.
      std::vector<std::vector<float>> outputs(count, std::vector<float>(length + 1));
      std::vector<std::vector<float>> positions(count, std::vector<float>(length + 1));
      std::vector<SummedVoice> voices;
      for (int v = 0; v < count; ++v) {
        for (int i = 0; i < length; ++i) {
          outputs[v][i] = sample(random);
          positions[v][i] = position(random);
        }
        // A NaN sample and a negative zero, together with right[0] starting at -0.0, only compare
        // equal under memcmp if the sums match the plain loop in sign and NaN as well.
        if (v == 2 && length > 2) outputs[v][1] = std::numeric_limits<float>::quiet_NaN();
        if (v == 3 && length > 0) outputs[v][0] = -0.0f;
        // Every third voice sits in the centre without positions.
        voices.push_back({outputs[v].data(), v % 3 == 1 ? nullptr : positions[v].data(), 0.25f * (0.3f + 0.01f * v),
                          0.25f * (0.7f - 0.01f * v)});
      }
      std::vector<float> left(length + 1), right(length + 1);
      for (int i = 0; i < length; ++i) {
        left[i] = sample(random);
        right[i] = i == 0 ? -0.0f : sample(random);
      }
      std::vector<float> plainLeft = left, plainRight = right;
      plainSum(voices, plainLeft.data(), plainRight.data(), length);
      for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "eight samples a step where the processor can" : "four samples a step");
        std::vector<float> sumLeft = left, sumRight = right;
        lumo::engine::addVoicesToStereo(voices.data(), count, sumLeft.data(), sumRight.data(), length, wide);
        EXPECT_EQ(std::memcmp(sumLeft.data(), plainLeft.data(), sizeof(float) * (length + 1)), 0);
        EXPECT_EQ(std::memcmp(sumRight.data(), plainRight.data(), sizeof(float) * (length + 1)), 0);
      }
    }
  }
}
