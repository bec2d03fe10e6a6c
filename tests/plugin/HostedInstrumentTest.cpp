// The built instrument as a host meets it, through our test host: notes at
// their frame offsets, parameters from the host, the state chunk saved by one
// instance and restored into a new one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugin/HostedSound.h"
#include "tests/support/TestDataFolder.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::AudioChannels;
using lumo::host::HostSettings;
using lumo::host::VstHostedPlugin;

constexpr std::size_t kChunkSize = 7188;
constexpr float kOnsetLevel = 1e-4f;

class HostedInstrument : public ::testing::Test {
 protected:

  static void start(VstHostedPlugin& host) {
    ASSERT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
    host.open();
  }

  // First frame from `from` on whose left sample is clearly not silent, -1 when none.
  static long onset(const AudioChannels& out, long from = 0) {
    for (std::size_t i = std::size_t(from); i < out[0].size(); ++i)
      if (std::fabs(out[0][i]) > kOnsetLevel) return long(i);
    return -1;
  }

  // Plays one note at the given absolute frame and returns where its sound starts.
  long noteOnset(long noteFrame, int blockSize) {
    HostSettings settings;
    settings.blockSize = blockSize;
    VstHostedPlugin host(settings);
    start(host);
    host.scheduleMidi(noteFrame, 0x90, 60, 110);
    host.scheduleMidi(noteFrame + 4000, 0x80, 60, 0);
    AudioChannels out;
    host.render(noteFrame + 3000, out);
    return onset(out);
  }

  lumo::testing::TestDataFolder data;
};

TEST_F(HostedInstrument, NotesSoundFromTheirFrameOffsets) {
  // Two notes in the same host block of 512 frames, 200 frames apart.
  const long early = noteOnset(2048 + 100, 512);
  const long late = noteOnset(2048 + 300, 512);
  ASSERT_GT(early, 0) << "the note sounds";
  ASSERT_GT(late, 0);
  EXPECT_GE(early, 2048 + 100) << "nothing before the note's frame";
  EXPECT_LE(early, 2048 + 100 + 2 * 44) << "within an engine block or two of its frame";
  EXPECT_NEAR(double(late - early), 200.0, 44.0);
  // The same note in host blocks of 7 frames starts at the same place.
  const long smallBlocks = noteOnset(2048 + 100, 7);
  EXPECT_NEAR(double(smallBlocks), double(early), 44.0);
}

TEST_F(HostedInstrument, ParametersFromTheHostChangeTheSound) {
  auto playAt = [](float volume) {
    VstHostedPlugin host;
    start(host);
    host.setParameter(0, volume);  // VOLUME
    host.scheduleMidi(0, 0x90, 57, 100);
    AudioChannels out;
    host.render(22050, out);
    return lumo::host::measure(out[0]).rms;
  };
  const double loud = playAt(0.8f);
  const double quiet = playAt(0.3f);
  EXPECT_GT(loud, 0.0);
  EXPECT_GT(loud, quiet * 1.5);
}

TEST_F(HostedInstrument, ChunkRoundTripIsByteForByte) {
  VstHostedPlugin host;
  start(host);
  host.setParameter(26, 0.37f);  // CUT_OFF
  host.setParameter(3, 0.6f);    // DETUNE_VOIES
  const auto chunk = host.getChunk();
  ASSERT_EQ(chunk.size(), kChunkSize);
  EXPECT_EQ(host.setChunk(chunk), 0);
  EXPECT_EQ(host.getChunk(), chunk);
  EXPECT_FLOAT_EQ(host.getParameter(26), 0.37f);
}

TEST_F(HostedInstrument, NewInstanceRestoredFromAChunkSoundsTheSame) {
  VstHostedPlugin original;
  start(original);
  original.setParameter(26, 0.45f);  // CUT_OFF
  original.setParameter(27, 0.6f);   // EMPHASIS
  original.setParameter(34, 0.3f);   // LEVEL_SUSTAIN_VCA
  original.setParameter(2, 0.55f);   // TUNE
  const auto chunk = original.getChunk();

  VstHostedPlugin restored;
  start(restored);
  ASSERT_EQ(restored.setChunk(chunk), 0);
  EXPECT_EQ(restored.getChunk(), chunk);
  for (VstInt32 index = 0; index < 48; ++index)
    EXPECT_EQ(restored.getParameter(index), original.getParameter(index)) << "parameter " << index;

  // The same phrase through both, each from a fresh start of its render.
  VstHostedPlugin first;
  start(first);
  ASSERT_EQ(first.setChunk(chunk), 0);
  const std::vector<lumo::host::ScheduledMidi> phrase = {
      {100, {0x90, 60, 100}}, {5000, {0x90, 64, 90}}, {15000, {0x80, 60, 0}}, {20000, {0x80, 64, 0}}};
  first.scheduleMidi(phrase);
  restored.scheduleMidi(phrase);
  AudioChannels a, b;
  first.render(30000, a);
  restored.render(30000, b);
  ASSERT_GT(lumo::host::measure(a[0]).rms, 0.0) << "the phrase sounds";
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t channel = 0; channel < a.size(); ++channel)
    EXPECT_TRUE(a[channel] == b[channel]) << "channel " << channel << " differs";
}

