#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "EngineFixture.h"
#include "tests/support/PlainPaths.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using EngineRender = EngineFixture;

// Renders `total` frames by asking for `request` frames at a time and
// honouring the delivered count, as a host's callback does; left, then right.
// With `hostBlock`, each request asks for the rest of the host's block, as
// the plug-in's callback does.
std::vector<float> renderInRequests(CLumo& engine, int total, int request, bool hostBlock = false) {
  std::vector<float> left(total, -1.0f), right(total, -1.0f);
  int done = 0;
  while (done < total) {
    int32_t frames = std::min(hostBlock ? request - done % request : request, total - done);
    int32_t more = 0;
    engine.renderReplacing(left.data() + done, right.data() + done, frames, more);
    EXPECT_GT(frames, 0);
    done += frames;
  }
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

TEST_F(EngineRender, RequestSizesDeliverIdenticalStreams) {
  // Requests of a block or more (with the frames waiting in the FIFO) are
  // mostly rendered straight into the caller's buffers; with that off, every
  // block passes the FIFO.
  std::vector<std::vector<float>> streams;
  // Host blocks of 64 and 100 leave frames waiting before most blocks: those
  // go first, then the block straight after them.
  struct Requests {
    int size;
    bool hostBlock;
  };
  for (const Requests requests : {Requests{1, false}, {7, false}, {100, false}, {512, false}, {64, true}, {100, true},
                                  {37, true}, {-512, false}}) {
    SetUp();
    lumo::engine::PlainPaths::allowDirectOutput(*engine, requests.size > 0);
    setTestTone(true);
    noteOn(60);
    streams.push_back(renderInRequests(*engine, 44 * 40, std::abs(requests.size), requests.hostBlock));
  }
  for (std::size_t s = 1; s < streams.size(); ++s)
    for (std::size_t i = 0; i < streams[0].size(); ++i)
      ASSERT_EQ(streams[s][i], streams[0][i]) << "stream " << s << " frame " << i;
}

TEST_F(EngineRender, OneFrameRequestRendersABlockOnceAndServesItFromTheFifo) {
  setTestTone(true);
  float left[512], right[512];
  int32_t frames = 1, more = 0;
  engine->renderReplacing(left, right, frames, more);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(more, 1);
  for (int i = 0; i < 43; ++i) {
    frames = 1;
    engine->renderReplacing(left + 1 + i, right + 1 + i, frames, more);
    EXPECT_EQ(frames, 1);
  }
  EXPECT_EQ(more, 0);

  // A host block of 100 frames arrives as 44, 44 and 12, leaving 32 in the FIFO.
  int remaining = 100;
  for (int32_t want : {44, 44, 12}) {
    frames = remaining;
    engine->renderReplacing(left, right, frames, more);
    EXPECT_EQ(frames, want);
    remaining -= frames;
  }
  EXPECT_EQ(more, 1);
  frames = 32;
  engine->renderReplacing(left, right, frames, more);
  EXPECT_EQ(frames, 32);
  EXPECT_EQ(more, 0);
}

TEST_F(EngineRender, NothingPlayingIsExactSilence) {
  noteOn(60);
  renderBlocks(2);
  noteOff(60);
  // While the release lasts the voice still sounds (the filter's noise floor
  // included); once it has ended the output is exact silence.
  renderBlocks(20);
  ASSERT_EQ(engine->inspectVoice(0).state, VOICE_IDLE);
  std::vector<float> left(44 * 50, 1.0f), right(44 * 50, 1.0f);
  engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
  for (std::size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(left[i], 0.0f);
    ASSERT_EQ(right[i], 0.0f);
  }
}

TEST_F(EngineRender, TestToneIsA440HzSineOfAmplitudeQuarter) {
  setTestTone(true);
  const int frames = 44100;
  std::vector<float> left(frames), right(frames);
  engine->renderFrames(left.data(), right.data(), frames);
  float peak = 0.0f;
  int rising = 0;
  for (int i = 0; i < frames; ++i) {
    ASSERT_EQ(left[i], right[i]);
    peak = std::max(peak, std::fabs(left[i]));
    if (i > 0 && left[i - 1] < 0.0f && left[i] >= 0.0f) ++rising;
  }
  EXPECT_NEAR(peak, 0.25f, 1e-4f);
  EXPECT_NEAR(rising, 440, 1);
  for (int i = 0; i < 100; ++i)
    EXPECT_NEAR(left[i], 0.25 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0), 1e-4) << i;

  setTestTone(false);
  std::vector<float> after(44 * 3);
  after = renderBlocks(3);
  // One block of tone may still sit in the FIFO from before; everything after it is silent.
  for (std::size_t i = 44; i < after.size(); ++i) ASSERT_EQ(after[i], 0.0f);
}

