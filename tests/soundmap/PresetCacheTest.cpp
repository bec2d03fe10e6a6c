// The preset cache file: lines written and read back, and what the reader
// makes of damaged or hostile files.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestDataFolder.h"
#include "presets/PresetFileSettings.h"
#include "soundmap/PresetCache.h"
#include "soundmap/PresetId.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::readBytes;
using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;

constexpr const char* kCachePath = "save\\presetCache.dat";

PresetMapEntry entry(int32_t id, int32_t category, float x, float y, const char* name, const char* author) {
  PresetMapEntry e;
  e.presetId = id;
  e.category = category;
  e.x = x;
  e.y = y;
  setEntryText(e.name, name);
  setEntryText(e.author, author);
  return e;
}

class PresetCacheTest : public ::testing::Test {
 protected:
  TestDataFolder data;
  lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();

  void SetUp() override { data.file("save").createDirectory(); }
  juce::File cacheFile() const { return data.file("save").getChildFile("presetCache.dat"); }

  PresetMapEntries readFile(const std::string& bytes) {
    writeBytes(cacheFile(), bytes);
    PresetMapEntries entries;
    EXPECT_TRUE(readPresetCache(entries, kCachePath, &settings));
    return entries;
  }
};

TEST_F(PresetCacheTest, LinesRoundTripThroughTheFile) {
  PresetMapEntries written = {entry(1001001, 2, 512.0f, 30.0f, "Bass1", "Bank1"),
                              entry(1002003, 11, 0.0f, 1023.0f, "Keys7", "Factory"),
                              entry(2001001, 0, 123.456789f, 987.654321f, "X", "Y")};
  written[1].flagA = 1;
  ASSERT_TRUE(writePresetCache(written, kCachePath, &settings));
  EXPECT_EQ(readBytes(cacheFile()).substr(0, 57), "1001001,2,5.120000e+02,3.000000e+01,0,0,Bass1,Bank1\r\n1002");

  PresetMapEntries read;
  ASSERT_TRUE(readPresetCache(read, kCachePath, &settings));
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].presetId, written[i].presetId);
    EXPECT_EQ(read[i].category, written[i].category);
    EXPECT_NEAR(read[i].x, written[i].x, 1e-3f);
    EXPECT_NEAR(read[i].y, written[i].y, 1e-3f);
    EXPECT_EQ(read[i].flagA, written[i].flagA);
    EXPECT_STREQ(read[i].name, written[i].name);
    EXPECT_STREQ(read[i].author, written[i].author);
  }
  // An empty list writes an empty file that reads back as no entries.
  ASSERT_TRUE(writePresetCache({}, kCachePath, &settings));
  ASSERT_TRUE(readPresetCache(read, kCachePath, &settings));
  EXPECT_TRUE(read.empty());
}

