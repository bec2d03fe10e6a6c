// The chorus and the stereo delay render a block in passes; each must give
// the same samples, bit for bit, as when every sample takes every step in
// turn. The scenarios reach the edges where the passes hand over to the
// sample-at-a-time path: lines just cleared or without memory, reads as
// short as a block or as long as the line, settings on the move, blocks of
// one sample and blocks longer than a pass, rendering in place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EffectsTestSupport.h"
#include "engine/units/chorus/Chorus.h"
#include "engine/units/delay/DelayMixPass.h"
#include "engine/units/delay/StereoDelay.h"
#include "tests/support/PlainPaths.h"

namespace {

// Three seconds at 44.1 kHz; renderStereo renders this many samples unless a case gives its own
// count.
constexpr int kSamples = 3 * 44100;

// Renders a stereo effect over noise in blocks of the given lengths (used in
// turn), calling `beforeBlock` with the block's number first; out in place
// over the input when asked.
template <class Effect>
std::vector<float> renderStereo(Effect& effect, const std::vector<int>& blockLengths, bool inPlace,
                                const std::function<void(Effect&, int)>& beforeBlock, int samples = kSamples) {
  // Seeds 11 and 12 give the two channels different noise, so output that took a sample from the
  // wrong channel would differ from the reference.
  std::vector<float> left = lumo::test::whiteNoise(std::size_t(samples), 11);
  std::vector<float> right = lumo::test::whiteNoise(std::size_t(samples), 12);
  std::vector<float> outLeft(left.size()), outRight(right.size());
  int block = 0;
  for (int at = 0; at < samples; ++block) {
    // The last block is cut to what remains: 132300 samples in blocks of 44 make 3006 full blocks
    // and a final one of 36. The lengths in blockLengths are used in turn, round and round.
    const int n = std::min(blockLengths[std::size_t(block) % blockLengths.size()], samples - at);
    // Runs before render, so a change made for block b already applies to block b's samples;
    // blocks count from 0.
    if (beforeBlock) beforeBlock(effect, block);
    // In place, the output pointers are the input pointers, so the effect overwrites the noise it
    // is still reading.
    float* toLeft = inPlace ? left.data() + at : outLeft.data() + at;
    float* toRight = inPlace ? right.data() + at : outRight.data() + at;
    effect.render(left.data() + at, right.data() + at, toLeft, toRight, n);
    at += n;
  }
  // Rendered in place, the result is in left and right, not in the output vectors.
  if (inPlace) {
    outLeft = left;
    outRight = right;
  }
  // Right follows left in one vector, so a single comparison covers both channels; indices from
  // `samples` on belong to the right channel.
  outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
  return outLeft;
}

// Index of the first sample that differs in its bits, -1 when none.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  // Vectors of different sizes count as differing at their first sample.
  if (a.size() != b.size()) return 0;
  // memcmp compares bits, so equal NaNs match and 0 and -0 differ, which == would not show.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return long(i);
  return -1;
}

// ---- Chorus ----

struct ChorusCase {
  const char* name;
  float sampleRate;
  std::vector<int> blockLengths;
  bool inPlace;
  // May be empty; renderStereo calls it only when set.
  std::function<void(CChorus&, int block)> beforeBlock;
};

// Spread rate 0.3 and spread depth 0.8 are fixed, so every case also drives the spread oscillator.
ChorusMessage chorusSettings(int type, float depth, float rate, float delayMs, float mix = 0.5f) {
  ChorusMessage m;
  m.type = type;
  m.depth = depth;
  m.rate = rate;
  m.delayTime = delayMs;
  m.mix = mix;
  m.spreadRate = 0.3f;
  m.spreadDepth = 0.8f;
  return m;
}

// Each render starts from a fresh chorus; the lines are allocated after the rate is set, so they
// are sized for it, and the path is chosen before any settings or start. With passes false it is
// the sample-by-sample reference.
std::vector<float> renderChorus(const ChorusCase& c, bool passes) {
  auto chorus = std::make_unique<CChorus>();
  EXPECT_EQ(chorus->init(ChorusMessage{}), 0);
  chorus->setSampleRate(c.sampleRate);
  EXPECT_EQ(chorus->allocateLines(), 0);
  lumo::engine::PlainPaths::allowBlockPasses(*chorus, passes);
  chorus->setParam(chorusSettings(1, 0.5f, 0.7f, 20.0f), CChorus::kMsgSettings);
  chorus->start();
  return renderStereo<CChorus>(*chorus, c.blockLengths, c.inPlace, c.beforeBlock);
}

