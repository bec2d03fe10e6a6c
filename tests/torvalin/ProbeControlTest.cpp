// The wrapper's checks, parameters, state chunk and editor, as the recording
// probe sees them.

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "tests/torvalin/support/ProbeFixture.h"

#include <cstring>

namespace {

using namespace torvalin_test;
using lumo::torvalinhost::AudioChannels;

class ProbeControl : public ProbeFixture {};

// ---- Which plug-ins the wrapper keeps ----

struct IdentityCase {
  const char* vendor;
  std::int32_t uniqueId;
  std::int32_t numInputs;
  // Whether the wrapper is expected to keep a plug-in with this vendor, identifier and input
  // count.
  bool accepted;
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
  *os << "vendor [" << c.vendor << "] id " << c.uniqueId << " inputs " << c.numInputs;
}

class HostedIdentity : public ProbeFixture, public ::testing::WithParamInterface<IdentityCase> {};

// A kept plug-in exposes the bypass plus the probe's four parameters "0" to "3", and it is sent
// effOpen. A refused one leaves only the bypass, never gets effOpen, yet still gets effClose.
TEST_P(HostedIdentity, OnlyTheMakersPluginWithTheProductCodeIsKept) {
  const IdentityCase c = GetParam();
  configure([&](ProbeConfig& config) {
    std::strcpy(config.vendor, c.vendor);
    config.uniqueId = c.uniqueId;
    config.numInputs = c.numInputs;
  });
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  const std::vector<std::string> ids = effect->parameterIDs();
  const std::vector<std::int32_t> journal = probe.journal();
  if (c.accepted) {
    EXPECT_EQ(ids, (std::vector<std::string>{kBypassID, "0", "1", "2", "3"}));
    EXPECT_TRUE(contains(journal, effOpen));
  } else {
    EXPECT_EQ(ids, std::vector<std::string>{kBypassID}) << "only the bypass is left";
    EXPECT_FALSE(contains(journal, effOpen));
    EXPECT_TRUE(contains(journal, effClose)) << "a refused plug-in is closed before its library goes";
  }
}

// Packs three characters into one integer: 'L' in bits 16–23, 'U' in bits 8–15 and 'J' in bits
// 0–7.
constexpr std::int32_t kLUJ = ('L' << 16) | ('U' << 8) | 'J';
constexpr std::int32_t kLUM = ('L' << 16) | ('U' << 8) | 'M';

// The cases compare the vendor without regard to case but otherwise exactly, so a leading space or
// a suffix is refused. Identifier kLUJ or 0 passes, while kLUM and 12345 fail. Zero or two inputs
// pass, three fail.
INSTANTIATE_TEST_SUITE_P(Wrapper, HostedIdentity,
                         ::testing::Values(IdentityCase{"Corvane", kLUJ, 2, true},
                                           IdentityCase{"CORVANE", 0, 2, true},
                                           IdentityCase{"corvane", kLUJ, 0, true},
                                           IdentityCase{"Corvane Audio", kLUJ, 2, false},
                                           IdentityCase{" Corvane", kLUJ, 2, false},
                                           IdentityCase{"Someone", kLUJ, 2, false},
                                           IdentityCase{"Corvane", kLUM, 2, false},
                                           IdentityCase{"Corvane", 12345, 2, false},
                                           // More inputs than the context supplies.
                                           IdentityCase{"Corvane", kLUJ, 3, false}));

// ---- Parameters ----

TEST_F(ProbeControl, ParametersMirrorThePluginsNamesAndValues) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->parameterName(kBypassID), "Master Bypass");
  EXPECT_EQ(effect->parameterName("2"), "probe param 2");
  // The probe's parameters read 0.25, and the wrapper mirrors that value at start.
  EXPECT_DOUBLE_EQ(effect->parameterValue("2"), 0.25);
  char text[32] = {};
  ASSERT_EQ(effect->parameters()->GetParameterValueString(kBypassID, text, sizeof text), AAX_SUCCESS);
  EXPECT_STREQ(text, "bypass");
  std::int32_t steps = 0;
  effect->parameters()->GetParameterNumberOfSteps("2", &steps);
  // The step count of 50 is taken from the probe.
  EXPECT_EQ(steps, 50);
}

