// A thread that hands something to the engine may be preempted between
// claiming its slot in a hand-over queue and publishing it; until it goes
// on, the render thread finds nothing after that slot. Whatever thread
// stalls there (the host's thread setting the rate, the worker handing over
// an effect's lines, the on-screen keyboard, the owner of the record setting
// a value), a value the GUI thread handed over must not land after a newer
// one the audio callback set directly: the engine plays the value set last.
// Built with the thread sanitizer as well (label "threads").

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/dsp/MpscQueue.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/sound/EngineThread.h"
#include "tests/support/PluginFixture.h"

using namespace lumo::plugin;

namespace {

// Stalls the first producer that claims a slot while armed, until released.
struct StallAtClaim {
  static inline std::atomic<bool> armed{false}, stalled{false}, released{false};

  static void hook() {
    if (!armed.exchange(false)) return;
    stalled = true;
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  StallAtClaim() {
    stalled = false;
    released = false;
    armed = true;
    lumo::engine::mpscQueueClaimHookForTests.store(&hook);
  }
  ~StallAtClaim() {
    release();
    lumo::engine::mpscQueueClaimHookForTests.store(nullptr);
  }
  static void disarm() { armed = false; }
  static void release() { released = true; }
};

class HandOverOrder : public lumo::testing::PluginTest {
 protected:
  void SetUp() override {
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(48000.0f);
    plugin->resume();
    render(8);
  }
  void TearDown() override { plugin.reset(); }

  void render(int blocks) {
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    for (int block = 0; block < blocks; ++block) plugin->processReplacing(nullptr, outputs, 64);
  }
  // The cutoff the engine's first voice runs at, once blocks have taken everything.
  float heard() {
    render(8);
    return plugin->engine().inspectVoice(0).filterCutoff;
  }
  // A value set inside an audio callback (from the host's answer to its time request).
  void setInCallback(int index, float value) {
    const EngineThreadScope audioThread(plugin->engineThreads(), true);
    plugin->setParameter(index, value);
  }

  std::unique_ptr<LumoBrakV> plugin;
};

TEST_F(HandOverOrder, AProducerStalledBetweenClaimAndPublishLetsNoOlderValueOvertakeANewerOne) {
  plugin->setParameter(CUT_OFF, 0.8f);
  const float heardAtNewer = heard();
  plugin->setParameter(CUT_OFF, 0.3f);
  ASSERT_NE(heard(), heardAtNewer);

  struct Case {
    const char* what;
    // Runs on a thread of its own: what that thread hands over (it may stall inside).
    std::function<void()> produce;
    // Before it: what makes the producer's work due (this thread).
    std::function<void()> prepare;
    // The producer is done without having stalled (it handed nothing over the queue).
    std::function<bool()> done;
    // The older value comes from this thread (false: the producer owns the record and sets it).
    bool olderFromHere = true;
  };
  std::atomic<bool> produced{false};
  const std::vector<Case> cases = {
      {"the host's thread setting the rate",
       [&] { plugin->getAeffect()->dispatcher(plugin->getAeffect(), effSetSampleRate, 0, 0, nullptr, 96000.0f); },
       [] {}, [&] { return produced.load(); }},
      {"the worker handing over the chorus's lines", [] {},
       [&] {
         // Switched on inside a callback: the worker makes its lines after the block.
         setInCallback(ON_CHORUS, 1.0f);
         render(1);
       },
       [&] { return plugin->waitForPresetWorker(0); }},
      {"the on-screen keyboard", [&] { plugin->editorServices().onNoteEvent(60, 100, 0); }, [] {},
       [&] { return produced.load(); }},
      {"the owner of the record setting the older value", [&] { plugin->setParameter(CUT_OFF, 0.3f); }, [] {},
       [&] { return produced.load(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin->setParameter(ON_CHORUS, 0.0f);
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
    plugin->setParameter(CUT_OFF, 0.55f);
    render(8);
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
    produced = false;
    std::thread producer;
    {
      StallAtClaim stall;
      c.prepare();
      if (c.produce) producer = std::thread([&] {
          c.produce();
          produced = true;
        });
      for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           !StallAtClaim::stalled.load() && !c.done() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      StallAtClaim::disarm();
      if (c.olderFromHere) plugin->setParameter(CUT_OFF, 0.3f);  // handed over: no callback runs
      setInCallback(CUT_OFF, 0.8f);
      render(2);
      StallAtClaim::release();
      if (producer.joinable()) producer.join();
    }
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
    EXPECT_FLOAT_EQ(plugin->getParameter(CUT_OFF), 0.8f);
    EXPECT_EQ(heard(), heardAtNewer) << "the engine plays the value set last";
  }
}

}  // namespace
