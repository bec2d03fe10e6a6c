// The parameter table: its contents and flags, lookups by index and by name,
// preset-file lines, host names, and safety on indices that have no descriptor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "plugin/model/ParameterTable.h"
#include "plugin/model/ValueRanges.h"

namespace lumo::plugin {
namespace {

// Each test gets a table that has already been built and a ProgramRecord filled with a float
// pattern, so every value read can be traced back to the byte offset it came from.
class ParameterTableTest : public ::testing::Test {
 protected:
  // build() runs before any test body. A table that was never built has no descriptors, as the end
  // of IndicesWithoutDescriptorAreHarmless shows.
  void SetUp() override {
    table.build();
    // A record whose every float differs, so a read from the wrong byte shows.
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // One float is written per 4-byte word. The loop stops before any trailing partial word, so it
    // never writes past the record. For example, the word at offset 444 holds 444.25f.
    for (std::size_t offset = 0; offset + 4 <= sizeof record; offset += 4) {
      const float value = static_cast<float>(offset) + 0.25f;
      std::memcpy(bytes + offset, &value, 4);
    }
  }
  // Gives the float that SetUp placed at a byte offset, for example at(444) == 444.25f. Every
  // patterned value ends in .25, so even at(0) is nonzero and no field read can equal the 0.0f
  // that lookups return for curves and for indices with no descriptor.
  static float at(std::size_t offset) { return static_cast<float>(offset) + 0.25f; }