struct ForwardCase {
  const char* id;
  double value;
  std::int32_t forwardedIndex;  // -1: nothing reaches the plug-in
};

void PrintTo(const ForwardCase& c, std::ostream* os) { *os << "id [" << c.id << "] value " << c.value; }

class ParameterForwarding : public ProbeFixture, public ::testing::WithParamInterface<ForwardCase> {};

// A value reaches the plug-in only when the id is a plain decimal index of one of its parameters
// ("0" to "3") and the value differs from what the plug-in reports. Bypass, "abc", "01", "4" and
// "-1" never reach it.
TEST_P(ParameterForwarding, OnlyRealChangesOfThePluginsParametersReachIt) {
  const ForwardCase c = GetParam();
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  const int before = probe.count(kProbeSetParameter);
  effect->setParameter(c.id, c.value);
  std::int32_t index = -1;
  float value = 0.0f;
  // The last parameter is read in every case but checked only when a forward is expected.
  probe.lastParameter(&index, &value);
  if (c.forwardedIndex < 0) {
    EXPECT_EQ(probe.count(kProbeSetParameter), before);
  } else {
    EXPECT_EQ(probe.count(kProbeSetParameter), before + 1);
    EXPECT_EQ(index, c.forwardedIndex);
    EXPECT_FLOAT_EQ(value, static_cast<float>(c.value));
  }
}

INSTANTIATE_TEST_SUITE_P(Wrapper, ParameterForwarding,
                         ::testing::Values(ForwardCase{"1", 0.75, 1}, ForwardCase{"3", 0.0, 3},
                                           ForwardCase{"1", 0.25, -1},  // the plug-in's value already
                                           ForwardCase{kBypassID, 1.0, -1}, ForwardCase{"abc", 0.5, -1},
                                           ForwardCase{"01", 0.5, -1}, ForwardCase{"4", 0.5, -1},
                                           ForwardCase{"-1", 0.5, -1}));

// Here the probe's parameters read −1.0, and setting "2" to 0.5, a different value, must still
// send nothing to the plug-in.
TEST_F(ProbeControl, APluginParameterReadingMinusOneIsNotForwarded) {
  configure([](ProbeConfig& c) { c.parameterValue = -1.0f; });
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  const int before = probe.count(kProbeSetParameter);
  effect->setParameter("2", 0.5);
  EXPECT_EQ(probe.count(kProbeSetParameter), before);
}

TEST_F(ProbeControl, ThePluginsOwnChangesMoveTheWrapperParameter) {
  configure([](ProbeConfig& c) {
    // The probe is set to move its parameter 2 to 0.8 itself. After one render the wrapper's "2"
    // must follow within 1e-6.
    c.automateIndex = 2;
    c.automateValue = 0.8f;
  });
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  effect->render(64, out);
  EXPECT_NEAR(effect->parameterValue("2"), 0.8, 1e-6);
}

// ---- State ----

TEST_F(ProbeControl, TheStateChunkWrapsThePluginsChunk) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  // There are exactly two chunks, the controls chunk and then the product-code chunk, so index 2
  // is past the end.
  EXPECT_EQ(effect->chunkIDs(), (std::vector<AAX_CTypeID>{kAAX_ControlsChunkID, kProductCode}));
  AAX_CTypeID id = 0;
  EXPECT_EQ(effect->parameters()->GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);

  std::uint32_t size = 0;
  ASSERT_EQ(effect->parameters()->GetChunkSize(kProductCode, &size), AAX_SUCCESS);
  // The size is the probe's 7188-byte payload plus the 60-byte fixed part, 7248 in all.
  EXPECT_EQ(size, 7188u + 60u);
  std::vector<std::uint8_t> block = effect->getChunk(kProductCode);
  ASSERT_EQ(block.size(), 7248u);
  for (std::size_t i = 0; i < 7188; ++i)
    ASSERT_EQ(block[56 + i], static_cast<std::uint8_t>(i * 7)) << "payload byte " << i;

  // A different pattern, 255 − i mod 256, lets the payload given back be told apart from the one
  // read.
  for (std::size_t i = 0; i < 7188; ++i) block[56 + i] = static_cast<std::uint8_t>(255 - i % 256);
  ASSERT_EQ(effect->setChunk(kProductCode, block), AAX_SUCCESS);
  const std::vector<unsigned char> given = probe.lastChunk();
  // The plug-in receives exactly the 7188 payload bytes, without the fixed part around them.
  ASSERT_EQ(given.size(), 7188u) << "the payload alone";
  EXPECT_TRUE(std::equal(given.begin(), given.end(), block.begin() + 56));
}

