// The effects' line memory between a render thread and a provider, as in the
// plug-in (its audio thread and its worker): while one thread renders,
// another switches the chorus and the delay, moves the delay's times across
// their range and provides memory after each change. Blocks of every size
// cross over while the render thread holds, moves and drops others; at rest
// the engine owns exactly the lines the effects hold, long enough for the
// last times. Built with the thread sanitizer as well (label "threads").

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/CLumo.h"
#include "engine/core/EffectLineMemory.h"

using namespace lumo::engine;

namespace {

bool post(CLumo& engine, EngineMessage m, int32_t type) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (engine.postMessage(m, type)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));  // the queue is full: let blocks run
  }
  return false;
}

bool postDelayTimes(CLumo& engine, float ms) {
  for (int32_t type : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
    EngineMessage side;
    side.timeMs = type == MSG_DELAY_LEFT ? ms : ms * 0.7f;
    side.level = 0.6f;
    if (!post(engine, side, type)) return false;
  }
  return true;
}

TEST(EffectLineThreads, TheRenderThreadAndAProviderMeetOverBlocksOfEverySize) {
  auto engine = std::make_unique<CLumo>();
  EngineMessage setup;
  setup.voiceCount = 2;
  ASSERT_EQ(engine->init(setup), 0);
  EngineMessage rate;
  rate.sampleRate = 48000.0f;
  engine->handleMessage(rate, MSG_SAMPLE_RATE);
  EngineMessage tone;
  tone.code = 1;
  engine->handleMessage(tone, MSG_TEST_TONE);

  std::atomic<bool> stop{false};
  std::thread renderThread([&] {
    std::vector<float> left(44 * 4), right(left.size());
    while (!stop.load(std::memory_order_acquire)) engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
  });

  const float times[] = {50.0f, 3000.0f, 400.0f, 5000.0f, 10.0f, 1200.0f, 4800.0f, 90.0f};
  bool posted = true;
  for (int round = 0; round < 160 && posted; ++round) {
    posted = postDelayTimes(*engine, times[round % 8]);
    EngineMessage chorus;
    chorus.on = round % 7 != 3;
    chorus.amount = 0.5f;
    chorus.rate = 2.0f;
    chorus.shape = 2;
    chorus.mix = 0.5f;
    posted = posted && post(*engine, chorus, MSG_CHORUS);
    EngineMessage delay;
    delay.on = round % 11 != 5;
    delay.amount = round % 13 == 6 ? 0.0f : 0.5f;
    posted = posted && post(*engine, delay, MSG_DELAY);
    engine->serviceEffectLines();
    std::this_thread::sleep_for(std::chrono::microseconds(round % 3 == 0 ? 2000 : 300));
    engine->serviceEffectLines();  // as the worker, woken after a callback
  }
  stop.store(true, std::memory_order_release);
  renderThread.join();
  ASSERT_TRUE(posted) << "the render thread took no requests";

  // At rest, on this thread: the effects on at the last times.
  ASSERT_TRUE(postDelayTimes(*engine, 2500.0f));
  EngineMessage on;
  on.on = 1;
  on.amount = 0.5f;
  on.mix = 0.5f;
  ASSERT_TRUE(post(*engine, on, MSG_CHORUS));
  ASSERT_TRUE(post(*engine, on, MSG_DELAY));
  std::vector<float> left(44 * 40), right(left.size());
  for (int round = 0; round < 3; ++round) {
    engine->renderFrames(left.data(), right.data(), int32_t(left.size()));  // the crossfade ends, lines asked for
    engine->serviceEffectLines();
  }
  engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
  engine->serviceEffectLines();  // frees what was let go
  ASSERT_TRUE(engine->effectHasLines(kLinedChorus));
  ASSERT_TRUE(engine->effectHasLines(kLinedDelay));
  EXPECT_GE(engine->effectLineLength(kLinedDelay), 2500 * 48 + 1);
  const std::size_t held = CStereoDelay::lineMemoryLength(engine->effectLineLength(kLinedDelay)) +
                           CChorus::lineMemoryLength(engine->effectLineLength(kLinedChorus));
  EXPECT_EQ(engine->effectLineBytes(), held * sizeof(float));
  EXPECT_FALSE(engine->effectLinesNeedService());
}

}  // namespace