TEST(EffectBlockPasses, ChorusGivesTheSampleBySampleSamplesBitForBit) {
  const ChorusCase cases[] = {
      {"two taps, engine blocks", 44100.0f, {44}, false, nullptr},
      {"each type in turn, settings moving", 44100.0f, {44}, false, [](CChorus& ch, int block) {
         // Every 150 blocks the type cycles 0, 1, 2, and depth, rate and a base delay of 5 to 44
         // ms change with the block number.
         if (block % 150 == 0)
           ch.setParam(chorusSettings((block / 150) % 3, 0.2f + 0.1f * float(block % 7), 0.5f + float(block % 5),
                                      5.0f + float(block % 40)),
                       CChorus::kMsgSettings);
       }},
      {"full depth, longest base delay, fast", 44100.0f, {44}, false, [](CChorus& ch, int block) {
         if (block == 0) ch.setParam(chorusSettings(2, 1.0f, 100.0f, 200.0f, 1.0f), CChorus::kMsgSettings);
       }},
      {"base delay 0: reads of the newest samples", 44100.0f, {44}, false, [](CChorus& ch, int block) {
         if (block == 0) ch.setParam(chorusSettings(2, 1.0f, 3.0f, 0.0f), CChorus::kMsgSettings);
       }},
      {"at 192 kHz the taps reach the end of the line", 192000.0f, {44}, false, [](CChorus& ch, int block) {
         if (block == 0) ch.setParam(chorusSettings(2, 1.0f, 2.0f, 200.0f), CChorus::kMsgSettings);
       }},
      {"cleared and started again", 44100.0f, {44}, false, [](CChorus& ch, int block) {
         // Clears at blocks 350, 1050, 1750 and 2450, then starts again at once.
         if (block % 700 == 350) {
           ch.clear();
           ch.start();
         }
       }},
      {"lines taken away and lent back", 44100.0f, {44}, false, [](CChorus& ch, int block) {
         // Static, so the lent memory outlives each call of the lambda; between blocks 300 and 600
         // the chorus renders without lines.
         static std::vector<float> memory;
         if (block == 300) ch.detachLines();
         if (block == 600) {
           memory.assign(CChorus::lineMemoryLength(ch.longestLineLength()), 0.0f);
           ASSERT_TRUE(ch.attachLines(memory.data(), memory.size()));
         }
       }},
      {"blocks of 1 to 200 samples, in place", 48000.0f, {1, 200, 63, 64, 65, 7, 130}, true, nullptr},
  };
  // The passes read sixteen or eight at a time (where the processor has
  // AVX-512 the first, else both are the same).
  for (bool widest : {true, false}) {
    // The switch is global, so it is set back to true afterwards for the tests that follow.
    lumo::engine::PlainPaths::allowWidestDelayReads(widest);
    for (const ChorusCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (widest ? ", widest reads" : ""));
      const std::vector<float> plain = renderChorus(c, false);
      const std::vector<float> passes = renderChorus(c, true);
      EXPECT_EQ(firstDifference(plain, passes), -1);
    }
  }
  lumo::engine::PlainPaths::allowWidestDelayReads(true);
}

// ---- Stereo delay ----

struct DelayCase {
  const char* name;
  float sampleRate;
  float leftMs, rightMs;
  std::vector<int> blockLengths;
  bool inPlace;
  std::function<void(CStereoDelay&, int block)> beforeBlock;
  // Only the full-line case overrides this: 500000 samples at 96 kHz pass the 480000 samples that
  // 5000 ms takes.
  int samples = kSamples;
};

// Sets time and feedback only, for the side that id names.
void delaySide(CStereoDelay& delay, int id, float ms, float feedback) {
  DelayMessage m;
  m.time = ms;
  m.feedback = feedback;
  delay.setParam(m, id);
}

std::vector<float> renderDelay(const DelayCase& c, bool passes) {
  auto delay = std::make_unique<CStereoDelay>();
  // Initialised at 44.1 kHz, then moved to the case's rate before the lines are allocated, so they
  // are sized for that rate.
  EXPECT_EQ(delay->init(44100, 44), 0);
  delay->setSampleRate(c.sampleRate);
  EXPECT_EQ(delay->allocateLines(), 0);
  lumo::engine::PlainPaths::allowBlockPasses(*delay, passes);
  delaySide(*delay, CStereoDelay::kMsgLeft, c.leftMs, 0.6f);
  // Right feedback 0.99 lets its echoes decay slowly, so an early difference would still show much
  // later.
  delaySide(*delay, CStereoDelay::kMsgRight, c.rightMs, 0.99f);
  DelayMessage wet;
  wet.wet = 0.4f;
  delay->setParam(wet, CStereoDelay::kMsgWet);
  delay->start();
  return renderStereo<CStereoDelay>(*delay, c.blockLengths, c.inPlace, c.beforeBlock, c.samples);
}

