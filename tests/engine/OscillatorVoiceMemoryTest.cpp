// A bank's per-voice memory (rings, histories, ports) comes zeroed and is
// written only when its voice first needs it: a new instance does not touch
// the pages of the voices it never plays, nor of sync ports never taken. Seen through a page source that
// leaves its pages unmapped, so mincore tells which ones were touched.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "OscillatorTestSupport.h"
#include "tests/support/PlainPaths.h"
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
// records (which init writes for every voice).
struct RingPages {
  std::size_t touched = 0;
  std::size_t all = 0;
};

RingPages ringPages() {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t voiceRecords = 32 * sizeof(OscillatorVoice);
  RingPages pages;
  for (const VoiceMemoryBlock& block : voiceMemoryTaken) {
    if (block.bytes == voiceRecords) continue;
    std::vector<unsigned char> flags((block.bytes + page - 1) / page);
    EXPECT_EQ(::mincore(block.start, block.bytes, flags.data()), 0);
    for (unsigned char f : flags) pages.touched += f & 1;
    pages.all += flags.size();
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

}  // namespace
}  // namespace lumo::test