TEST_F(HostedInstrument, HostileChunkSizesThroughTheDispatcher) {
  VstHostedPlugin host;
  start(host);
  host.setParameter(26, 0.21f);
  const auto before = host.getChunk();
  std::vector<std::uint8_t> junk(16, 0xFF);  // every float a not-a-number
  EXPECT_EQ(host.dispatch(effSetChunk, 0, -100, junk.data()), 0);
  EXPECT_EQ(host.getChunk(), before) << "a negative size changes nothing";
  EXPECT_EQ(host.setChunk(junk), 0);
  AudioChannels out;
  host.scheduleMidi(0, 0x90, 60, 100);
  host.render(8192, out);
  EXPECT_EQ(lumo::host::measure(out[0]).nonFinite, 0);
  EXPECT_EQ(host.getChunk().size(), kChunkSize);
}

// ---- A crowded block: no release is ever lost ----

using Burst = std::vector<std::array<std::uint8_t, 3>>;
constexpr std::uint8_t kHeldKey = 60;

// Every key but the held one.
Burst otherKeys(std::uint8_t status, std::uint8_t velocity) {
  Burst burst;
  for (int key = 0; key < 128; ++key)
    if (key != kHeldKey) burst.push_back({status, std::uint8_t(key), velocity});
  return burst;
}

Burst operator+(Burst a, const Burst& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct CrowdCase {
  const char* name;
  Burst burst;  // all at one frame while the held key sounds
};

void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class CrowdedBlock : public HostedInstrument, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(CrowdedBlock, TheHeldNoteStops) {
  VstHostedPlugin host;
  start(host);
  lumo::plugin::ProgramRecord sound = lumo::testing::currentSound(host);
  lumo::testing::sawSound(sound);
  sound.ampDecay = 0.2f;  // a release of a few milliseconds
  lumo::testing::restoreSound(host, sound);

  constexpr long kBurstFrame = 8192 + 300;  // inside a host block of 512
  host.scheduleMidi(0, 0x90, kHeldKey, 100);
  std::vector<lumo::host::ScheduledMidi> burst;
  for (const auto& bytes : GetParam().burst) burst.push_back({kBurstFrame, {bytes[0], bytes[1], bytes[2]}});
  host.scheduleMidi(burst);
  AudioChannels out;
  host.render(kBurstFrame, out);
  ASSERT_GT(lumo::host::measure(out[0]).rms, 0.01) << "the held note sounds";

  AudioChannels after;
  host.render(22050, after);
  const std::vector<float> tail(after[0].begin() + 11025, after[0].end());
  EXPECT_LT(lumo::host::measure(tail).peak, 1e-4) << "silent a quarter of a second after the burst";
}

INSTANTIATE_TEST_SUITE_P(
    Plugin, CrowdedBlock,
    ::testing::Values(
        CrowdCase{"HeldReleaseAfterEveryOtherRelease", otherKeys(0x80, 0) + Burst{{0x80, kHeldKey, 0}}},
        CrowdCase{"HeldReleaseFirst", Burst{{0x80, kHeldKey, 0}} + otherKeys(0x80, 0)},
        CrowdCase{"NoteOnsAndReleasesOfEveryOtherKeyTwice",
                  otherKeys(0x90, 90) + otherKeys(0x80, 0) + otherKeys(0x90, 90) + otherKeys(0x80, 0) +
                      Burst{{0x80, kHeldKey, 0}}},
        CrowdCase{"ReleaseAsANoteOnOfVelocityZero",
                  otherKeys(0x80, 0) + otherKeys(0x80, 0) + Burst{{0x90, kHeldKey, 0}}},
        CrowdCase{"AllNotesOffAfterAFlood",
                  otherKeys(0x80, 0) + otherKeys(0xA0, 50) + otherKeys(0x80, 0) + Burst{{0xB0, 123, 0}}}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

}  // namespace