  ParameterTable table;
  ProgramRecord record;
};

// Walks the descriptors once. It checks their order and that find() agrees with iteration, then
// tallies each name pointer and flag so the totals can be compared with fixed counts.
TEST_F(ParameterTableTest, CountsOfNamesAndFlags) {
  int descriptors = 0, idNames = 0, labels = 0, presetKeys = 0, learnable = 0, blended = 0,
      encoded = 0, curves = 0;
  int previous = -1;
  for (const ParameterDescriptor& d : table) {
    // previous starts at -1 so that index 0 passes. Requiring strictly greater also rules out two
    // descriptors with the same index.
    EXPECT_GT(d.index, previous) << "iteration runs in increasing index";
    previous = d.index;
    // This compares pointers, so find() must return the very descriptor the iterator yields, not
    // an equal copy.
    EXPECT_EQ(table.find(d.index), &d);
    EXPECT_EQ(d.reserved, 0);
    ++descriptors;
    // Each bool adds 0 or 1, so the sum is the number of descriptors with a non-null pointer or a
    // set flag.
    idNames += d.idName != nullptr;
    labels += d.label != nullptr;
    presetKeys += d.presetKey != nullptr;
    learnable += d.learnable;
    blended += d.morphBlend;
    encoded += d.encoded;
    curves += d.curveData;
  }
  // The iteration count and size() must both agree with the expected total.
  EXPECT_EQ(descriptors, 179);
  EXPECT_EQ(table.size(), 179u);
  EXPECT_EQ(idNames, 164);
  EXPECT_EQ(labels, 112);
  EXPECT_EQ(presetKeys, 48);
  EXPECT_EQ(learnable, 105);
  EXPECT_EQ(blended, 175);
  EXPECT_EQ(encoded, 24);
  EXPECT_EQ(curves, 4);

  // The host sees and names exactly indices 0-47.
  for (int index = 0; index < kHostParameterCount; ++index) {
    // ASSERT ends the test before the next line dereferences a null result.
    ASSERT_NE(table.find(index), nullptr) << index;
    EXPECT_NE(table.find(index)->presetKey, nullptr) << index;
  }
  // These indices sit just past the host range or fall in gaps between descriptors. find() returns
  // null for each of them.
  for (int index : {48, 99, 112, 184, 185, 186}) EXPECT_EQ(table.find(index), nullptr) << index;
}

// Collects every nonzero soundMapWeight by index and compares the whole map with the expected one.
// A missing, extra or changed weight then fails the same single check.
TEST_F(ParameterTableTest, SoundMapWeights) {
  std::map<int, float> expected;
  // set gives one weight to each listed index. range does the same for an inclusive span, so
  // range(16, 24, 10) covers the nine indices 16 through 24.
  auto set = [&](std::initializer_list<int> indices, float weight) {
    for (int index : indices) expected[index] = weight;
  };
  auto range = [&](int first, int last, float weight) {
    for (int index = first; index <= last; ++index) expected[index] = weight;
  };
  // An index named twice would keep its last weight, since later calls overwrite earlier ones in
  // the map.
  range(16, 24, 10); range(26, 29, 10); range(123, 130, 10);
  set({32, 110}, 10);
  set({1, 15, 30, 31, 33, 34, 35, 105, 109, 131, 132, 133, 140, 141, 142, 144, 146, 149, 150, 152, 165}, 6);
  range(3, 11, 2); range(106, 108, 2); range(113, 116, 2);
  set({25, 111}, 2);
  set({147}, 0.6666667f);

  std::map<int, float> actual;
  // Descriptors with weight 0 are left out, so the expected map lists only weighted indices.
  for (const ParameterDescriptor& d : table)
    if (d.soundMapWeight != 0.0f) actual[d.index] = d.soundMapWeight;
  // std::map equality compares the keys in order and each float exactly.
  EXPECT_EQ(actual, expected);
}

// Spot checks on single descriptors. Each find() here is dereferenced directly, so every one of
// these names must have a descriptor.
TEST_F(ParameterTableTest, FlagExamples) {
  EXPECT_FALSE(table.find(FINE_OSC2)->morphBlend);
  EXPECT_FALSE(table.find(ACCORD_OSC3)->morphBlend);
  EXPECT_TRUE(table.find(COURBE2_RECORDER)->curveData);
  EXPECT_TRUE(table.find(MODULATION07_AMOUNT)->encoded);
  EXPECT_TRUE(table.find(COURBE4_STOP)->encoded);
  EXPECT_FALSE(table.find(COURBE4_SETTING4)->encoded);
  EXPECT_EQ(table.find(NBR_VOIES)->maxValue, 9.0f);
  EXPECT_EQ(table.find(MODULATION03_OUTPUT)->maxValue, 35.0f);
  EXPECT_EQ(table.find(MODULATION03_INPUT)->maxValue, 15.0f);
  // CANAL_MIDI's maxValue is 0, yet ValuesAreHeldToTheirRange stores 16.0f for it unchanged. The
  // hold applied on write is therefore not this field.
  EXPECT_EQ(table.find(CANAL_MIDI)->maxValue, 0.0f);
  EXPECT_EQ(table.find(MODE_ZONE)->maxValue, 2.0f);
}

// Each case pairs a parameter with the float getValue must return from the patterned record. at(n)
// stands for the field at byte offset n.
TEST_F(ParameterTableTest, ValueLookupsReadTheRightBytes) {
  struct Case {
    int index;
    float expected;
  };
  // COURBE1_RECORDER is curve data and PARAM_FREQ_ECOUT reads back as 0.0f. No patterned word
  // holds 0.0f, so a stray read from the record would show.
  for (const Case& c : {Case{VOLUME, at(444)}, Case{MODULATION01_AMOUNT, at(200)},
                        Case{MODULATION01_INPUT, at(196)}, Case{MODULATION08_INPUT, at(280)},
                        Case{BANK_POSITION, at(576)}, Case{LFO_WAVE_EXT, at(7184)},
                        Case{COURBE4_AMOUNT, at(7136)}, Case{COURBE1_RECORDER, 0.0f},
                        Case{PARAM_FREQ_ECOUT, 0.0f}})
    EXPECT_EQ(table.getValue(c.index, record), c.expected) << c.index;
}

TEST_F(ParameterTableTest, SetValueStoresAtTheLocationAndCurvesAreWhole) {
  // This byte copy lets memcmp prove that the writes which should be ignored changed nothing.
  const ProgramRecord before = record;
  table.setValue(COURBE2_RECORDER, 0.75f, record);
  table.setValue(PARAM_FREQ_ECOUT, 0.75f, record);
  // Writes to a curve-data parameter and to PARAM_FREQ_ECOUT are dropped. The comparison covers
  // the whole record, padding included.
  EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);