TEST_F(EngineRender, MonoOutputWritesOnlyLeft) {
  CLumo mono;
  EngineMessage setup;
  setup.voiceCount = 1;
  ASSERT_EQ(mono.init(setup), 0);
  EngineMessage tone;
  tone.code = 1;
  mono.handleMessage(tone, MSG_TEST_TONE);
  std::vector<float> left(88, 7.0f), right(88, 7.0f);
  mono.renderFrames(left.data(), right.data(), 88);
  for (float r : right) ASSERT_EQ(r, 7.0f);
  EXPECT_NE(left[10], 7.0f);
}

TEST_F(EngineRender, EngineWithoutInitRendersSilenceAndNoSignals) {
  CLumo raw;
  EXPECT_FALSE(raw.isReady());
  EXPECT_EQ(raw.engineSignal(CLumo::SIGNAL_GATE, 0), nullptr);
  EXPECT_EQ(raw.getVoiceGate(0), 0);
  std::vector<float> left(100, 3.0f), right(100, 3.0f);
  int32_t frames = 100, more = 1;
  raw.renderReplacing(left.data(), right.data(), frames, more);
  EXPECT_EQ(frames, 100);
  EXPECT_EQ(more, 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(left[i] + right[i], 0.0f);

  engine->freeBuffers();
  frames = 100;
  engine->renderReplacing(left.data(), right.data(), frames, more);
  EXPECT_EQ(left[50], 0.0f);
}

TEST_F(EngineRender, AccumulatingAddsToTheHostBuffers) {
  setTestTone(true);
  std::vector<float> replaced = renderInRequests(*engine, 88, 88);
  SetUp();
  setTestTone(true);
  std::vector<float> left(88, 1.0f), right(88, 1.0f);
  int done = 0;
  while (done < 88) {
    int32_t frames = 88 - done, more = 0;
    engine->renderAccumulating(left.data() + done, right.data() + done, frames, more);
    done += frames;
  }
  for (int i = 0; i < 88; ++i) ASSERT_FLOAT_EQ(left[i], 1.0f + replaced[i]);
}

#if defined(__x86_64__)
TEST_F(EngineRender, RestoresTheCallersFloatingPointMode) {
  const unsigned before = _mm_getcsr();
  renderBlocks(2);
  EXPECT_EQ(_mm_getcsr(), before);
}
#endif

TEST_F(EngineRender, AllVoicesFallIdleAfterASampleRateChange) {
  noteOn(60);
  noteOn(64);
  renderBlocks(1);
  setSampleRate(48000.0f);
  for (int v = 0; v < 32; ++v) EXPECT_EQ(engine->inspectVoice(v).state, VOICE_IDLE) << v;
}

}  // namespace

TEST_F(EngineRender, EnvelopesPassingOverRestingVoicesGiveTheSamplesOfReadingEveryGateBitForBit) {
  // Notes start, end, overlap, steal voices, retrigger a resting voice and
  // are all released; the voice count and keyboard mode change between.
  auto play = [&](bool watch) {
    SetUp();
    openVoiceChain(0);
    sawOnEveryVoice();
    setVoiceCount(6);
    lumo::engine::PlainPaths::allowGateWatch(*engine, watch);
    std::vector<float> out;
    for (int block = 0; block < 900; ++block) {
      if (block % 37 == 0) noteOn(48 + block % 19);
      if (block % 53 == 20) noteOff(48 + (block - 20) % 19);
      if (block % 61 == 30) noteOn(60);
      if (block % 61 == 31) noteOff(60);
      if (block == 300) setVoiceCount(3);
      if (block == 450) setKeyboardMode(4);
      if (block == 600) noteOff(-1);
      if (block == 700) setVoiceCount(8);
      const std::vector<float> left = renderBlocks(1);
      out.insert(out.end(), left.begin(), left.end());
    }
    return out;
  };
  const std::vector<float> everyGate = play(false);
  const std::vector<float> watched = play(true);
  ASSERT_EQ(everyGate.size(), watched.size());
  EXPECT_EQ(std::memcmp(everyGate.data(), watched.data(), sizeof(float) * everyGate.size()), 0);
  float peak = 0.0f;
  for (float x : watched) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.01f);
}

