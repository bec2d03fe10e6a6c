// The render thread never allocates or frees the memory that exists only
// while a setting is on (the chorus's and the delay's lines, the soft
// clippers' histories, the oscillators' triangle rings): it only takes, lends and drops blocks that other
// threads allocate and free. Counted by replacing the global allocation
// functions while the renders run, and by a page source (which large blocks
// come from) counting the pages taken and given back meanwhile.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <vector>

#include "EngineFixture.h"
#include "HeapCallCounter.h"
#include "engine/core/EffectLineMemory.h"

namespace {

using namespace lumo::engine;

std::atomic<bool> countingPages{false};
std::atomic<int> pageCalls{0};

void* takeCountedPages(std::size_t bytes) {
  if (countingPages) ++pageCalls;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void giveCountedPages(void* start, std::size_t bytes) {
  if (countingPages) ++pageCalls;
  ::munmap(start, bytes);
}

const PageSource kCountedPages{&takeCountedPages, &giveCountedPages};

class LineMemoryRenderThread : public EngineFixture {
 protected:
  LineMemoryRenderThread() { setPageSource(&kCountedPages); }
  ~LineMemoryRenderThread() override { setPageSource(nullptr); }

  // Renders `blocks` blocks while counting allocations, frees and pages taken or given back.
  int countedRender(int blocks) {
    std::vector<float> left(std::size_t(44 * blocks)), right(left.size());
    pageCalls = 0;
    countingPages = true;
    lumo::test::startCountingHeapCalls();
    engine->renderFrames(left.data(), right.data(), int32_t(left.size()));
    const lumo::test::HeapCalls calls = lumo::test::stopCountingHeapCalls();
    countingPages = false;
    return calls.allocations + calls.frees + pageCalls;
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

// The delay's lines follow its times: the render thread moves them onto the
// larger or smaller block a provider made, still without a heap call.
TEST_F(LineMemoryRenderThread, MovesLinesOntoBlocksOfAnotherSizeWithoutAllocatingOrFreeing) {
  auto times = [&](float ms) {
    for (int32_t type : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
      EngineMessage side;
      side.timeMs = ms;
      side.level = 0.5f;
      send(side, type);
    }
  };
  times(100.0f);
  EngineMessage on;
  on.on = 1;
  on.amount = 0.5f;
  send(on, MSG_DELAY);
  engine->serviceEffectLines();
  EXPECT_EQ(countedRender(1), 0);
  const int32_t shortLines = engine->effectLineLength(kLinedDelay);
  ASSERT_GT(shortLines, 4410);

  times(3000.0f);
  EXPECT_EQ(countedRender(4), 0) << "waiting for larger lines";
  engine->serviceEffectLines();
  EXPECT_EQ(countedRender(4), 0) << "moving onto them";
  EXPECT_GE(engine->effectLineLength(kLinedDelay), 3 * 44100);

  times(100.0f);
  EXPECT_EQ(countedRender(40), 0) << "the time glides back";
  engine->serviceEffectLines();
  EXPECT_EQ(countedRender(1), 0) << "moving onto smaller lines";
  EXPECT_EQ(engine->effectLineLength(kLinedDelay), shortLines);
  engine->serviceEffectLines();
  EXPECT_EQ(engine->effectLineBytes(), 2 * CDelayLine::memoryLengthFor(shortLines) * sizeof(float))
      << "the larger lines freed by the provider";
}

}  // namespace