  table.setValue(MODULATION01_OUTPUT, 5.0f, record);
  // MODULATION01_OUTPUT stores into the destination field of the first modulation slot. 5.0 is
  // kept as given.
  EXPECT_EQ(record.modulation[0].destination, 5.0f);
}

// Writes each value to every parameter except curve data and reads it back. Curve-data descriptors
// are skipped because they have no single value to store.
TEST_F(ParameterTableTest, EveryValueRoundTrips) {
  for (const ParameterDescriptor& d : table) {
    if (d.curveData) continue;
    // valueRangeOf says whether a parameter is held on write and to which bounds.
    const ValueRange range = valueRangeOf(d.index);
    // The values fall inside, at the edges of, and outside a 0 to 1 span, so 35 and -1 exercise
    // the hold.
    for (float value : {0.0f, 0.37f, 1.0f, 35.0f, -1.0f}) {
      table.setValue(d.index, value, record);
      // Raw choices keep any value; the others are held to their range.
      const float expected = !range.held ? value : std::clamp(value, range.low, range.high);
      // ASSERT ends the test at the first mismatch and reports the index and the value.
      ASSERT_EQ(table.getValue(d.index, record), expected) << d.index << " " << value;
    }
  }
}

// Values from preset files and hosts are held where they enter the record:
// huge, negative and infinite ones alike.
TEST_F(ParameterTableTest, ValuesAreHeldToTheirRange) {
  // Each case gives a parameter name, the input value and the float that must end up stored.
  struct Case {
    const char* name;
    float value, stored;
  };
  // DETUNE_VOIES goes from 1e30 to 1.0 and from -1e6 to 0.0, infinity gives 1.0 for VOLUME, and
  // COURBE3_START holds at -1. The last four names keep their inputs unchanged.
  const Case cases[] = {{"DETUNE_VOIES", 1e30f, 1.0f},
                        {"DETUNE_VOIES", -1e6f, 0.0f},
                        {"VOLUME", std::numeric_limits<float>::infinity(), 1.0f},
                        {"COURBE3_START", -1e6f, -1.0f},
                        {"LFO_WAVE_EXT", -0.5f, -0.5f},
                        {"MODULATION04_AMOUNT", 2.0f, 1.0f},
                        {"NBR_VOIES", 9.0f, 9.0f},
                        {"CANAL_MIDI", 16.0f, 16.0f},
                        {"MODULATION02_INPUT", 40.0f, 40.0f}};
  for (const Case& c : cases) {
    // setValueByName returns nothing, so the stored value is read back through findByName and
    // getValue.
    table.setValueByName(c.name, c.value, record);
    int index = -1;
    // On an unknown name, index would stay at -1 and getValue would then read a non-descriptor
    // index.
    ASSERT_NE(table.findByName(c.name, index), kNameUnknown) << c.name;
    EXPECT_EQ(table.getValue(index, record), c.stored) << c.name << " " << c.value;
  }
}

// Negative indices, gap indices and far-out indices go through every accessor. Each must give an
// empty, zero or false answer and leave the record untouched.
TEST_F(ParameterTableTest, IndicesWithoutDescriptorAreHarmless) {
  const ProgramRecord before = record;
  char key[16];
  for (int index : {-1, -100000, 48, 112, 184, 235, 300, 100000}) {
    EXPECT_EQ(table.find(index), nullptr);
    EXPECT_EQ(table.getValue(index, record), 0.0f);
    // This write must be ignored; the memcmp after the loop checks it.
    table.setValue(index, 0.5f, record);
    EXPECT_STREQ(table.getLabel(index), "");
    // The '#' fill shows that getPresetKey writes a terminator at key[0] rather than leaving old
    // bytes behind.
    std::memset(key, '#', sizeof key);
    table.getPresetKey(index, key, sizeof key);
    EXPECT_STREQ(key, "");
    EXPECT_FALSE(table.isLearnable(index));
    const char* idName = nullptr;
    // The -7 sentinel shows that describeForPresetFile leaves value alone when it returns 0 for
    // these indices.
    float value = -7.0f;
    // Index 112 is left out of only the preset-file description check. Every other call above
    // still runs for it.
    if (index != 112) {
      EXPECT_EQ(table.describeForPresetFile(index, true, record, 3, idName, value), 0);
      // idName is set to an empty string, not left null.
      EXPECT_STREQ(idName, "");
      EXPECT_EQ(value, -7.0f);
    }
  }
  // Across every index tried, not one byte of the record changed.
  EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);

  // A table that was never built answers a valid index such as VOLUME the same way as an unknown
  // one: 0.0f and false.
  const ParameterTable empty;  // before build: no descriptors at all
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.getValue(VOLUME, record), 0.0f);
  EXPECT_FALSE(empty.isLearnable(VOLUME));
}

