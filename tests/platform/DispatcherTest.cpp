// The plug-in base classes seen from a host: the probe plug-in (built on
// AudioEffectX, see fixtures/ProbePlugin.cpp) loaded through the test host.

#include "platform/vst2/AudioEffect.h"
#include "tools/testhost/VstHostedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using lumo::host::AudioChannels;
using lumo::host::HostSettings;
using lumo::host::VstHostedPlugin;

// Fill byte for host buffers; any other value after a call shows the plug-in wrote there.
constexpr unsigned char kSentinel = 0x7F;

class ProbeTest : public ::testing::Test {
protected:
  // The ASSERT stops the test with the host's error text if loading fails, and open runs only
  // after a successful load.
  void SetUp() override {
    ASSERT_TRUE(host.load(LUMO_PROBE_PLUGIN)) << host.error();
    host.open();
  }

  VstHostedPlugin host;
};

// A host buffer much larger than needed, pre-filled so writes show.
struct SentinelBuffer {
  SentinelBuffer() { std::memset(bytes, kSentinel, sizeof bytes); }
  // True when every byte from offset to the end still holds the fill; an offset at or past the end
  // gives true.
  bool untouchedFrom(std::size_t offset) const {
    for (std::size_t i = offset; i < sizeof bytes; ++i)
      if (bytes[i] != kSentinel) return false;
    return true;
  }
  unsigned char bytes[512];
};

// The answers checked here are the values the probe sets up; effCanDo is expected to give 1 for a
// supported request and -1 for an unsupported one.
TEST_F(ProbeTest, DescribesItselfThroughTheEffectRecord) {
  const AEffect* e = host.effect();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->uniqueID, CCONST('P', 'r', 'b', 'e'));
  EXPECT_EQ(e->numPrograms, 2);
  EXPECT_EQ(e->numParams, 3);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->initialDelay, 7);
  EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth | effFlagsHasEditor);
  EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
  EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(host.dispatch(effGetVendorVersion), 1234);
  char yes[] = "receiveVstEvents";
  char no[] = "receiveVstTimeInfo";
  EXPECT_EQ(host.dispatch(effCanDo, 0, 0, yes), 1);
  EXPECT_EQ(host.dispatch(effCanDo, 0, 0, no), -1);
  EXPECT_TRUE(host.wantsMidi()) << "resume asks for MIDI";
}

struct TextCase {
  VstInt32 opcode;
  VstInt32 index;
  // Buffer size the interface allows for this text, terminator included.
  std::size_t hostSize;
};

// The probe answers the same long text for each request. With a host size of n, the result must be
// exactly its first n-1 characters followed by a terminator, and nothing from byte n on may
// change.
TEST_F(ProbeTest, TextsAreCutToTheHostBufferAndTerminated) {
  const TextCase cases[] = {
      {effGetEffectName, 0, kVstMaxEffectNameLen},     {effGetVendorString, 0, kVstMaxVendorStrLen},
      {effGetProductString, 0, kVstMaxProductStrLen},  {effGetProgramNameIndexed, 1, kVstMaxProgNameLen},
      {effGetParamName, 2, kVstParamNameBufferLen},    {effGetParamLabel, 0, kVstMaxParamStrLen},
      {effGetParamDisplay, 1, kVstMaxParamStrLen},
  };
  const std::string longText =
      "Probe text much longer than any buffer of the interface: 0123456789 0123456789 0123456789";
  for (const TextCase& c : cases) {
    SCOPED_TRACE("opcode " + std::to_string(c.opcode));
    SentinelBuffer buffer;
    host.dispatch(c.opcode, c.index, 0, buffer.bytes);
    const char* text = reinterpret_cast<const char*>(buffer.bytes);
    EXPECT_EQ(std::strlen(text), c.hostSize - 1);
    EXPECT_EQ(std::string(text), longText.substr(0, c.hostSize - 1));
    EXPECT_TRUE(buffer.untouchedFrom(c.hostSize));
  }
}

