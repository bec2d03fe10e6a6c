// A new instance's blocks come zeroed and are written only where they are
// used: a bank's per-voice memory (rings, histories, ports) when its voice
// first needs it, so a new instance does not touch the pages of the voices it
// never plays, nor of sync ports never taken; the engine's input FIFO only
// where pushes wrote it, also by the clears of a preset load. Seen through a
// page source that leaves its pages unmapped, so mincore tells which ones
// were touched.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "OscillatorTestSupport.h"
#include "ResidentPages.h"
#include "tests/support/PlainPaths.h"
#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/SemitoneTable.h"

namespace lumo::test {
namespace {

struct VoiceMemoryBlock {
  void* start;
  std::size_t bytes;
};
std::vector<VoiceMemoryBlock> voiceMemoryTaken;

void* takeVoiceMemoryPages(std::size_t bytes) {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  voiceMemoryTaken.push_back({pages, bytes});
  return pages;
}

void giveVoiceMemoryPages(void* start, std::size_t bytes) { ::munmap(start, bytes); }

const lumo::engine::PageSource kVoiceMemorySource{&takeVoiceMemoryPages, &giveVoiceMemoryPages};

// Pages touched, and all pages, of the bank's blocks other than its voice
// records (which init writes for every voice) and the runs its small blocks
// are cut from (shared with other blocks).
struct RingPages {
  std::size_t touched = 0;
  std::size_t all = 0;
};

RingPages ringPages() {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t voiceRecords = 32 * sizeof(OscillatorVoice);
  RingPages pages;
  for (const VoiceMemoryBlock& block : voiceMemoryTaken) {
    if (block.bytes == voiceRecords || block.bytes == lumo::engine::kSharedRunBytes) continue;
    pages.touched += residentPages(block.start, block.bytes);
    pages.all += (block.bytes + page - 1) / page;
  }
  return pages;
}

class OscillatorVoiceMemory : public testing::Test {
 protected:
  // Set up again as in an engine: the process's tables, the triangle's rings
  // lent; so the blocks the bank takes are its voices'.
  void SetUp() override {
    rig = std::make_unique<BankRig>(1, 0, 44100.0f, true);
    OscillatorMessage setup;
    setup.voiceCount = 32;
    setup.sineTable = lumo::engine::sharedSineTable();
    setup.sineCount = lumo::engine::kSineTableSize;
    setup.semitoneTable = lumo::engine::sharedSemitoneTable();
    setup.semitoneCount = lumo::engine::kSemitoneTableSize;
    voiceMemoryTaken.clear();
    lumo::engine::setPageSource(&kVoiceMemorySource);
    const int result = rig->bank.init(setup, 44100, 1);
    lumo::engine::setPageSource(nullptr);
    ASSERT_EQ(result, 0);
    OscillatorMessage noDrift;
    noDrift.driftAmount = 0.0f;
    rig->bank.setParam(noDrift, kMsgDrift);
  }

