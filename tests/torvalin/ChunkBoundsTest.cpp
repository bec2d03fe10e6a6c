// The wrapper's state chunks against size fields that do not tell the
// truth, on both paths (a VST 2.4 plug-in and a VST 3 module): every host
// block sits right before a page nobody may read, so a wrapper that reads or
// writes one byte past the block crashes the test instead of passing it.

#include "platform/aax/AAX_CEffectParameters.h"
#include "tests/torvalin/support/GuardedBlock.h"
#include "tests/torvalin/support/ProbeFixture.h"
#include "tests/torvalin/support/Vst3Probe.h"

#include <climits>
#include <functional>

namespace {

using namespace torvalin_test;

constexpr std::int32_t kPage = 4096;

struct SizeCase {
  const char* name;
  std::function<std::int64_t(std::int32_t)> field;  // the size field, from the block's true size
  AAX_Result vst2;
  AAX_Result vst3;
  bool restoredVst2;
  bool restoredVst3;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizeCases[] = {
    // The damaged session that crashed: the largest payload allowed, plus the fixed part.
    {"ClaimsTheLargestState", [](std::int32_t) { return 268435456 + 60; }, AAX_ERROR_INCORRECT_CHUNK_SIZE,
     AAX_ERROR_INCORRECT_CHUNK_SIZE, false, false},
    {"ClaimsTheLargestSize", [](std::int32_t) { return INT_MAX; }, AAX_ERROR_INCORRECT_CHUNK_SIZE,
     AAX_ERROR_INCORRECT_CHUNK_SIZE, false, false},
    {"OneBytePastTheBlock", [](std::int32_t size) { return size + 1; }, AAX_ERROR_INCORRECT_CHUNK_SIZE,
     AAX_ERROR_INCORRECT_CHUNK_SIZE, false, false},
    {"APagePastTheBlock", [](std::int32_t size) { return size + kPage; }, AAX_ERROR_INCORRECT_CHUNK_SIZE,
     AAX_ERROR_INCORRECT_CHUNK_SIZE, false, false},
    {"True", [](std::int32_t size) { return size; }, AAX_SUCCESS, AAX_SUCCESS, true, true},
    // Shorter than the state: the VST 2.4 plug-in reads what it gets, the
    // VST 3 state's own lengths no longer fit.
    {"ShortOfTheState", [](std::int32_t size) { return size - 8; }, AAX_SUCCESS, AAX_ERROR_MALFORMED_CHUNK, true,
     false},
    {"TheFixedPartAlone", [](std::int32_t) { return 60; }, AAX_SUCCESS, AAX_SUCCESS, false, false},
    {"BelowTheFixedPart", [](std::int32_t) { return 59; }, AAX_ERROR_INCORRECT_CHUNK_SIZE,
     AAX_ERROR_INCORRECT_CHUNK_SIZE, false, false},
    {"Zero", [](std::int32_t) { return 0; }, AAX_ERROR_INCORRECT_CHUNK_SIZE, AAX_ERROR_INCORRECT_CHUNK_SIZE, false,
     false},
    {"Negative", [](std::int32_t) { return INT_MIN; }, AAX_ERROR_INCORRECT_CHUNK_SIZE, AAX_ERROR_INCORRECT_CHUNK_SIZE,
     false, false},
};

struct Outcome {
  AAX_Result result;
  bool restored;
};

// The instance's own state handed back in a guarded block under the case's size field.
Outcome RestoreWithSizeField(HostedEffect& effect, const SizeCase& c, const std::function<int()>& restores) {
  const GuardedBlock block(effect.getChunk(kProductCode));
  EXPECT_GT(block.size(), 60u);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
  chunk->fSize = static_cast<std::int32_t>(c.field(static_cast<std::int32_t>(block.size())));
  const int before = restores();
  const AAX_Result result = effect.parameters()->SetChunk(kProductCode, chunk);
  return {result, restores() > before};
}

// The state asked for in a block too small for it, whose size field claims
// enough, then in blocks that hold it.
void ExpectGetChunkWritesOnlyIntoTheBlock(HostedEffect& effect) {
  const std::vector<std::uint8_t> state = effect.getChunk(kProductCode);
  ASSERT_GT(state.size(), 61u);
  const auto size = static_cast<std::int32_t>(state.size());

  const GuardedBlock tooSmall(std::vector<std::uint8_t>(state.size() - 4, 0));  // 4 short: still aligned
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(tooSmall.data());
  for (const std::int32_t claim : {size, 268435456 + 60, INT_MAX}) {
    SCOPED_TRACE(claim);
    chunk->fSize = claim;
    EXPECT_EQ(effect.parameters()->GetChunk(kProductCode, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(chunk->fSize, claim) << "nothing written";
  }
  chunk->fSize = size - 4;  // the truth: too small
  EXPECT_EQ(effect.parameters()->GetChunk(kProductCode, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);

  const GuardedBlock exact(std::vector<std::uint8_t>(state.size(), 0));
  chunk = reinterpret_cast<AAX_SPlugInChunk*>(exact.data());
  chunk->fSize = size;
  ASSERT_EQ(effect.parameters()->GetChunk(kProductCode, chunk), AAX_SUCCESS);
  EXPECT_EQ(chunk->fSize, size);
  EXPECT_TRUE(std::equal(state.begin() + 56, state.end(), exact.data() + 56)) << "the same state as before";
}

// The controls chunk (parameter values) goes through the same door.
void ExpectLyingControlsChunkRefused(HostedEffect& effect) {
  const GuardedBlock block(effect.getChunk(kAAX_ControlsChunkID));
  ASSERT_GE(block.size(), 60u);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
  chunk->fSize = static_cast<std::int32_t>(block.size()) + kPage;
  EXPECT_EQ(effect.parameters()->SetChunk(kAAX_ControlsChunkID, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  chunk->fSize = static_cast<std::int32_t>(block.size());
  EXPECT_EQ(effect.parameters()->SetChunk(kAAX_ControlsChunkID, chunk), AAX_SUCCESS);
}

std::string CaseName(const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; }

// ---- VST 2.4 ----

class Vst2ChunkSize : public ProbeFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Vst2ChunkSize, NothingIsReadPastTheHostsBlock) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  const SizeCase& c = GetParam();
  const Outcome outcome = RestoreWithSizeField(*effect, c, [&] { return probe.count(effSetChunk); });
  EXPECT_EQ(outcome.result, c.vst2);
  EXPECT_EQ(outcome.restored, c.restoredVst2);
  if (outcome.restored) {
    EXPECT_EQ(probe.lastChunk().size(), static_cast<std::size_t>(c.field(7248) - 60));
  }
}

INSTANTIATE_TEST_SUITE_P(Wrapper, Vst2ChunkSize, ::testing::ValuesIn(kSizeCases), CaseName);

class Vst2ChunkBlock : public ProbeFixture {};

TEST_F(Vst2ChunkBlock, TheStateIsWrittenOnlyIntoABlockThatHoldsIt) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  ExpectGetChunkWritesOnlyIntoTheBlock(*effect);
  ExpectLyingControlsChunkRefused(*effect);
}

// ---- VST 3 ----

class Vst3ChunkSize : public Vst3ProbeFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Vst3ChunkSize, NothingIsReadPastTheHostsBlock) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  const SizeCase& c = GetParam();
  const Outcome outcome = RestoreWithSizeField(*effect, c, [&] { return record().setStates; });
  EXPECT_EQ(outcome.result, c.vst3);
  EXPECT_EQ(outcome.restored, c.restoredVst3);
}

INSTANTIATE_TEST_SUITE_P(Wrapper, Vst3ChunkSize, ::testing::ValuesIn(kSizeCases), CaseName);

class Vst3ChunkBlock : public Vst3ProbeFixture {};

TEST_F(Vst3ChunkBlock, TheStateIsWrittenOnlyIntoABlockThatHoldsIt) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  ExpectGetChunkWritesOnlyIntoTheBlock(*effect);
  ExpectLyingControlsChunkRefused(*effect);
}

}  // namespace