TEST_F(ProbeTest, ProgramNamesAndProgramSelection) {
  std::string longName(100, 'n');
  host.dispatch(effSetProgramName, 0, 0, longName.data());
  // A 100-character name is stored cut to the program-name buffer less its terminator.
  EXPECT_EQ(host.programName(), std::string(kVstMaxProgNameLen - 1, 'n'));

  host.dispatch(effSetProgram, 0, 1);
  EXPECT_EQ(host.dispatch(effGetProgram), 1);
  // Each out-of-range program is refused. 1<<40 has its low 32 bits all zero, so a cut to 32 bits
  // would read it as program 0.
  for (VstIntPtr outside : {VstIntPtr{2}, VstIntPtr{-1}, VstIntPtr{1} << 40}) {
    host.dispatch(effSetProgram, 0, outside);
    EXPECT_EQ(host.dispatch(effGetProgram), 1) << "program " << outside << " is refused";
  }
  SentinelBuffer buffer;
  // With two programs only 0 and 1 exist; index 2 returns 0 with an empty name.
  EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 2, 0, buffer.bytes), 0);
  EXPECT_EQ(buffer.bytes[0], 0) << "an unknown program gives an empty name";
}

// With three parameters only 0..2 exist. Indices -1, 3 and 1000 must change nothing, read as 0,
// get an empty name with only the first byte written, and not be automatable.
TEST_F(ProbeTest, ParameterIndicesOutsideTheHostRangeTouchNothing) {
  host.setParameter(1, 0.125f);
  EXPECT_FLOAT_EQ(host.getParameter(1), 0.125f);
  for (VstInt32 index : {-1, 3, 1000}) {
    SCOPED_TRACE(index);
    host.setParameter(index, 0.9f);
    EXPECT_EQ(host.getParameter(index), 0.0f);
    SentinelBuffer buffer;
    host.dispatch(effGetParamName, index, 0, buffer.bytes);
    EXPECT_EQ(buffer.bytes[0], 0);
    EXPECT_TRUE(buffer.untouchedFrom(1));
    EXPECT_EQ(host.dispatch(effCanBeAutomated, index), 0);
  }
  // The in-range value set before the loop survives the out-of-range writes.
  EXPECT_FLOAT_EQ(host.getParameter(1), 0.125f);
  EXPECT_EQ(host.dispatch(effCanBeAutomated, 2), 1);
}

TEST_F(ProbeTest, PinPropertiesFitARecordWithoutTheReservedTail) {
  // Some hosts declare the record without its reserved tail: 80 bytes.
  constexpr std::size_t kShortRecord = offsetof(VstPinProperties, future);
  SentinelBuffer buffer;
  ASSERT_EQ(host.dispatch(effGetOutputProperties, 1, 0, buffer.bytes), 1);
  const auto* pin = reinterpret_cast<const VstPinProperties*>(buffer.bytes);
  // The label fills its field less the terminator, and the short label is cut to its own field.
  EXPECT_EQ(std::strlen(pin->label), kVstMaxLabelLen - 1u);
  EXPECT_STREQ(pin->shortLabel, "LongSho");
  EXPECT_EQ(pin->flags, kVstPinIsActive | kVstPinIsStereo);
  // Nothing from the reserved tail onward is written, so a host with the shorter record is not
  // overrun.
  EXPECT_TRUE(buffer.untouchedFrom(kShortRecord));

  SentinelBuffer unknown;
  // With two outputs, index 2 is unknown: 0 is returned and the buffer is left untouched.
  EXPECT_EQ(host.dispatch(effGetOutputProperties, 2, 0, unknown.bytes), 0);
  EXPECT_TRUE(unknown.untouchedFrom(0));
  EXPECT_EQ(host.dispatch(effGetInputProperties, 0, 0, unknown.bytes), 0) << "the base answers false";
}

