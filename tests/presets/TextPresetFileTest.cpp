// The text preset file "Parametres": reading tokens, headers, attributes,
// plain, encoded and curve values, and a write/read round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/TestDataFolder.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetValueCodec.h"
#include "presets/TextPresetFile.h"

namespace lumo::presets {
namespace {

using lumo::plugin::ParameterTable;
using lumo::plugin::ProgramRecord;
using testing::TestDataFolder;

// Each test reads or writes "Parametres"-format text in a fresh folder against the built parameter
// table. encodedName and encodedIndex are set to the first named table entry that is flagged
// encoded and has an index of at least 100. The encoded-value tests and the round trip use that
// entry.
class TextPresetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.build();
    // The record is zeroed bytewise before setDefaults, so padding is zero as well. That lets
    // unchanged() compare whole records with memcmp without false differences.
    std::memset(&record, 0, sizeof record);
    record.setDefaults();
    defaults = record;
    // The empty() test keeps the first match; later matching entries cannot overwrite it.
    for (const auto& d : table)
      if (d.encoded && d.index >= 100 && d.idName != nullptr && encodedName.empty()) {
        encodedName = d.idName;
        encodedIndex = d.index;
      }
    // Without a suitable entry the encoded tests would check nothing, so setup fails instead.
    ASSERT_FALSE(encodedName.empty());
  }

  // Reads `text` as a preset file into the record (set to its defaults).
  void read(const std::string& text, PresetRecord* attributes = nullptr) {
    // The text is written as raw bytes, so each line ending reaches the reader exactly as given.
    testing::writeBytes(data.file("Parametres"), text);
    auto file = CCPFileIO::create(&settings);
    ASSERT_EQ(file->openInDataFolder("Parametres", "rt"), 0);
    readPresetText(*file, table, record, freqEcout, attributes);
    file->close();
  }

  std::string write(const PresetRecord* attributes = nullptr) {
    auto file = CCPFileIO::create(&settings);
    EXPECT_EQ(file->openInDataFolder("Written", "wb"), 0);
    // The three names passed here are the ones in header, so the written text begins with header.
    EXPECT_EQ(writePresetText(*file, table, record, freqEcout, {"Keys", "Bass", "Lead"}, attributes), 0);
    EXPECT_EQ(file->close(), 0);
    return testing::readBytes(data.file("Written"));
  }

  // The comparison covers every byte of the record, including fields that the table does not name.
  bool unchanged() const { return std::memcmp(&record, &defaults, sizeof record) == 0; }

  TestDataFolder data;
  PresetFileSettings settings = makeInstrumentFileSettings();
  ParameterTable table;
  ProgramRecord record{};
  ProgramRecord defaults{};
  int32_t freqEcout = 0;
  std::string encodedName;
  int encodedIndex = -1;
  // These are the file, bank and instrument lines. HeaderOnlyKeepsTheDefaults shows that they set
  // no parameter and leave freqEcout at 0.
  const std::string header =
      "Nom du fichier      : Keys\nNom de la banque    : Bass\nNom de l'instrument : Lead\n";
};

TEST_F(TextPresetFileTest, HeaderOnlyKeepsTheDefaults) {
  read(header);
  EXPECT_TRUE(unchanged());
  EXPECT_EQ(freqEcout, 0);
}

TEST_F(TextPresetFileTest, PlainValuesWithAnyLineEnd) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    record = defaults;
    // Three-digit exponents are also accepted. PARAM_FREQ_ECOUT is stored in the separate integer,
    // so 4.400000e+02 becomes 440.
    read(header + "VOLUME 7.500000e-001" + end + "PARAM_FREQ_ECOUT 4.400000e+02" + end);
    EXPECT_FLOAT_EQ(record.volume, 0.75f) << "line end " << int(end[0]);
    EXPECT_EQ(freqEcout, 440);
  }
}

// An encoded parameter can be given as four lines with the same name, each carrying one codec
// word, and these restore the float bit for bit. It can also be given as one decimal, which is
// read as a plain value.
TEST_F(TextPresetFileTest, EncodedValuesAsFourIntegersOrOneDecimal) {
  const float exact = 0.1234567f;
  const auto words = PresetValueCodec::instance().encode(exact);
  std::string text = header;
  for (int32_t w : words) text += encodedName + " " + std::to_string(w) + "\n";
  read(text);
  EXPECT_EQ(table.getValue(encodedIndex, record), exact);

  record = defaults;
  read(header + encodedName + " 2.500000e-01\nVOLUME 0.5\n");
  EXPECT_EQ(table.getValue(encodedIndex, record), 0.25f);
  EXPECT_EQ(record.volume, 0.5f);
}

// A curve holds 384 points while this header declares 400. Points 0 to 383 take 1e-3 to 384e-3,
// the declared count is not honoured beyond that, and a count of 0 leaves the second curve's first
// point at 0.
TEST_F(TextPresetFileTest, CurveCounts) {
  std::string text = header + "COURBE1_RECORDER 400 \n";
  for (int k = 0; k < 400; ++k) text += std::to_string(k + 1) + "e-3\n";
  text += "COURBE2_RECORDER 0\nVOLUME 0.5\n";
  read(text);
  EXPECT_EQ(record.curves[0].points[0], 1e-3f);
  EXPECT_EQ(record.curves[0].points[383], 384e-3f);
  EXPECT_EQ(record.curves[1].points[0], 0.0f);
  EXPECT_EQ(record.volume, 0.5f);  // the 16 extra numbers were dropped as names
}