TEST(EffectBlockPasses, StereoDelayGivesTheSampleBySampleSamplesBitForBit) {
  // At 44.1 kHz a block of 44 reads ahead from a delay of 43 samples (0.98 ms) on.
  const DelayCase cases[] = {
      {"usual times, engine blocks", 44100.0f, 300.0f, 400.0f, {44}, false, nullptr},
      {"a block's length and just under", 44100.0f, 0.98f, 0.97f, {44}, false, nullptr},
      {"no delay", 44100.0f, 0.0f, 0.01f, {44}, false, nullptr},
      {"longest, at 192 kHz as far as the line reaches", 192000.0f, 5000.0f, 5000.0f, {44}, false, nullptr},
      {"the line's whole length, once it is full", 96000.0f, 5000.0f, 4999.9f, {44}, false, nullptr, 500000},
      {"blocks of 1 to 200 samples, in place", 48000.0f, 1.0f, 250.0f, {1, 200, 63, 64, 65, 7, 130}, true, nullptr},
      {"times and wet level moving, lines cleared", 44100.0f, 100.0f, 150.0f, {44}, false,
       [](CStereoDelay& d, int block) {
         // Left time is 50 plus block % 300 ms: block 100 gives 150 ms, block 300 gives 50 ms,
         // block 500 gives 250 ms.
         if (block % 200 == 100) delaySide(d, CStereoDelay::kMsgLeft, 50.0f + float(block % 300), 0.5f);
         if (block % 500 == 250) {
           DelayMessage wet;
           // Wet 0.9 at blocks 250, 1250, 2250; 0.2 at 750, 1750, 2750.
           wet.wet = block % 1000 == 250 ? 0.9f : 0.2f;
           d.setParam(wet, CStereoDelay::kMsgWet);
         }
         if (block == 1700) d.clear();
       }},
      {"times and feedback set before every block, as a host automates them", 48000.0f, 300.0f, 400.0f,
       {44, 44, 20}, false,
       [](CStereoDelay& d, int block) {
         // Sweep stays within -1 and 1, moving left and right times in opposite directions by up
         // to 40 ms around 300 and 400 ms.
         const float sweep = float(std::sin(0.05 * block));
         delaySide(d, CStereoDelay::kMsgLeft, 300.0f + 40.0f * sweep, 0.35f + 0.1f * sweep);
         delaySide(d, CStereoDelay::kMsgRight, 400.0f - 40.0f * sweep, 0.35f - 0.1f * sweep);
         DelayMessage wet;
         wet.wet = 0.3f + 0.2f * sweep;
         d.setParam(wet, CStereoDelay::kMsgWet);
       }},
      {"times moving across a block's length, in place", 44100.0f, 1.0f, 2.0f, {44, 1, 130, 63, 64, 65}, true,
       [](CStereoDelay& d, int block) {
         // Left time runs from 0.2 to 3.15 ms, about 9 to 139 samples at 44.1 kHz, so it crosses
         // the 44-sample block; right runs from 3.0 down to 0.05 ms.
         if (block % 3 == 0) delaySide(d, CStereoDelay::kMsgLeft, 0.2f + 0.05f * float(block % 60), 0.9f);
         if (block % 5 == 0) delaySide(d, CStereoDelay::kMsgRight, 3.0f - 0.05f * float(block % 60), 0.7f);
         if (block == 900) d.clear();
       }},
      {"lines taken away and lent back", 44100.0f, 20.0f, 30.0f, {44}, false, [](CStereoDelay& d, int block) {
         static std::vector<float> memory;
         if (block == 300) d.detachLines();
         if (block == 600) {
           memory.assign(CStereoDelay::lineMemoryLength(d.longestLineLength()), 0.0f);
           ASSERT_TRUE(d.attachLines(memory.data(), memory.size()));
         }
       }},
      {"the rate changed while running", 44100.0f, 100.0f, 150.0f, {44}, false,
       [](CStereoDelay& d, int block) {
         // The rate changes twice without new lines until block 1200 allocates them again at 32
         // kHz.
         if (block == 300) d.setSampleRate(96000.0f);
         if (block == 900) d.setSampleRate(32000.0f);
         if (block == 1200) {
           ASSERT_EQ(d.allocateLines(), 0);
         }
       }},
      {"cleared at steady times: silence until refilled", 44100.0f, 100.0f, 150.0f, {44}, false,
       [](CStereoDelay& d, int block) {
         if (block % 400 == 399) d.clear();
       }},
      {"lines shorter than the times: reads beyond them are silent", 44100.0f, 300.0f, 20.0f, {44, 130}, false,
       [](CStereoDelay& d, int block) {
         static std::vector<float> memory;
         // At 44.1 kHz, 300 ms is 13230 samples and 20 ms is 882, so a line of 5000 holds the
         // right side's reads but not the left's.
         if (block == 0) {
           d.detachLines();
           memory.assign(CStereoDelay::lineMemoryLength(5000), 0.0f);
           ASSERT_TRUE(d.attachLines(memory.data(), memory.size()));
         }
       }},
      {"without lines, wet level 0 and then raised", 44100.0f, 300.0f, 400.0f, {44, 1, 130}, true,
       [](CStereoDelay& d, int block) {
         // Lines are taken away at block 0 and never lent back; wet is 0 at first and raised to
         // 0.7 at block 1500.
         if (block == 0) d.detachLines();
         if (block == 0 || block == 1500) {
           DelayMessage wet;
           wet.wet = block == 0 ? 0.0f : 0.7f;
           d.setParam(wet, CStereoDelay::kMsgWet);
         }
       }},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> plain = renderDelay(c, false);
    const std::vector<float> passes = renderDelay(c, true);
    EXPECT_EQ(firstDifference(plain, passes), -1);
  }
}