TEST_F(ProbeTest, ChunkRoundTrip) {
  std::vector<std::uint8_t> chunk = host.getChunk();
  // The probe's chunk is 100 bytes ending in 99; inverting every byte gives data that differs at
  // each position.
  ASSERT_EQ(chunk.size(), 100u);
  EXPECT_EQ(chunk[99], 99);
  for (auto& byte : chunk) byte = static_cast<std::uint8_t>(255 - byte);
  host.setChunk(chunk);
  EXPECT_EQ(host.getChunk(), chunk);
  EXPECT_EQ(host.dispatch(effSetChunk, 0, 100, nullptr), 0) << "a null chunk is refused";
  // The probe's chunk counter; it must stay the same across the refused sizes below, so they never
  // reach the plug-in.
  const VstIntPtr callsBefore = host.dispatch(effVendorSpecific, CCONST('c', 'h', 'n', 'k'));
  std::vector<std::uint8_t> zeros(100, 0);
  for (VstIntPtr size : {VstIntPtr{-1}, VstIntPtr{1} << 40})
    EXPECT_EQ(host.dispatch(effSetChunk, 0, size, zeros.data()), 0);
  EXPECT_EQ(host.dispatch(effVendorSpecific, CCONST('c', 'h', 'n', 'k')), callsBefore);
  // Without a destination pointer no chunk is handed out.
  EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, nullptr), 0);
  EXPECT_EQ(host.getChunk(), chunk) << "sizes that cannot be right are refused";
}

TEST_F(ProbeTest, EditorRequestsReachTheEditor) {
  ERect* rect = nullptr;
  // The editor hands back a pointer to its rectangle of 200 by 300.
  ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 200);
  EXPECT_EQ(rect->bottom - rect->top, 300);
  int window = 0;
  EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, &window), 1);
  host.dispatch(effEditIdle);
  // The probe handles 'a' on key down only, so 'b' and the key up give 0.
  EXPECT_EQ(host.dispatch(effEditKeyDown, 'a', 0, nullptr, MODIFIER_SHIFT), 1);
  EXPECT_EQ(host.dispatch(effEditKeyDown, 'b', 0, nullptr, MODIFIER_SHIFT), 0);
  EXPECT_EQ(host.dispatch(effEditKeyUp, 'a', 0, nullptr, MODIFIER_SHIFT), 0);
  EXPECT_EQ(host.dispatch(effSetEditKnobMode, 0, 2), 1);
  host.dispatch(effEditClose);
}