TEST_F(PresetCacheTest, TokensParseOnlyWhenWhole) {
  struct Case {
    const char* token;
    bool parses;
    int32_t id = 0, category = 0;
    float x = 0.0f, y = 0.0f;
    const char* name = "";
    const char* author = "";
  };
  const Case cases[] = {
      {"1001001,2,5.12e+002,30,0,1,Bass1,Bank1", true, 1001001, 2, 512.0f, 30.0f, "Bass1", "Bank1"},
      {"1001001,2,5,6,0,0,NoAuthor", true, 1001001, 2, 5.0f, 6.0f, "NoAuthor", ""},
      {"1001001,2,5,6,0,0,a,b,c", true, 1001001, 2, 5.0f, 6.0f, "a", "b,c"},
      {"1001001,3,5,6,0,0,ANameOfMoreThanTwentyThreeBytes,AnAuthorOfMoreThanTwentyThree", true, 1001001, 3, 5.0f,
       6.0f, "ANameOfMoreThanTwentyTh", "AnAuthorOfMoreThanTwent"},
      // Damage the map could not draw is mended: off-map positions, unknown categories.
      {"1001001,99,-5,4000,0,0,Far,Away", true, 1001001, 0, 0.0f, 1023.0f, "Far", "Away"},
      {"1001001,-1,1e300,1,0,0,Big,One", true, 1001001, 0, 1023.0f, 1.0f, "Big", "One"},
      // Whatever is not a whole entry is skipped.
      {"1001001,2,nan,30,0,0,N,A", false},
      {"1001001,2,5,inf,0,0,N,A", false},
      {"1001001,2,5,30,0,0,", false},
      {"1001001,2,5,30,0,0", false},
      {"1001001,2,5,30", false},
      {"99999999999,2,5,30,0,0,N,A", false},
      {"1001001,2,5,30,99999999999,0,N,A", false},
      {"1001001,2,5x,30,0,0,N,A", false},
      {"abc,2,5,30,0,0,N,A", false},
      {",,,,,,", false},
      {"", false},
  };
  for (const Case& c : cases) {
    PresetMapEntry e;
    e.presetId = 42;
    ASSERT_EQ(parseCacheToken(c.token, e), c.parses) << c.token;
    if (!c.parses) {
      EXPECT_EQ(e.presetId, 42) << c.token;
      continue;
    }
    EXPECT_EQ(e.presetId, c.id) << c.token;
    EXPECT_EQ(e.category, c.category) << c.token;
    EXPECT_FLOAT_EQ(e.x, c.x) << c.token;
    EXPECT_FLOAT_EQ(e.y, c.y) << c.token;
    EXPECT_STREQ(e.name, c.name) << c.token;
    EXPECT_STREQ(e.author, c.author) << c.token;
  }
}

TEST_F(PresetCacheTest, HostileFilesReadWithoutHarm) {
  const std::string good = "1001001,1,10,20,0,0,Pad,Bank\r\n";
  // A token far longer than the reader's buffer, then a good line.
  std::string longToken(100000, 'A');
  auto entries = readFile(longToken + "\r\n" + good);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].name, "Pad");

  // A long run glued onto a good line is one token: cut, it still parses,
  // with the name and author cut to 23 bytes.
  entries = readFile("1001002,1,10,20,0,0,Long," + longToken + "\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::string(entries[0].author), std::string(23, 'A'));

  // Zero bytes, bytes of 128 and above and a name with a blank split tokens.
  entries = readFile(std::string("1001003,1,1,2,0,0,Two Words,Bank\r\n") + "1001004,1,1,2,0,0,Ok,B" + '\0' +
                     "junk\xff\xfe" + "1001005,1,1,2,0,0,After,Bad\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_STREQ(entries[0].name, "Two");
  EXPECT_STREQ(entries[0].author, "");
  EXPECT_STREQ(entries[1].author, "B");
  EXPECT_STREQ(entries[2].name, "After");

  // Nothing but damage gives an empty map.
  EXPECT_TRUE(readFile("nan,nan,nan\n\x01\x02\x03 1,2\n").empty());
}

TEST_F(PresetCacheTest, EntriesNoLibraryCanHoldAreRefused) {
  const std::string file =
      "1001001,1,1,2,0,0,First,Bank\r\n"
      "0,1,1,2,0,0,Zero,Bank\r\n"           // no position has 0
      "-1001001,1,1,2,0,0,Negative,Bank\r\n"
      "1000001,1,1,2,0,0,NoSubBank,Bank\r\n"  // sub-bank field 0
      "1001000,1,1,2,0,0,NoPreset,Bank\r\n"   // preset field 0
      "1001001,2,5,6,0,0,Again,Bank\r\n"      // a second entry of the first preset
      "2147483647,1,1,2,0,0,Last,Bank\r\n";   // bank 2146, sub-bank 482, preset 646
  writeBytes(cacheFile(), file);
  PresetMapEntries entries;
  CacheReadReport report;
  ASSERT_TRUE(readPresetCache(entries, kCachePath, &settings, &report));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].name, "First");
  EXPECT_EQ(entries[0].category, 1);
  EXPECT_STREQ(entries[1].name, "Last");
  EXPECT_EQ(report.impossible, 4u);
  EXPECT_EQ(report.repeated, 1u);
  EXPECT_FALSE(report.overLimit);
  const std::string notice = cacheRefusalNotice(report);
  EXPECT_NE(notice.find("4 with a preset number no library has"), std::string::npos) << notice;
  EXPECT_NE(notice.find("1 repeating"), std::string::npos) << notice;
  EXPECT_NE(notice.find("Rebuild map..."), std::string::npos) << notice;
}