  std::unique_ptr<BankRig> rig;
};

TEST_F(OscillatorVoiceMemory, OnlyTheVoicesPlayedTouchTheirPages) {
  ASSERT_GE(voiceMemoryTaken.size(), 3u) << "voice records, float and int memory from the page source";
  EXPECT_EQ(ringPages().touched, 0u) << "init writes no voice's rings";

  rig->waves(0, 1, 1, 0);
  rig->waves(1, 1, 0, 0);
  SignalPort* out = rig->play(0, VoiceSettings{220.0f});
  rig->play(1, VoiceSettings{330.0f, 0.5f, 0, 0, VOICE_IDLE});  // wired, never played
  float peak = 0.0f;
  for (int block = 0; block < 40; ++block) {
    rig->renderBlock();
    for (int i = 0; i < 44; ++i) peak = std::max(peak, std::fabs(out->samples[i]));
  }
  EXPECT_GT(peak, 0.1f);
  // One voice's floats and ints, each at most two pages, and its audio port.
  EXPECT_LE(ringPages().touched, 5u);

  lumo::engine::PlainPaths::allowLazyClears(rig->bank, false);
  // All but the silent audio ports, which both paths leave as allocated.
  EXPECT_GE(ringPages().touched, ringPages().all - 2) << "the plain path writes every voice";
}

// A voice's sync port taken before the voice ever renders carries no events,
// as one whose memory init cleared.
TEST_F(OscillatorVoiceMemory, ASyncPortTakenFromAnUnplayedVoiceHoldsNoEvents) {
  SignalPort* sync = rig->bank.getOutputPort(kSyncPort, 5);
  ASSERT_NE(sync, nullptr);
  for (int i = -sync->historyLength; i < sync->blockLength; ++i) EXPECT_EQ(sync->events[i], kNoTick) << i;
}


constexpr std::size_t kInputFifoBytes = CLumo::kInputFifoLength * sizeof(float);

std::unique_ptr<CLumo> engineOnUnresidentPages() {
  auto engine = std::make_unique<CLumo>();
  lumo::engine::setPageSource(&kVoiceMemorySource);
  EngineMessage setup;
  setup.voiceCount = 32;
  const int result = engine->init(setup);
  lumo::engine::setPageSource(nullptr);
  return result == 0 ? std::move(engine) : nullptr;
}

const float* inputFifo(const CLumo& engine) { return lumo::engine::PlainPaths::inputFifo(engine); }

// A preset load stops the notes, which clears the engine's state twice at an
// instance's start: the input FIFO nothing has pushed into stays untouched.
TEST(EngineFreshPages, ClearsLeaveAnInputFifoNothingWroteUntouched) {
  for (bool shortClears : {true, false}) {
    SCOPED_TRACE(shortClears ? "short clears" : "whole clears");
    auto engine = engineOnUnresidentPages();
    ASSERT_NE(engine, nullptr);
    lumo::engine::PlainPaths::allowShortInputClears(*engine, shortClears);
    ASSERT_EQ(residentPages(inputFifo(*engine), kInputFifoBytes), 0u) << "init writes none of it";
    engine->allNotesOff();
    engine->allNotesOff();
    const std::size_t all = kInputFifoBytes / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(residentPages(inputFifo(*engine), kInputFifoBytes), shortClears ? 0u : all);
  }
}

// Whatever was pushed (a block, pushes that wrap the FIFO back to its start,
// more than it holds), a clear leaves every entry zero, as the whole clear
// does, and the input read afterwards is the same.
TEST(EngineFreshPages, AShortClearLeavesTheInputAsAWholeClearDoes) {
  struct Case {
    const char* name;
    std::vector<int> pushes;  // frames pushed, a block rendered after each
  };
  const Case cases[] = {{"nothing pushed", {}},
                        {"one block", {44}},
                        {"pushes that move the FIFO back to its start", {3000, 3000, 3000, 3000}},
                        {"more than the FIFO holds", {20000, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> heard[2];
    for (bool shortClears : {true, false}) {
      auto engine = std::make_unique<CLumo>();
      EngineMessage setup;
      setup.voiceCount = 2;
      ASSERT_EQ(engine->init(setup), 0);
      lumo::engine::PlainPaths::allowShortInputClears(*engine, shortClears);
      float left[44], right[44];
      int frame = 0;
      auto push = [&](int frames) {
        std::vector<float> input(static_cast<std::size_t>(frames));
        for (float& x : input) x = 0.25f + 0.001f * float(frame++ % 500);
        engine->pushAudioInput(input.data(), nullptr, frames);
        engine->renderFrames(left, right, 44);
      };
      for (int frames : c.pushes) push(frames);
      engine->allNotesOff();
      for (int i = 0; i < CLumo::kInputFifoLength; ++i) ASSERT_EQ(inputFifo(*engine)[i], 0.0f) << i;
      for (int block = 0; block < 4; ++block) {
        push(44);
        const float* input = engine->engineSignal(CLumo::SIGNAL_EXTERNAL_INPUT, 0)->samples;
        heard[shortClears ? 0 : 1].insert(heard[shortClears ? 0 : 1].end(), input, input + 44);
      }
    }
    EXPECT_EQ(heard[0], heard[1]);
  }
}

}  // namespace
}  // namespace lumo::test
