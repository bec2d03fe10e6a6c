// The built instrument ("Lumo V2.so") through torvalin.so, against the same
// instrument in our VST 2.4 host: the same notes give the same samples, its
// parameters are mirrored, its state survives a chunk round trip.

#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/TestFolders.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace torvalin_test;
using lumo::host::AudioChannels;
using lumo::host::ScheduledMidi;
using lumo::host::VstHostedPlugin;

// Indices of instrument parameters: the VST host takes them as numbers, the wrapper as their
// decimal text.
constexpr int kCutOff = 26;
constexpr int kEmphasis = 27;
// Frames rendered per channel in each comparison.
constexpr std::int64_t kFrames = 22050;

// The folder of the built instrument; handed to TestFolders as the plug-in folder, which is where
// the wrapper finds the instrument.
std::string InstrumentFolder() { return fs::path(LUMO_INSTRUMENT_PLUGIN).parent_path().string(); }

// Two note-ons at frame 0 with velocity 100 and no note-off, so both notes sound through the whole
// render.
std::vector<ScheduledMidi> HeldNotes() { return {{0, {0x90, 57, 100}}, {0, {0x90, 64, 100}}}; }

struct ParameterChange {
  int index;
  float value;
};

// The reference: the instrument in our VST 2.4 host, opened the way the
// wrapper opens it (program 0 selected after the start; the instrument
// re-sends every parameter then, which moves its first blocks slightly).
AudioChannels RenderInVstHost(const std::vector<ParameterChange>& changes,
                              const std::vector<std::uint8_t>& chunk = {}) {
  VstHostedPlugin host;
  EXPECT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
  host.open();
  host.dispatch(effSetProgram, 0, 0);
  // The chunk goes in before the parameter changes, so the changes apply on top of the restored
  // state.
  if (!chunk.empty()) host.setChunk(chunk);
  for (const auto& change : changes) host.setParameter(change.index, change.value);
  host.scheduleMidi(HeldNotes());
  AudioChannels out;
  host.render(kFrames, out);
  host.close();
  return out;
}

// Unequal lengths give infinity, so a comparison with 0.0 fails then too; otherwise the largest
// absolute sample difference, taken in double.
double LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return INFINITY;
  double largest = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(double(a[i]) - double(b[i])));
  return largest;
}

// Members start in declaration order: the folders exist before the wrapper loads, and the wrapper
// is destroyed first.
class InstrumentThroughWrapper : public ::testing::Test {
protected:
  TestFolders folders{InstrumentFolder()};
  LoadedWrapper wrapper{TORVALIN_MODULE};
};

TEST_F(InstrumentThroughWrapper, PlaysTheSameSamplesAsTheInstrumentInAVstHost) {
  // Two cases: the default sound, and two parameters changed; both must match the reference
  // exactly.
  const std::vector<std::vector<ParameterChange>> cases = {{}, {{kCutOff, 0.3f}, {kEmphasis, 0.7f}}};
  for (const auto& changes : cases) {
    SCOPED_TRACE(changes.size());
    const AudioChannels expected = RenderInVstHost(changes);
    auto effect = wrapper.instance();
    ASSERT_NE(effect, nullptr);
    for (const auto& change : changes) effect->setParameter(std::to_string(change.index), change.value);
    effect->scheduleMidi(HeldNotes());
    AudioChannels out;
    effect->render(kFrames, out);
    ASSERT_GE(out.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_GT(lumo::host::measure(out[0]).peak, 0.01) << "the notes sound";
    // Exact equality: any differing sample fails the case.
    for (int c = 0; c < 2; ++c) EXPECT_EQ(LargestDifference(out[c], expected[c]), 0.0) << "channel " << c;
  }
}

TEST_F(InstrumentThroughWrapper, MirrorsTheInstrumentsParameters) {
  VstHostedPlugin host;
  ASSERT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
  host.open();
  auto effect = wrapper.instance();
  ASSERT_NE(effect, nullptr);
  const std::vector<std::string> ids = effect->parameterIDs();
  // The bypass comes first, then "0" to "47" in the instrument's index order.
  ASSERT_EQ(ids.size(), 49u) << "48 parameters and the bypass";
  EXPECT_EQ(ids.front(), kBypassID);
  for (int i = 0; i < 48; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ids[static_cast<std::size_t>(i) + 1], std::to_string(i));
    EXPECT_EQ(effect->parameterName(std::to_string(i)), host.parameterName(i));
    EXPECT_FLOAT_EQ(static_cast<float>(effect->parameterValue(std::to_string(i))), host.getParameter(i));
  }
}

TEST_F(InstrumentThroughWrapper, AChunkRoundTripRestoresAnIdenticalSound) {
  std::vector<std::uint8_t> chunk;
  {
    auto effect = wrapper.instance();
    ASSERT_NE(effect, nullptr);
    effect->setParameter(std::to_string(kCutOff), 0.25);
    effect->setParameter(std::to_string(kEmphasis), 0.8);
    chunk = effect->getChunk(kProductCode);
  }
  // The instrument's bytes are taken from offset 56, which leaves 56 bytes before them and 4 after
  // them in the wrapper's chunk.
  ASSERT_EQ(chunk.size(), 7188u + 60u) << "the instrument's 7188-byte chunk behind the fixed part";
  const std::vector<std::uint8_t> payload(chunk.begin() + 56, chunk.begin() + 56 + 7188);

  auto restored = wrapper.instance();
  ASSERT_NE(restored, nullptr);
  // The state must be accepted before its parameter values and its re-saved bytes are worth
  // checking.
  ASSERT_EQ(restored->setChunk(kProductCode, chunk), AAX_SUCCESS);
  EXPECT_NEAR(restored->parameterValue(std::to_string(kCutOff)), 0.25, 1e-6) << "the parameters follow the state";
  EXPECT_NEAR(restored->parameterValue(std::to_string(kEmphasis)), 0.8, 1e-6);
  EXPECT_EQ(restored->getChunk(kProductCode), chunk) << "saved again, byte for byte";
  restored->scheduleMidi(HeldNotes());
  AudioChannels out;
  restored->render(kFrames, out);

  // The same state restored into the bare instrument plays the same samples.
  const AudioChannels expected = RenderInVstHost({}, payload);
  EXPECT_GT(lumo::host::measure(out[0]).peak, 0.01);
  for (int c = 0; c < 2; ++c) EXPECT_EQ(LargestDifference(out[c], expected[c]), 0.0) << "channel " << c;
}

// With the bypass on, the held notes make no sound and the output is the input, sample for sample.
TEST_F(InstrumentThroughWrapper, BypassCopiesTheInputToTheOutput) {
  auto effect = wrapper.instance();
  ASSERT_NE(effect, nullptr);
  AudioChannels input(2, std::vector<float>(2048));
  for (std::size_t i = 0; i < 2048; ++i) {
    input[0][i] = 0.5f * std::sin(0.01f * float(i));
    input[1][i] = 0.25f * std::cos(0.02f * float(i));
  }
  effect->setInput(input);
  effect->setParameter(kBypassID, 1.0);
  effect->scheduleMidi(HeldNotes());
  AudioChannels out;
  effect->render(2048, out);
  EXPECT_EQ(out[0], input[0]);
  EXPECT_EQ(out[1], input[1]);
}

}  // namespace