struct ChunkSizeCase {
  std::int32_t sizeField;
  AAX_Result result;
};

void PrintTo(const ChunkSizeCase& c, std::ostream* os) { *os << "size field " << c.sizeField; }

class HostileChunkSize : public ProbeFixture, public ::testing::WithParamInterface<ChunkSizeCase> {};

// The block is 7248 zero bytes with only its size field replaced. A field below the 60-byte fixed
// part is refused with AAX_ERROR_INCORRECT_CHUNK_SIZE. Exactly 60 means an empty payload, which
// succeeds. In no case does the plug-in get effSetChunk.
TEST_P(HostileChunkSize, IsRefusedBeforeThePluginSeesIt) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->setChunkWithSizeField(kProductCode, std::vector<std::uint8_t>(7248, 0), GetParam().sizeField),
            GetParam().result);
  EXPECT_EQ(probe.count(effSetChunk), 0);
}

INSTANTIATE_TEST_SUITE_P(Wrapper, HostileChunkSize,
                         ::testing::Values(ChunkSizeCase{59, AAX_ERROR_INCORRECT_CHUNK_SIZE},
                                           ChunkSizeCase{0, AAX_ERROR_INCORRECT_CHUNK_SIZE},
                                           ChunkSizeCase{-100, AAX_ERROR_INCORRECT_CHUNK_SIZE},
                                           ChunkSizeCase{60, AAX_SUCCESS}));  // empty: nothing to restore

TEST_F(ProbeControl, AChunkBufferTooSmallForTheStateIsRefused) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  std::vector<std::uint8_t> block(1000, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(block.data());
  chunk->fSize = 1000;
  // A 1000-byte buffer is smaller than the 7248 bytes the state needs, so GetChunk refuses and
  // leaves fSize untouched.
  EXPECT_EQ(effect->parameters()->GetChunk(kProductCode, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(chunk->fSize, 1000) << "nothing written";
}

TEST_F(ProbeControl, TheControlsChunkRestoresParameterValues) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  effect->setParameter("1", 0.6);
  const std::vector<std::uint8_t> controls = effect->getChunk(kAAX_ControlsChunkID);
  ASSERT_FALSE(controls.empty());
  effect->setParameter("1", 0.1);
  ASSERT_EQ(effect->setChunk(kAAX_ControlsChunkID, controls), AAX_SUCCESS);
  EXPECT_NEAR(effect->parameterValue("1"), 0.6, 1e-9);
  std::int32_t index = -1;
  float value = 0.0f;
  probe.lastParameter(&index, &value);
  EXPECT_EQ(index, 1);
  EXPECT_FLOAT_EQ(value, 0.6f) << "the restored value reaches the plug-in";

  // Cutting the last three bytes must give AAX_ERROR_MALFORMED_CHUNK and leave "1" at 0.6, so the
  // chunk is checked before any value is applied.
  std::vector<std::uint8_t> damaged(controls.begin(), controls.end() - 3);
  EXPECT_EQ(effect->setChunk(kAAX_ControlsChunkID, damaged), AAX_ERROR_MALFORMED_CHUNK);
  EXPECT_NEAR(effect->parameterValue("1"), 0.6, 1e-9) << "a damaged chunk changes nothing";
}

// ---- Editor ----

class RecordingContainer final : public AAX_IViewContainer {
public:
  std::int32_t GetType() override { return AAX_eViewContainer_Type_X11Window; }
  // A fixed sentinel, not a real window, so the test can check that exactly this pointer is handed
  // to the plug-in as the editor's parent.
  void* GetPtr() override { return reinterpret_cast<void*>(0x4242); }
  AAX_Result SetViewSize(AAX_Point& size) override {
    // Every resize is recorded, so the test can count how often the wrapper resizes the container.
    sizes.push_back(size);
    return AAX_SUCCESS;
  }
  std::vector<AAX_Point> sizes;
};

// The first idle tick resizes the container once to the probe's 300×200. Later ticks still call
// effEditIdle but do not resize again.
TEST_F(ProbeControl, TheEditorOpensInTheContainerAndTakesItsSizeOnce) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  RecordingContainer container;
  ASSERT_TRUE(effect->openEditor(&container));
  EXPECT_EQ(probe.editorParent(), reinterpret_cast<void*>(0x4242));
  const int idles = probe.count(effEditIdle);
  effect->idleEditor();
  effect->idleEditor();
  EXPECT_EQ(probe.count(effEditIdle), idles + 2);
  ASSERT_EQ(container.sizes.size(), 1u) << "resized at the first tick only";
  EXPECT_EQ(container.sizes[0].horz, 300.0f);
  EXPECT_EQ(container.sizes[0].vert, 200.0f);
  const AAX_Point size = effect->editorSize();
  EXPECT_EQ(size.horz, 300.0f);
  EXPECT_EQ(size.vert, 200.0f);
  effect->closeEditor();
  EXPECT_EQ(probe.count(effEditClose), 1);
}