TEST_F(PresetCacheTest, ReadingStopsAtTheMostAMapHolds) {
  std::string file;
  const int written = int(kMaxMapEntries) + 3;
  file.reserve(std::size_t(written) * 40);
  for (int i = 0; i < written; ++i)
    file += std::to_string(packPresetId(i / 998001, i / 999 % 999, i % 999)) + ",3,1,2,0,0,P,B\r\n";
  writeBytes(cacheFile(), file);
  PresetMapEntries entries;
  CacheReadReport report;
  ASSERT_TRUE(readPresetCache(entries, kCachePath, &settings, &report));
  ASSERT_EQ(entries.size(), kMaxMapEntries);
  const int last = int(kMaxMapEntries) - 1;
  EXPECT_EQ(entries.back().presetId, packPresetId(last / 998001, last / 999 % 999, last % 999));
  EXPECT_TRUE(report.overLimit);
  EXPECT_EQ(report.impossible + report.repeated, 0u);
}

// A file cut anywhere (a full disk, a crash while another host wrote it)
// reads as the whole lines before the cut and, of the cut line, at most an
// entry with its own identifier, category and place and a name cut short.
TEST_F(PresetCacheTest, ATruncatedFileKeepsItsWholeLines) {
  const PresetMapEntries written = {entry(1001001, 2, 512.0f, 30.0f, "Bass1", "Bank1"),
                                    entry(1001002, 3, 100.5f, 900.25f, "Lead22", "Bank1"),
                                    entry(2003004, 11, 0.0f, 1023.0f, "Keys333", "Factory")};
  ASSERT_TRUE(writePresetCache(written, kCachePath, &settings));
  const std::string whole = readBytes(cacheFile());
  const std::size_t secondLine = whole.find('\n') + 1;
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    writeBytes(cacheFile(), whole.substr(0, cut));
    PresetMapEntries read;
    ASSERT_TRUE(readPresetCache(read, kCachePath, &settings)) << cut;
    ASSERT_LE(read.size(), written.size()) << cut;
    if (cut >= secondLine) {
      ASSERT_GE(read.size(), 1u) << cut;
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].presetId, written[i].presetId) << cut;
      EXPECT_EQ(read[i].category, written[i].category) << cut;
      EXPECT_NEAR(read[i].x, written[i].x, 1e-3f) << cut;
      EXPECT_NEAR(read[i].y, written[i].y, 1e-3f) << cut;
      EXPECT_EQ(std::string(written[i].name).rfind(read[i].name, 0), 0u) << cut << ": " << read[i].name;
      EXPECT_EQ(std::string(written[i].author).rfind(read[i].author, 0), 0u) << cut << ": " << read[i].author;
    }
  }
}

TEST_F(PresetCacheTest, AMissingFileLeavesTheListAsItWas) {
  PresetMapEntries entries = {entry(1001001, 1, 1, 1, "Kept", "Bank")};
  EXPECT_FALSE(readPresetCache(entries, kCachePath, &settings));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].name, "Kept");
}

TEST_F(PresetCacheTest, AFailedWriteKeepsTheOldFile) {
  writeBytes(cacheFile(), "old");
  // The folder of the file does not exist: nothing can be written.
  EXPECT_FALSE(writePresetCache({entry(1001001, 1, 1, 1, "N", "A")}, "nowhere\\presetCache.dat", &settings));
  EXPECT_EQ(readBytes(cacheFile()), "old");
}

TEST(PresetMapEntryTest, FindsTheFirstEntryOfAnIdentifier) {
  PresetMapEntries entries = {entry(1, 0, 0, 0, "a", ""), entry(2, 0, 0, 0, "b", ""), entry(2, 0, 0, 0, "c", "")};
  EXPECT_EQ(findMapEntry(entries, 2), &entries[1]);
  EXPECT_EQ(findMapEntry(entries, 3), nullptr);
}

}  // namespace
}  // namespace lumo::soundmap
