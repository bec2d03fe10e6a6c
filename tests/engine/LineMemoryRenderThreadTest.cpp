// The render thread never allocates or frees the memory that exists only
// while a setting is on (the chorus's and the delay's lines, the soft
// clippers' histories, the oscillators' triangle rings): it only takes, lends and drops blocks that other
// threads allocate and free. Counted by replacing the global allocation
// functions while the renders run.

#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "HeapCallCounter.h"
#include "engine/core/EffectLineMemory.h"

namespace {

using namespace lumo::engine;

class LineMemoryRenderThread : public EngineFixture {
 protected:
  // Renders `blocks` blocks while counting allocations and frees.
  int countedRender(int blocks) {
    std::vector<float> left(std::size_t(44 * blocks)), right(left.size());
    lumo::test::startCountingHeapCalls();
    engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
    const lumo::test::HeapCalls calls = lumo::test::stopCountingHeapCalls();
    return calls.allocations + calls.frees;
  }

  int activeVoice() const {
    for (int v = 0; v < kMaxVoices; ++v) {
      if (engine->getVoiceGate(v) != 0) return v;
    }
    return 0;
  }
};

TEST_F(LineMemoryRenderThread, TakesLendsAndDropsBlocksWithoutAllocatingOrFreeing) {
  struct Case {
    int user;
    int32_t type;
    int blocksToDrop;  // a triangle switched off fades out before its rings go
  };
  const Case cases[] = {{kLinedChorus, MSG_CHORUS, 4},
                        {kLinedDelay, MSG_DELAY, 4},
                        {kLinedClippers, MSG_SOFT_CLIP, 4},
                        {kLinedTriangles, MSG_VCO2_WAVE, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    SetUp();
    openVoiceChain(0);
    noteOn(60);
    EngineMessage m;
    m.on = 1;
    m.amount = 0.5f;
    m.mix = 0.5f;
    m.voice = activeVoice();
    m.waveFlags[2] = 1;
    send(m, c.type);  // switched on directly, as inside the audio callback
    EXPECT_EQ(countedRender(4), 0) << "waiting";
    engine->serviceEffectLines();
    EXPECT_EQ(countedRender(4), 0) << "taking the block";
    ASSERT_TRUE(engine->effectHasLines(c.user));
    m.on = 0;
    m.waveFlags[2] = 0;
    send(m, c.type);
    EXPECT_EQ(countedRender(c.blocksToDrop), 0) << "dropping the block";
    EXPECT_FALSE(engine->effectHasLines(c.user));
    engine->serviceEffectLines();
    EXPECT_EQ(engine->effectLineBytes(), 0u) << "freed by the provider";
  }
}

}  // namespace