// A file is outside input as a host's chunk is: its curve points are held to
// what the curve editor draws, -1..1 (a point of 100 would drive a level it
// modulates 10^2 times too far), and points that are no numbers stay 0.
TEST_F(TextPresetFileTest, CurvePointsAreHeldToTheirRange) {
  // Traced point by point: 100 becomes 1 and -100 becomes -1, 0.25 is kept, nan and inf become 0,
  // and -1 is kept.
  read(header + "COURBE3_RECORDER 6\n100\n-100\n0.25\nnan\ninf\n-1\nVOLUME 7\n");
  const float expected[] = {1.0f, -1.0f, 0.25f, 0.0f, 0.0f, -1.0f};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(record.curves[2].points[k], expected[k]) << "point " << k;
  EXPECT_EQ(record.volume, 1.0f) << "as every value is held to its range";
}

TEST_F(TextPresetFileTest, AttributesCommentsAndUnknownNames) {
  PresetRecord attributes;
  // Before the first parameter a '#' line is skipped whole, so its VOLUME 0.9 is never read. The
  // @ATTR line that comes after VOLUME is not kept, which leaves two attributes.
  read(header + "# comment VOLUME 0.9\n@ATTR category=bass\n@ATTR mood=dark\nFOO 3\nVOLUME 0.5\n"
                "@ATTR late=1\n# TUNE 0.25\n",
       &attributes);
  ASSERT_EQ(attributes.attributeCount(), 2);
  EXPECT_STREQ(attributes.attributeAt(0)->name(), "category");
  EXPECT_STREQ(attributes.attributeAt(1)->value(), "dark");
  EXPECT_EQ(record.volume, 0.5f);
  EXPECT_EQ(record.tune, 0.25f);  // after the first parameter a comment is read token by token

  record = defaults;
  PresetRecord broken;
  // An @ATTR text with no '=' adds no attribute, and the record ends byte-identical to its
  // defaults.
  read(header + "@ATTR noequals\nVOLUME 0.5\n", &broken);
  EXPECT_EQ(broken.attributeCount(), 0);
  EXPECT_TRUE(unchanged());
}

TEST_F(TextPresetFileTest, ValuesThatAreNoNumbersNeverReachTheRecord) {
  // nan and inf leave volume and tune at their defaults, while "abc" is stored as 0. A frequency
  // of 1e30 saturates the integer to 2147483647.
  read(header + "VOLUME nan\nTUNE inf\nCUT_OFF abc\nPARAM_FREQ_ECOUT 1e30\nEMPHASIS 0.5\n");
  EXPECT_EQ(record.volume, defaults.volume);
  EXPECT_EQ(record.tune, defaults.tune);
  EXPECT_EQ(record.cutoff, 0.0f);  // a token that is no number reads as 0
  EXPECT_EQ(record.emphasis, 0.5f);
  EXPECT_EQ(freqEcout, 2147483647);
}

TEST_F(TextPresetFileTest, WritesTheFormatAndReadsItBack) {
  for (const auto& d : table) {
    if (d.curveData || d.idName == nullptr) continue;
    // Each named non-curve parameter gets a value taken from its index, for example index 100
    // gives 100 % 97 = 3, so 0.031. The four 384-point curves are filled with sine values.
    table.setValue(d.index, 0.01f * float(d.index % 97) + 0.001f, record);
  }
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 384; ++k) record.curves[c].points[k] = std::sin(float(c * 384 + k));
  freqEcout = 3;
  PresetRecord attributes;
  attributes.addAttributeText("category=lead");
  const ProgramRecord written = record;
  const std::string text = write(&attributes);

  // The match at offset 0 requires this order: the header, then the attribute line, then VOLUME as
  // the first parameter.
  EXPECT_EQ(text.rfind(header + "@ATTR category=lead\nVOLUME ", 0), 0u);
  EXPECT_NE(text.find("\nPARAM_FREQ_ECOUT 3.000000e+00\n"), std::string::npos);
  // A curve line carries its point count, 384, in the same six-digit exponent form and ends with a
  // space.
  EXPECT_NE(text.find("\nCOURBE1_RECORDER 3.840000e+02 \n"), std::string::npos);
  EXPECT_NE(text.find("\n" + encodedName + " "), std::string::npos);

  record = defaults;
  freqEcout = 0;
  PresetRecord readBack;
  read(text, &readBack);
  EXPECT_EQ(freqEcout, 3);
  EXPECT_EQ(readBack.attributeCount(), 1);
  // Encoded parameters must come back bit-exact. Plain ones pass within a relative 1e-6 plus a
  // tiny absolute margin, because the six-digit decimal text rounds them.
  for (const auto& d : table) {
    if (d.curveData || d.idName == nullptr) continue;
    const float expected = table.getValue(d.index, written);
    const float got = table.getValue(d.index, record);
    if (d.encoded && d.index >= 100) EXPECT_EQ(got, expected) << d.idName;
    else EXPECT_NEAR(got, expected, std::fabs(expected) * 1e-6f + 1e-9f) << d.idName;
  }
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 384; ++k)
      ASSERT_NEAR(record.curves[c].points[k], written.curves[c].points[k], 1e-6f) << c << " " << k;
}

}  // namespace
}  // namespace lumo::presets