// The wide mix pass of a side against the plain one, over every length of a
// pass (whole and partial vectors), apart and in place, on values that meet
// the flush to silence from both sides, below the smallest normal, infinite
// and not a number.
TEST(EffectBlockPasses, StereoDelayWideMixPassGivesThePlainSamplesBitForBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values around 1e-37 meet the flush to silence from both sides, 1e-40 and -1e-45 are below the
  // smallest normal, and the rest reach the infinities and NaN.
  const float edges[] = {0.0f, -0.0f, 1e-37f, -1e-37f, 0.99e-37f, 1.01e-37f, 2e-37f, 1e-40f, -1e-45f,
                         0.5f, -0.75f, 1e30f, -1e38f, inf, -inf, nan};
  constexpr int kLongest = 64;
  std::vector<float> in(kLongest), read(kLongest);
  const std::vector<float> noise = lumo::test::whiteNoise(2 * kLongest, 5);
  for (int i = 0; i < kLongest; ++i) {
    // Every third input and every even read is an edge value; stepping through the edges by 7 for
    // the reads pairs each input edge with a different read edge.
    in[std::size_t(i)] = i % 3 == 0 ? edges[std::size_t(i) % std::size(edges)] : noise[std::size_t(i)];
    read[std::size_t(i)] = i % 2 == 0 ? edges[std::size_t(i * 7) % std::size(edges)] : noise[std::size_t(i + kLongest)];
  }
  struct Settings {
    float feedback, wet;
  };
  // Feedback 1e-30 makes products that land near or below the smallest normal; the zero settings
  // check that sign and NaN survive a multiply by 0.
  const Settings settings[] = {{0.35f, 0.3f}, {0.99f, 1.0f}, {0.0f, 0.0f}, {1e-30f, 0.5f}};
  const auto bits = [](const std::vector<float>& v) {
    std::vector<uint32_t> b(v.size());
    std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
    return b;
  };
  // Count runs from 0 to 64, covering an empty pass, partial vectors and whole ones.
  for (const Settings& s : settings)
    for (int count = 0; count <= kLongest; ++count)
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "feedback " << s.feedback << ", wet " << s.wet << ", " << count
                                          << " samples" << (inPlace ? ", in place" : ""));
        // Past `count` nothing may be written: both start from the same marks.
        std::vector<float> plainBack(kLongest + 1, 7.0f), wideBack(plainBack), plainOut(plainBack), wideOut(plainBack);
        std::vector<float> plainIn(in), wideIn(in);
        // In place, both passes write into their copy of `in`, so the comparison of plainIn with
        // wideIn checks the output, and the out vectors must keep their marks.
        float* plainTo = inPlace ? plainIn.data() : plainOut.data();
        float* wideTo = inPlace ? wideIn.data() : wideOut.data();
        lumo::engine::delayMixPassPlain(plainIn.data(), read.data(), s.feedback, s.wet, plainBack.data(), plainTo,
                                        count);
        lumo::engine::delayMixPass(wideIn.data(), read.data(), s.feedback, s.wet, wideBack.data(), wideTo, count);
        // Comparing as uint32_t bits makes NaN payloads and the sign of zero count.
        EXPECT_EQ(bits(plainBack), bits(wideBack));
        EXPECT_EQ(bits(plainOut), bits(wideOut));
        EXPECT_EQ(bits(plainIn), bits(wideIn));
      }
}

}  // namespace
