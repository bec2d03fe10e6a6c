// The library path "bank/sub-bank/preset" in the record: composing from the
// plug-in's three 24-byte names and splitting back, also from hostile chunks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin {
namespace {

struct Names {
  char bank[kLibraryNameSize];
  char subBank[kLibraryNameSize];
  char preset[kLibraryNameSize];
};

// Splits into buffers pre-filled with a marker, so any write past a name's
// terminator or a missing terminator shows.
Names split(const ProgramRecord& record) {
  Names names;
  std::memset(&names, '#', sizeof names);
  splitLibraryPath(record, names.bank, names.subBank, names.preset);
  for (const char* name : {names.bank, names.subBank, names.preset})
    EXPECT_NE(std::memchr(name, '\0', kLibraryNameSize), nullptr) << "name not terminated";
  return names;
}

ProgramRecord recordWithPath(const std::string& text) {
  ProgramRecord record{};
  std::memcpy(record.libraryPath, text.data(), std::min(text.size(), kLibraryPathSize));
  return record;
}

TEST(LibraryPath, ComposeJoinsAndZeroFills) {
  ProgramRecord record;
  std::memset(&record, 'z', sizeof record);
  composeLibraryPath(record, "Factory", "Bass", "Fat");
  EXPECT_EQ(std::string(record.libraryPath, 16), "Factory/Bass/Fat");
  for (std::size_t i = 16; i < kLibraryPathSize; ++i) ASSERT_EQ(record.libraryPath[i], '\0') << i;
  EXPECT_EQ(record.programName[0], 'z') << "the next field is untouched";

  const Names names = split(record);
  EXPECT_STREQ(names.bank, "Factory");
  EXPECT_STREQ(names.subBank, "Bass");
  EXPECT_STREQ(names.preset, "Fat");
}

TEST(LibraryPath, ComposeReadsNamesWithinTheir24Bytes) {
  // Name buffers without a terminator (a damaged plug-in state) are cut to 23.
  char bank[kLibraryNameSize], subBank[kLibraryNameSize], preset[kLibraryNameSize];
  std::memset(bank, 'b', sizeof bank);
  std::memset(subBank, 's', sizeof subBank);
  std::memset(preset, 'p', sizeof preset);
  ProgramRecord record{};
  composeLibraryPath(record, bank, subBank, preset);
  const std::string expected = std::string(23, 'b') + "/" + std::string(23, 's') + "/" + std::string(23, 'p');
  EXPECT_EQ(std::string(record.libraryPath), expected);
  EXPECT_EQ(record.libraryPath[kLibraryPathSize - 1], '\0');

  const Names names = split(record);
  EXPECT_EQ(std::string(names.bank), std::string(23, 'b'));
  EXPECT_EQ(std::string(names.preset), std::string(23, 'p'));

  composeLibraryPath(record, nullptr, "", nullptr);
  EXPECT_STREQ(record.libraryPath, "//");
}

struct SplitCase {
  std::string path;
  std::string bank;
  std::string subBank;
  std::string preset;
};

class SplitLibraryPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLibraryPath, GivesThreeBoundedNames) {
  const Names names = split(recordWithPath(GetParam().path));
  EXPECT_EQ(names.bank, GetParam().bank);
  EXPECT_EQ(names.subBank, GetParam().subBank);
  EXPECT_EQ(names.preset, GetParam().preset);
}

const std::string k30(30, 'L');
const std::string k23(23, 'L');

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLibraryPath,
    ::testing::Values(SplitCase{"A/B/C/D", "A", "B", "C/D"},  // further "/" belong to the preset
                      SplitCase{"", "", "", ""},
                      SplitCase{"NoSlash", "NoSlash", "", ""},
                      SplitCase{"Bank/Sub", "Bank", "Sub", ""},
                      SplitCase{"/B/C", "", "B", "C"},
                      SplitCase{"A//", "A", "", ""},
                      SplitCase{k30 + "/" + k30 + "/" + k30, k23, k23, k23},
                      // 98 bytes with no zero at all: read within the field.
                      SplitCase{std::string(40, 'x') + "/" + std::string(57, 'y'), std::string(23, 'x'),
                                std::string(23, 'y'), ""},
                      SplitCase{std::string(98, 'w'), std::string(23, 'w'), "", ""}));

TEST(LibraryPath, UnterminatedFieldIsNotReadPastIts98Bytes) {
  // programName right after the path holds a "/" that must not be taken in.
  ProgramRecord record{};
  std::memset(record.libraryPath, 'a', kLibraryPathSize);
  record.libraryPath[10] = '/';
  std::strcpy(record.programName, "/ZZZ");
  const Names names = split(record);
  EXPECT_EQ(std::string(names.bank), std::string(10, 'a'));
  EXPECT_EQ(std::string(names.subBank), std::string(23, 'a'));
  EXPECT_STREQ(names.preset, "");
}

}  // namespace
}  // namespace lumo::plugin
