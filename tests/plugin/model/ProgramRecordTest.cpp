// The record's own operations: default sound, switch snapping, LFO-wave
// upgrade, curve data test, program name, and robustness on arbitrary bytes
// (the record arrives from hosts as the state chunk).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugin/model/ProgramRecord.h"
#include "tests/support/NonFiniteValues.h"

namespace lumo::plugin {
namespace {

using lumo::testing::kNaN;
using lumo::testing::kInf;

// ---- defaults ---------------------------------------------------------------

// The default sound by byte offset: `count` floats of `value` from `offset`.
struct DefaultRun {
  // Byte offset into ProgramRecord where the run starts.
  std::size_t offset;
  // Number of consecutive 4-byte floats in the run, each set to value.
  int count;
  float value;
};

// Describes the whole default image as runs. The test applies them in list order, so where two
// runs met, the later one would win.
std::vector<DefaultRun> defaultRuns() {
  std::vector<DefaultRun> runs = {
      {0, 11, 0.5f},   {44, 3, 0.0f},   {56, 2, 1.0f},  {64, 7, 0.0f},   {92, 1, 0.0f},
      {100, 3, 0.0f},  {112, 1, 1.0f},  {116, 1, 0.0f}, {124, 1, 0.0f},  {128, 8, 0.5f},
      {160, 1, 0.0f},  {164, 1, 0.5f},  {168, 1, 0.0f}, {172, 2, 0.5f},  {180, 1, 0.0f},
      {184, 2, 0.5f},  {432, 1, 0.5f},  {436, 2, 0.0f}, {444, 3, 0.5f},  {456, 5, 0.0f},
      {476, 3, 0.5f},  {488, 2, 0.0f},  {496, 4, 0.5f}, {512, 1, 0.0f},  {516, 1, 1.0f},
      {520, 1, 0.0f},  {524, 1, 0.5f},  {528, 10, 0.0f}, {568, 2, 1.0f}, {588, 1, 0.0f},
      {740, 1, 1.0f},  {744, 1, 0.0f},  {748, 5, 0.5f}, {768, 1, 0.1f},  {772, 1, 0.8f},
      {776, 1, 0.4f},  {780, 2, 0.7f},  {788, 1, 0.3f}, {792, 1, 0.7f},  {796, 1, 0.2f},
      {800, 1, 0.4f},  {804, 2, 0.0f},  {812, 1, 1.0f}, {816, 1, 0.0f},  {7184, 1, -1.0f},
  };
  // Twenty 12-byte modulation slots from byte 192. Each holds 32 at +0, 12 at +4 and 0.5 at +8,
  // which AllTwentyModulationSlotsAreUnrouted checks by field name.
  for (int slot = 0; slot < 20; ++slot) {
    runs.push_back({192u + 12u * slot, 1, 32.0f});
    runs.push_back({196u + 12u * slot, 1, 12.0f});
    runs.push_back({200u + 12u * slot, 1, 0.5f});
  }
  // Curve blocks start at 820 and repeat every 1580 bytes. Blocks begin at 820, 2400, 3980 and
  // 5560, and the next one, 7140, fails the bound, so there are four. Each zeroes 384 point floats
  // (1536 bytes) and then sets 11 setting floats.
  for (std::size_t curve = 820; curve < 7140; curve += 1580) {
    runs.push_back({curve, 384, 0.0f});
    // The eleven setting values, in the byte order in which they follow the points.
    const float settings[11] = {32, -1, 1, 0, 1, 0, 0, 0.5f, 1, 0, 1};
    for (int s = 0; s < 11; ++s) runs.push_back({curve + 1536 + 4 * s, 1, settings[s]});
  }
  return runs;
}

// The 0xA7 fill means any byte setDefaults skips keeps 0xA7, and any byte it writes must match the
// default image. Both are checked byte by byte.
TEST(ProgramRecordDefaults, WritesExactlyTheDefaultSoundAndKeepsTheRest) {
  ProgramRecord record;
  std::memset(&record, 0xA7, sizeof record);  // every field "some other value"
  unsigned char expected[sizeof(ProgramRecord)];
  std::memcpy(expected, &record, sizeof record);
  for (const DefaultRun& run : defaultRuns())
    for (int i = 0; i < run.count; ++i) std::memcpy(expected + run.offset + 4 * i, &run.value, 4);
  // "defaut" plus its terminator is 7 bytes at offset 690. The rest of the name field keeps 0xA7.
  std::memcpy(expected + 690, "defaut", 7);
  // Written as an int32 zero, not a float, at byte 7180.
  const int32_t noControlMap = 0;
  std::memcpy(expected + 7180, &noControlMap, 4);

  record.setDefaults();

  // Kept: CANAL_MIDI (96), reserved120, the library positions (576-587), the
  // library path (592-689), programName after "defaut" (697-739), sound attributes.
  const auto* actual = reinterpret_cast<const unsigned char*>(&record);
  // ASSERT stops at the first differing byte and names its offset.
  for (std::size_t byte = 0; byte < sizeof record; ++byte)
    ASSERT_EQ(actual[byte], expected[byte]) << "byte " << byte;
  EXPECT_STREQ(record.programName, "defaut");
}

TEST(ProgramRecordDefaults, AllTwentyModulationSlotsAreUnrouted) {
  // The record is value-initialised to zero first, so any slot left unwritten would read 0 and
  // fail.
  ProgramRecord record{};
  record.setDefaults();
  for (const ModulationSlot& slot : record.modulation) {
    EXPECT_EQ(slot.destination, 32.0f);
    EXPECT_EQ(slot.source, 12.0f);
    EXPECT_EQ(slot.amount, 0.5f);
  }
}

// ---- switch snapping ----------------------------------------------------------

using Field = float ProgramRecord::*;
// A pointer to a float member plus a value, so one table can set or check any float field of the
// record.
struct FieldValue {
  Field field;
  float value;
};
// what labels failures. input is applied after setDefaults, and expected is checked after
// normalizeSwitches.
struct SwitchCase {
  const char* what;
  std::vector<FieldValue> input;
  std::vector<FieldValue> expected;
};

class NormalizeSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(NormalizeSwitches, SnapsAndTies) {
  ProgramRecord record{};
  // Starting from the defaults, every field that input does not name holds its default value
  // during normalization.
  record.setDefaults();
  for (const FieldValue& in : GetParam().input) record.*(in.field) = in.value;
  record.normalizeSwitches();
  for (const FieldValue& out : GetParam().expected) {
    const float actual = record.*(out.field);
    EXPECT_EQ(actual, out.value) << GetParam().what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeSwitches,
    ::testing::Values(
        SwitchCase{"switch on but level silent",
                   {{&ProgramRecord::osc2On, 0.7f}, {&ProgramRecord::osc2Level, 0.005f}},
                   {{&ProgramRecord::osc2On, 0.0f}, {&ProgramRecord::osc2Level, 0.005f}}},
        SwitchCase{"switch off silences level",
                   {{&ProgramRecord::osc3On, 0.4f}, {&ProgramRecord::osc3Level, 0.8f}},
                   {{&ProgramRecord::osc3On, 0.0f}, {&ProgramRecord::osc3Level, 0.0f}}},
        SwitchCase{"level of exactly 0.01 counts as silent",
                   {{&ProgramRecord::noiseOn, 1.0f}, {&ProgramRecord::noiseLevel, 0.01f}},
                   {{&ProgramRecord::noiseOn, 0.0f}}},
        SwitchCase{"audible source stays on",
                   {{&ProgramRecord::osc1On, 0.9f}, {&ProgramRecord::osc1Level, 0.02f}},
                   {{&ProgramRecord::osc1On, 1.0f}, {&ProgramRecord::osc1Level, 0.02f}}},
        SwitchCase{"external input has three positions and is not tied",
                   {{&ProgramRecord::externalOn, 0.5f}, {&ProgramRecord::externalLevel, 0.0f}},
                   {{&ProgramRecord::externalOn, 0.5f}, {&ProgramRecord::externalLevel, 0.0f}}},
        SwitchCase{"external low", {{&ProgramRecord::externalOn, 0.2f}}, {{&ProgramRecord::externalOn, 0.0f}}},
        SwitchCase{"external high", {{&ProgramRecord::externalOn, 0.9f}}, {{&ProgramRecord::externalOn, 1.0f}}},
        SwitchCase{"external band ends are middle",
                   {{&ProgramRecord::externalOn, 0.3333333f}},
                   {{&ProgramRecord::externalOn, 0.5f}}},
        SwitchCase{"external upper end", {{&ProgramRecord::externalOn, 0.6666666f}},
                   {{&ProgramRecord::externalOn, 0.5f}}},
        SwitchCase{"exactly one half is off",
                   {{&ProgramRecord::polyOn, 0.5f}, {&ProgramRecord::osc2Keyboard, 0.5f},
                    {&ProgramRecord::modulationMatrixOpen, 0.5000001f}},
                   {{&ProgramRecord::polyOn, 0.0f}, {&ProgramRecord::osc2Keyboard, 0.0f},
                    {&ProgramRecord::modulationMatrixOpen, 1.0f}}},
        SwitchCase{"every snapped switch",
                   {{&ProgramRecord::reservedSwitch744, 0.6f}, {&ProgramRecord::osc3Keyboard, 0.6f},
                    {&ProgramRecord::oscModulation, 0.6f}, {&ProgramRecord::osc1Sync, 0.6f},
                    {&ProgramRecord::pinkNoise, 0.6f}, {&ProgramRecord::filterModulation, 0.6f},
                    {&ProgramRecord::keyboardFollow1, 0.6f}, {&ProgramRecord::keyboardFollow2, 0.6f},
                    {&ProgramRecord::unisonOn, 0.6f}, {&ProgramRecord::softClip, 0.6f},
                    {&ProgramRecord::arpPlay, 0.4f}},
                   {{&ProgramRecord::reservedSwitch744, 1.0f}, {&ProgramRecord::osc3Keyboard, 1.0f},
                    {&ProgramRecord::oscModulation, 1.0f}, {&ProgramRecord::osc1Sync, 1.0f},
                    {&ProgramRecord::pinkNoise, 1.0f}, {&ProgramRecord::filterModulation, 1.0f},
                    {&ProgramRecord::keyboardFollow1, 1.0f}, {&ProgramRecord::keyboardFollow2, 1.0f},
                    {&ProgramRecord::unisonOn, 1.0f}, {&ProgramRecord::softClip, 1.0f},
                    {&ProgramRecord::arpPlay, 0.0f}}},
        SwitchCase{"other switches are left alone",
                   {{&ProgramRecord::arpSync, 0.7f}, {&ProgramRecord::lfoSync, 0.3f}, {&ProgramRecord::delayOn, 0.6f}},
                   {{&ProgramRecord::arpSync, 0.7f}, {&ProgramRecord::lfoSync, 0.3f}, {&ProgramRecord::delayOn, 0.6f}}},
        SwitchCase{"not-a-number reads as off",
                   {{&ProgramRecord::softClip, kNaN}, {&ProgramRecord::externalOn, kNaN},
                    {&ProgramRecord::osc2On, kNaN}, {&ProgramRecord::osc1Level, kNaN}},
                   {{&ProgramRecord::softClip, 0.0f}, {&ProgramRecord::externalOn, 0.0f},
                    {&ProgramRecord::osc2On, 0.0f}, {&ProgramRecord::osc2Level, 0.0f},
                    {&ProgramRecord::osc1On, 0.0f}}}));

// ---- LFO waveform upgrade --------------------------------------------------------

struct LfoCase {
  // The seven-band waveform field. A negative or NaN value counts as unset.
  float waveExt;
  // The older waveform field, from which an unset lfoWaveExt is derived.
  float wave;
  float expected;
};

class UpgradeLfoWave : public ::testing::TestWithParam<LfoCase> {};

// memcmp compares lfoWave bit for bit, so a NaN input still counts as kept, which == could not
// show.
TEST_P(UpgradeLfoWave, DerivesTheSevenBandFieldOnlyWhenUnset) {
  ProgramRecord record{};
  record.lfoWaveExt = GetParam().waveExt;
  record.lfoWave = GetParam().wave;
  record.upgradeLfoWave();
  // EXPECT_FLOAT_EQ allows a few ulps of rounding in the derived value.
  EXPECT_FLOAT_EQ(record.lfoWaveExt, GetParam().expected);
  EXPECT_EQ(std::memcmp(&record.lfoWave, &GetParam().wave, 4), 0) << "the older field is kept";
}

// When unset, the result is lfoWave * 6 * 0.14285715, capped at 0.8471429. For example, 0.5 gives
// 0.42857146, and 1.0, 5.0 and infinity all give the cap. -0.001 already counts as unset, negative
// or NaN inputs give 0, and a -inf or NaN lfoWaveExt is also treated as unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeLfoWave,
    ::testing::Values(LfoCase{-1.0f, 1.0f, 0.8471429f},  // 1.0 lands in the sixth band
                      LfoCase{-1.0f, 0.5f, 0.42857146f}, LfoCase{-1.0f, 0.0f, 0.0f},
                      LfoCase{-0.001f, 0.2f, 0.2f * 6.0f * 0.14285715f},
                      LfoCase{0.0f, 0.7f, 0.0f},          // 0 is a valid waveform
                      LfoCase{0.3f, 1.0f, 0.3f},
                      // Outside input: the result is always a valid waveform.
                      LfoCase{-1.0f, 5.0f, 0.8471429f}, LfoCase{-1.0f, kInf, 0.8471429f},
                      LfoCase{-1.0f, -2.0f, 0.0f}, LfoCase{-1.0f, kNaN, 0.0f},
                      LfoCase{-kInf, 0.5f, 0.42857146f}, LfoCase{kNaN, 0.5f, 0.42857146f}));

// ---- curve data -------------------------------------------------------------------

TEST(CurveHasData, LooksAtEveryPointOfTheRightCurveOnly) {
  ProgramRecord record{};
  record.setDefaults();
  // After setDefaults every point is zero, so no curve reports data.
  for (int curve = 0; curve < 4; ++curve) EXPECT_FALSE(record.curveHasData(curve)) << curve;

  // Only the last point is nonzero, so the scan must reach point 383 and must look at curve 1
  // alone.
  record.curves[1].points[383] = 0.25f;  // only the last point
  EXPECT_TRUE(record.curveHasData(1));
  EXPECT_FALSE(record.curveHasData(0));
  EXPECT_FALSE(record.curveHasData(2));
  // A nonzero setting does not count as data; only points do.
  record.curves[3].destination = 5.0f;  // settings are not points
  EXPECT_FALSE(record.curveHasData(3));
}

TEST(CurveHasData, OddNumbersAndCurveNumbersOutOfRange) {
  struct Case {
    float point;
    bool hasData;
  };
  // As these cases show, a point counts only when it compares greater or less than zero. NaN, -NaN
  // and -0.0 do not count, while a denormal, -inf and a huge value do.
  for (const Case& c : {Case{kNaN, false}, Case{-0.0f, false}, Case{-kNaN, false},
                        Case{1e-40f, true}, Case{-kInf, true}, Case{3e38f, true}}) {
    ProgramRecord record{};
    // The record is zeroed for each case, so only point 17 differs.
    record.curves[0].points[17] = c.point;
    EXPECT_EQ(record.curveHasData(0), c.hasData) << c.point;
  }
  ProgramRecord record{};
  record.curves[0].points[0] = 1.0f;
  // Even with data in curve 0, numbers outside 0 to 3, the int extremes included, give false.
  for (int number : {-1, 4, 7, -2147483647 - 1, 2147483647}) EXPECT_FALSE(record.curveHasData(number));
}

// ---- program name ---------------------------------------------------------------

TEST(ProgramName, IsCutTo49CharactersAndReadBounded) {
  ProgramRecord record;
  // The 'x' fill makes any write outside programName show in the neighbouring bytes.
  std::memset(&record, 'x', sizeof record);
  const std::string longName(80, 'n');
  // 80 characters are cut to 49 plus a terminator in the 50-byte field, and the bytes at 689 and
  // 740 on either side stay 'x'.
  record.setProgramName(longName.c_str());
  EXPECT_EQ(std::string(record.programName), std::string(49, 'n'));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  EXPECT_EQ(bytes[689], 'x') << "the field before is untouched";
  EXPECT_EQ(bytes[740], 'x') << "the field after is untouched";

  char hostName[24];
  // A 24-byte buffer receives 23 characters and a terminator.
  record.copyProgramName(hostName, sizeof hostName);
  EXPECT_EQ(std::string(hostName), std::string(23, 'n'));

  std::memset(record.programName, 'q', kProgramNameSize);  // no terminator in 50 bytes
  char wide[128];
  // With no terminator in the field, the copy stops at 49 characters and terminates the output
  // itself.
  record.copyProgramName(wide, sizeof wide);
  EXPECT_EQ(std::string(wide), std::string(49, 'q'));

  char untouched[4] = {'a', 'b', 'c', 'd'};
  // A size of 0 writes nothing, and a null buffer must be ignored.
  record.copyProgramName(untouched, 0);
  EXPECT_EQ(untouched[0], 'a');
  record.copyProgramName(nullptr, 10);

  // A null name clears the name, so it then reads back empty.
  record.setProgramName(nullptr);
  record.copyProgramName(wide, sizeof wide);
  EXPECT_STREQ(wide, "");
  record.setProgramName("Warm Pad");
  record.copyProgramName(wide, sizeof wide);
  EXPECT_STREQ(wide, "Warm Pad");
}

// ---- arbitrary bytes -------------------------------------------------------------

TEST(ProgramRecordFromHost, ChunkWithASetWaveformPassesUnchanged) {
  ProgramRecord record{};
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  // The byte pattern i*7+3, truncated to a byte, fills every field and padding byte so that any
  // change shows.
  for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  // A set, non-negative lfoWaveExt means upgradeLfoWave has nothing to derive. memcmp over the
  // whole record proves it wrote nothing.
  record.lfoWaveExt = 0.4f;
  const ProgramRecord chunk = record;
  record.upgradeLfoWave();
  EXPECT_EQ(std::memcmp(&record, &chunk, sizeof record), 0) << "reserved bytes included";
}

TEST(ProgramRecordFromHost, ArbitraryBytesGiveValidSwitchesAndWaveform) {
  // The fixed seed makes the 200 rounds the same on every run, so a failure can be repeated.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    ProgramRecord record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // Random bytes can form NaN, infinities, denormals or huge floats in any field.
    for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(byte(random));
    // Even rounds force the derive path from a random lfoWave. Odd rounds keep a random
    // lfoWaveExt, which may be NaN or negative, and it must still end valid.
    if (round % 2 == 0) record.lfoWaveExt = -1.0f;  // half the rounds take the upgrade path

    record.upgradeLfoWave();
    // Whatever the input, the field ends up a number that is 0 or more.
    EXPECT_FALSE(std::isnan(record.lfoWaveExt));
    EXPECT_GE(record.lfoWaveExt, 0.0f);

    // Each listed two-way switch ends at exactly 0 or 1, and externalOn at 0, 0.5 or 1.
    record.normalizeSwitches();
    for (float value : {record.osc1On, record.osc2On, record.osc3On, record.noiseOn, record.polyOn,
                        record.softClip, record.modulationMatrixOpen, record.osc2Keyboard})
      EXPECT_TRUE(value == 0.0f || value == 1.0f) << value;
    EXPECT_TRUE(record.externalOn == 0.0f || record.externalOn == 0.5f || record.externalOn == 1.0f);

    // Curve numbers -1 and 4 are out of range. Only that each call returns is checked.
    for (int curve = -1; curve <= 4; ++curve) (void)record.curveHasData(curve);
    // The buffer is exactly the field's size. The copy must still terminate within it when the
    // random name has no terminator.
    char name[kProgramNameSize];
    record.copyProgramName(name, sizeof name);
    EXPECT_LT(std::strlen(name), kProgramNameSize);
  }
}

}  // namespace
}  // namespace lumo::plugin