TEST_F(ParameterTableTest, FindByName) {
  struct Case {
    const char* name;
    int code;
    // -9 is a sentinel that no real index uses.
    int index;  // -9 = left unchanged
  };
  // A plain parameter returns kNamePlain and an encoded one returns kNameEncoded, both with the
  // index set. COURBE1, 3 and 4 RECORDER return -2, -4 and -5 and leave index alone. Matching is
  // exact and case-sensitive: lowercase, a trailing space, a prefix, an empty name and null are
  // all unknown.
  for (const Case& c : {Case{"VOLUME", kNamePlain, VOLUME}, Case{"MODULATION07_AMOUNT", kNameEncoded, 42},
                        Case{"COURBE1_RECORDER", -2, -9}, Case{"COURBE3_RECORDER", -4, -9},
                        Case{"COURBE4_RECORDER", -5, -9}, Case{"PARAM_FREQ_ECOUT", kNameUnknown, -9},
                        Case{"volume", kNameUnknown, -9}, Case{"VOLUME ", kNameUnknown, -9},
                        Case{"VOLUM", kNameUnknown, -9}, Case{"", kNameUnknown, -9},
                        Case{nullptr, kNameUnknown, -9}}) {
    // Index is reset for each case, so a lookup that leaves it alone shows as -9.
    int index = -9;
    EXPECT_EQ(table.findByName(c.name, index), c.code) << (c.name ? c.name : "null");
    EXPECT_EQ(index, c.index) << (c.name ? c.name : "null");
  }
  // Every id name leads back to its own descriptor (no two share a name).
  for (const ParameterDescriptor& d : table) {
    // Curve-data names return a code without writing the index, as the cases above show, so they
    // are skipped here.
    if (d.idName == nullptr || d.curveData) continue;
    int index = -9;
    // Either known code is accepted, as long as the index comes back as the descriptor's own.
    EXPECT_NE(table.findByName(d.idName, index), kNameUnknown);
    EXPECT_EQ(index, d.index) << d.idName;
  }
}

TEST_F(ParameterTableTest, SetValueByName) {
  // Snapshot used to show that the first three calls change nothing.
  const ProgramRecord before = record;
  // A curve-data name, an unknown name and a null name are all ignored without writing.
  table.setValueByName("COURBE1_RECORDER", 0.9f, record);
  table.setValueByName("NOT_A_PARAMETER", 0.9f, record);
  table.setValueByName(nullptr, 0.9f, record);
  EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
  table.setValueByName("CUT_OFF", 0.9f, record);
  // An encoded name is written like a plain one, so formantQ holds 0.3 afterwards.
  table.setValueByName("FORMANT_Q", 0.3f, record);  // encoded parameters are set too
  EXPECT_EQ(record.cutoff, 0.9f);
  EXPECT_EQ(record.formantQ, 0.3f);
}

TEST_F(ParameterTableTest, DescribeForPresetFile) {
  struct Case {
    int index;
    bool hostIndex;
    int code;
    const char* idName;
    float value;
  };
  // -7 marks cases where no value is reported.
  const float unchanged = -7.0f;
  // Each case gives an index, whether it is a host index, and the expected code, name and value. A
  // curve's recorder index returns code 384 with the curve's number as its value, for example 87
  // gives COURBE1_RECORDER and 1.0. Internal index 20 gives no name but the value at byte 576, the
  // same value getValue returns for BANK_POSITION. Host index 0 gives VOLUME with at(444).
  // Out-of-range indices give 0, "" and leave the value unchanged.
  for (const Case& c : {Case{12, false, 0, "PARAM_FREQ_ECOUT", 3.0f},
                        Case{84, false, 0, "", unchanged},
                        Case{87, false, 384, "COURBE1_RECORDER", 1.0f},
                        Case{123, false, 384, "COURBE4_RECORDER", 4.0f},
                        Case{20, false, 0, "", at(576)},
                        Case{0, true, 0, "VOLUME", at(444)},
                        Case{47, true, 100, "FORMANT_Q", at(752)},
                        Case{88, false, 100, "COURBE1_DEST", at(2356)},
                        Case{134, false, 0, "COURBE4_AMOUNT", at(7136)},
                        Case{135, false, 0, "", unchanged},
                        Case{-101, false, 0, "", unchanged},
                        Case{2147483647, false, 0, "", unchanged}}) {
    const char* idName = nullptr;
    float value = unchanged;
    // The 3 passed here is the value reported for PARAM_FREQ_ECOUT in the first case.
    EXPECT_EQ(table.describeForPresetFile(c.index, c.hostIndex, record, 3, idName, value), c.code) << c.index;
    // The name pointer is always set, even when the code is 0 and the name is empty.
    ASSERT_NE(idName, nullptr);
    EXPECT_STREQ(idName, c.idName) << c.index;
    // No reported name is longer than 24 characters.
    EXPECT_LE(std::strlen(idName), 24u);
    EXPECT_EQ(value, c.value) << c.index;
  }
}