TEST_F(ProbeControl, SizeRequestsOfThePluginReachAnOpenContainer) {
  struct Case {
    std::int32_t index, value;
    bool resized;
  };
  // A request of 400×300 reaches the container. A request with a zero width or a zero height is
  // not passed on.
  for (const Case c : {Case{400, 300, true}, Case{0, 300, false}, Case{400, 0, false}}) {
    SCOPED_TRACE(c.index * 1000 + c.value);
    probe.reset();
    configure([&](ProbeConfig& config) {
      config.sizeIndex = c.index;
      config.sizeValue = c.value;
    });
    auto effect = start();
    ASSERT_NE(effect, nullptr);
    RecordingContainer container;
    effect->openEditor(&container);
    effect->idleEditor();  // the plug-in asks during idle, then the first-tick resize follows
    // Looking for 400 in the first entry tells the plug-in's own request apart from the 300×200
    // resize.
    const bool asked = !container.sizes.empty() && container.sizes.front().horz == 400.0f;
    EXPECT_EQ(asked, c.resized);
    if (c.resized) {
      EXPECT_EQ(container.sizes.front().vert, 300.0f);
    }
    effect->closeEditor();
  }
}

// ---- Bring-up checks ----

TEST_F(ProbeControl, BringUpChecksRunOnlyWhenTheLogAsksForThem) {
  // With "bundle debug" the bring-up checks query the effect name and process five buffers. With
  // "bundle info" neither happens. wrapper.reset makes the next start load the wrapper anew with
  // the new log.conf.
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    probe.reset();
    folders.writeLogConf(asked ? "bundle debug\n" : "bundle info\n");
    wrapper.reset();
    auto effect = start();
    ASSERT_NE(effect, nullptr);
    const std::vector<std::int32_t> journal = probe.journal();
    EXPECT_EQ(contains(journal, effGetEffectName), asked);
    const int processed = static_cast<int>(std::count(journal.begin(), journal.end(), kProbeProcessReplacing));
    EXPECT_EQ(processed, asked ? 5 : 0);
    // The checks end suspended, right before program 0 is selected.
    const auto program = std::find(journal.begin(), journal.end(), effSetProgram);
    ASSERT_NE(program, journal.end());
    if (asked) {
      // The checks must end with effMainsChanged right before effSetProgram selects program 0.
      EXPECT_EQ(*(program - 1), effMainsChanged);
    }
  }
}

}  // namespace