TEST_F(EngineRender, UnitsTakingAllTheBlocksVoicesInOneCallGiveTheSamplesOfVoiceByVoiceUpdatesBitForBit) {
  // Voices start, steal, fall idle (their amplifier, read back as a wheel
  // depth, is zeroed by its state message) and start again; each voice reads
  // its own amplifier, envelope and velocity back through the engine's inputs.
  struct Played {
    std::vector<float> out;
    std::vector<float> wheelDepths, cutoffs, balances;
  };
  auto play = [&](bool batches) {
    SetUp();
    openVoiceChain(0);
    sawOnEveryVoice();
    setVoiceCount(6);
    lumo::engine::PlainPaths::allowVoiceBatches(*engine, batches);
    EngineMessage wheel;
    wheel.modWheel = 0.3f;
    send(wheel, MSG_MOD_WHEEL);
    for (int v = 0; v < 8; ++v) {
      EXPECT_EQ(engine->connectModulation(SRC_AMP_OUT, DST_WHEEL_DEPTH, v), 0);
      EXPECT_EQ(engine->connectModulation(SRC_AMP_ENVELOPE, DST_MIX_BALANCE, v), 0);
      EXPECT_EQ(engine->connectModulation(SRC_VELOCITY, DST_GLIDE_TIME, v), 0);
    }
    Played played;
    for (int block = 0; block < 700; ++block) {
      if (block % 37 == 0) noteOn(48 + block % 19, 40 + block % 80);
      if (block % 53 == 20) noteOff(48 + (block - 20) % 19);
      if (block == 300) setVoiceCount(3);
      if (block == 400) noteOff(-1);
      if (block == 500) setVoiceCount(8);
      const std::vector<float> left = renderBlocks(1);
      played.out.insert(played.out.end(), left.begin(), left.end());
      for (int v = 0; v < 8; ++v) {
        const VoiceSnapshot voice = engine->inspectVoice(v);
        played.wheelDepths.push_back(voice.wheelDepth);
        played.cutoffs.push_back(voice.filterCutoff);
        played.balances.push_back(voice.mixBalance);
      }
    }
    return played;
  };
  const Played voiceByVoice = play(false);
  const Played batched = play(true);
  const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
  };
  EXPECT_TRUE(same(voiceByVoice.out, batched.out));
  EXPECT_TRUE(same(voiceByVoice.wheelDepths, batched.wheelDepths));
  EXPECT_TRUE(same(voiceByVoice.cutoffs, batched.cutoffs));
  EXPECT_TRUE(same(voiceByVoice.balances, batched.balances));
  float peak = 0.0f;
  for (float x : batched.out) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.01f);
  // The wheel-depth inputs moved the depth while voices sounded.
  EXPECT_GT(std::set<float>(batched.wheelDepths.begin(), batched.wheelDepths.end()).size(), 10u);
}

TEST_F(EngineRender, VoicePositionsFollowTheVoiceCount) {
  // Each voice's position runs from -1 at the first voice to about +1 at the
  // last of the voices in use, computed again whenever their count changes.
  for (const int count : {32, 8, 1, 8}) {
    SCOPED_TRACE(count);
    setVoiceCount(count);
    renderBlocks(1);
    for (int v = 0; v < count; ++v) {
      const float expected = (float(v) / (float(count) - 0.99f) - 0.5f) * 2.0f;
      EXPECT_EQ(engine->engineSignal(CLumo::SIGNAL_VOICE_POSITION, v)->samples[0], expected) << v;
    }
  }
}

TEST_F(EngineRender, EveryVoiceFallsIdleOnceItsReleaseEnds) {
  // The count is lowered while eight voices sound, then every note ends.
  setVoiceCount(8);
  for (int k = 0; k < 8; ++k) noteOn(48 + k);
  renderBlocks(20);
  for (int v = 0; v < 8; ++v) ASSERT_EQ(engine->inspectVoice(v).state, VOICE_ACTIVE) << v;
  setVoiceCount(6);
  renderBlocks(1);
  noteOff(-1);
  renderBlocks(400);
  for (int v = 0; v < 32; ++v) EXPECT_EQ(engine->inspectVoice(v).state, VOICE_IDLE) << v;
  for (float x : renderBlocks(2)) ASSERT_EQ(x, 0.0f);
}