TEST_F(ParameterTableTest, LabelsAndHostNames) {
  // Labels come back verbatim, trailing space included. A descriptor without a label, such as
  // ON_A440, gives "" rather than null.
  EXPECT_STREQ(table.getLabel(COURBE4_SPEED), "Read Speed Ratio");
  EXPECT_STREQ(table.getLabel(COURBE1_SPEED), "Read Speed Ratio #1");
  EXPECT_STREQ(table.getLabel(ARP_OCTAVE), "Arpegiator Octave ");
  EXPECT_STREQ(table.getLabel(ON_A440), "");
  EXPECT_STREQ(table.getLabel(FORMANT_A_X), "Vocal Filter 'A' X");

  struct Case {
    int index;
    const char* key;
  };
  char key[32];
  // A key is either a name such as "Volume" or "param" followed by a number. COURBE4_AMOUNT, which
  // is index 134 in DescribeForPresetFile, shows as "param 234". PARAM_FREQ_ECOUT gives an empty
  // key.
  for (const Case& c : {Case{VOLUME, "Volume"}, Case{FINE_OSC2, "defTuneOsc2"}, Case{FORMANT_Q, "VocQ"},
                        Case{ON_GLIDE, "param 100"}, Case{COURBE4_AMOUNT, "param 234"},
                        Case{PARAM_FREQ_ECOUT, ""}}) {
    table.getPresetKey(c.index, key, sizeof key);
    EXPECT_STREQ(key, c.key) << c.index;
  }
  // Cut to the buffer, always terminated; a zero-sized buffer is not written.
  char small[5] = {'#', '#', '#', '#', '#'};
  // Size 4 copies three characters and a terminator into small[0..3]. small[4] keeps its '#'.
  table.getPresetKey(FINE_OSC2, small, 4);
  EXPECT_STREQ(small, "def");
  EXPECT_EQ(small[4], '#');
  // A size of 0 writes nothing, so small[0] still holds 'd' from the previous call.
  table.getPresetKey(FINE_OSC2, small, 0);
  EXPECT_EQ(small[0], 'd');
  // A null buffer must be ignored. The test only requires that the call returns.
  table.getPresetKey(FINE_OSC2, nullptr, 8);
}

TEST_F(ParameterTableTest, Learnable) {
  // isLearnable reads the learnable flag, not whether the parameter has a label.
  EXPECT_FALSE(table.isLearnable(PITCH_WHEEL_CONTROL)) << "labelled yet not learnable";
  EXPECT_TRUE(table.isLearnable(VOLUME));
  EXPECT_TRUE(table.isLearnable(COURBE1_AMOUNT));
  EXPECT_FALSE(table.isLearnable(TYPE_CHORUS));
  EXPECT_FALSE(table.isLearnable(MODULATION01_OUTPUT));
  // An index with no descriptor gives false.
  EXPECT_FALSE(table.isLearnable(300));
}

// splitParameterIndex writes a local index, a group and that group's base, with local = index -
// base. In these cases 0 and 99 fall in group 2 with base 0, while 100 and 234 fall in group 3
// with base 100, so 234 becomes 134.
TEST(SplitParameterIndex, HostAndInternalGroups) {
  struct Case {
    int index, local, group, base;
  };
  for (const Case& c : {Case{99, 99, 2, 0}, Case{100, 0, 3, 100}, Case{234, 134, 3, 100},
                        Case{0, 0, 2, 0}}) {
    // The -1 sentinels show that all three outputs are written.
    int local = -1, group = -1, base = -1;
    splitParameterIndex(c.index, local, group, base);
    EXPECT_EQ(local, c.local) << c.index;
    EXPECT_EQ(group, c.group) << c.index;
    EXPECT_EQ(base, c.base) << c.index;
  }
}

}  // namespace
}  // namespace lumo::plugin