TEST_F(ProbeTest, HostProbingWithNullPointersAndWildValuesIsSafe) {
  const VstIntPtr values[] = {-1, 0, 1, 7, VstIntPtr{1} << 20};
  // effClose is skipped because it deletes the plug-in object, as AutomationAndCloseReachTheHost
  // shows.
  for (VstInt32 opcode = 0; opcode <= 80; ++opcode) {
    if (opcode == effClose) continue;
    for (VstIntPtr v : values) {
      // Pointer-carrying values are only ever meaningful to the plug-in;
      // the base classes must not follow them.
      host.dispatch(opcode, static_cast<VstInt32>(v), v, nullptr, 0.5f);
    }
  }
  AEffect* e = host.effect();
  // Calls through the effect record with a null effect must return 0 or do nothing;
  // processReplacing is also given null buffers.
  EXPECT_EQ(e->dispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(e->getParameter(nullptr, 0), 0.0f);
  e->setParameter(nullptr, 0, 1.0f);
  e->processReplacing(nullptr, nullptr, nullptr, 64);
  e->processReplacing(e, nullptr, nullptr, 64);
  EXPECT_EQ(host.dispatch(effGetVstVersion), 2400) << "the plug-in still answers";
}

TEST_F(ProbeTest, AutomationAndCloseReachTheHost) {
  host.setParameter(0, 0.5f);
  // A host-side parameter change is not reported back as automation.
  EXPECT_TRUE(host.automation().empty());
  // The probe's 'auto' request makes it automate parameter 2 to 0.875, which the host records and
  // the parameter takes.
  host.dispatch(effVendorSpecific, CCONST('a', 'u', 't', 'o'), 2, nullptr, 0.875f);
  const auto automation = host.automation();
  ASSERT_EQ(automation.size(), 1u);
  EXPECT_EQ(automation[0].index, 2);
  EXPECT_FLOAT_EQ(automation[0].value, 0.875f);
  EXPECT_FLOAT_EQ(host.getParameter(2), 0.875f);

  host.close();
  bool gone = false;
  for (const auto& call : host.otherCalls())
    gone = gone || (call.opcode == audioMasterVendorSpecific && call.index == CCONST('G', 'o', 'n', 'e'));
  EXPECT_TRUE(gone) << "effClose deletes the plug-in object";
  EXPECT_FALSE(host.isLoaded());
}

TEST(ProbeHost, RefusesAHostWithoutVersion) {
  HostSettings settings;
  settings.versionAnswer = 0;
  VstHostedPlugin host(settings);
  // A host that answers version 0 is refused at load, with "refused" in the error.
  EXPECT_FALSE(host.load(LUMO_PROBE_PLUGIN));
  EXPECT_NE(host.error().find("refused"), std::string::npos) << host.error();
}

// Notes scheduled at absolute frames must reach processEvents in the host
// block that holds the frame, with deltaFrames = frame - block start. The
// probe writes the note number at that frame of its right channel and the
// running frame number on its left.
class EventFraming : public ::testing::TestWithParam<int> {};

TEST_P(EventFraming, EventsLandOnTheirFrameForAnyBlockSize) {
  HostSettings settings;
  settings.blockSize = GetParam();
  VstHostedPlugin host(settings);
  ASSERT_TRUE(host.load(LUMO_PROBE_PLUGIN)) << host.error();
  host.open();

  // Frames on both sides of block edges; with blocks of 7, frame 99 falls in the block starting at
  // 98 with deltaFrames 1.
  const std::int64_t frames[] = {0, 1, 6, 7, 99, 100, 101, 511, 512, 513, 1000, 1233};
  std::uint8_t note = 20;
  for (std::int64_t f : frames) host.scheduleMidi(f, 0x90, note++, 100);
  host.scheduleMidi(50, 0x80, 20, 0);  // a note-off leaves no mark

  AudioChannels out;
  host.render(700, out);
  // Renders append, so out holds frames 0..1299 and the left channel must count on without a gap.
  host.render(600, out);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].size(), 1300u);

  std::vector<float> expected(1300, 0.0f);
  note = 20;
  for (std::int64_t f : frames) expected[static_cast<std::size_t>(f)] = note++;
  for (std::size_t i = 0; i < 1300; ++i) {
    ASSERT_EQ(out[0][i], static_cast<float>(i)) << "framing at " << i;
    ASSERT_EQ(out[1][i], expected[i]) << "event at " << i;
  }
  EXPECT_EQ(host.dispatch(effVendorSpecific, CCONST('b', 'a', 'd', '?')), 0);
  // The probe saw 13 events: twelve note-ons and the note-off.
  EXPECT_EQ(host.dispatch(effVendorSpecific, CCONST('e', 'v', 't', 's')), 13);
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, EventFraming, ::testing::Values(1, 7, 100, 512));

// Two instances with block sizes 3 and the default each render 4 × 16 = 64 frames, and each keeps
// its own frame count and events.
TEST(ProbeHost, TwoInstancesSideBySide) {
  HostSettings small;
  small.blockSize = 3;
  VstHostedPlugin first(small);
  VstHostedPlugin second;
  ASSERT_TRUE(first.load(LUMO_PROBE_PLUGIN)) << first.error();
  ASSERT_TRUE(second.load(LUMO_PROBE_PLUGIN)) << second.error();
  first.open();
  second.open();
  first.scheduleMidi(10, 0x90, 60, 1);
  second.scheduleMidi(20, 0x90, 61, 1);
  AudioChannels a;
  AudioChannels b;
  for (int round = 0; round < 4; ++round) {
    first.render(16, a);
    second.render(16, b);
  }
  EXPECT_EQ(a[1][10], 60.0f);
  EXPECT_EQ(b[1][20], 61.0f);
  EXPECT_EQ(a[0][63], 63.0f);
  first.dispatch(effVendorSpecific, CCONST('a', 'u', 't', 'o'), 0, nullptr, 0.25f);
  EXPECT_EQ(first.automation().size(), 1u);
  // Automation from the first instance reaches only its own host.
  EXPECT_TRUE(second.automation().empty()) << "each plug-in reaches its own host";
  first.close();
  AudioChannels more;
  second.render(8, more);
  // After the first instance closes, the second renders frames 64..71, so its frame 7 here reads
  // 71.
  EXPECT_EQ(more[0][7], 71.0f) << "the other instance keeps running";
}

}  // namespace
