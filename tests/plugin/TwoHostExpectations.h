#pragma once
// What the tests of two hosts on one data folder (TwoPeerHosts.h) have host
// B do and expect of host A: how A's messages name an entry, the disk
// after a change, and B's renames. Expectations written out here, not taken
// from the plug-in.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/PresetsOnDisk.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::testing::two_hosts {

// The two-host library (buildTwoHostLibrary) with a third preset in A's
// sub-bank: Default1/Default0/Default2 (0.105).
inline void buildTwoHostLibraryWithThirdPreset(const TestDataFolder& data) {
  buildTwoHostLibrary(data);
  LibraryTree(data).addPreset(0, 0, 2, "Default2", "VOLUME 0.105\n");
}

// B renames A's bank and gives its name to the other bank.
inline const std::vector<std::string> kBankRenamedItsNameGiven = {
    "select Default1 Default0 Default0", "rename-current 0 Moved", "select Other Default0 Default0",
    "rename-current 0 Default1"};

// An entry as A's messages name it: its bank, sub-bank and preset, as far
// as given.
inline std::string named(const std::string& bank, const std::string& sub = "", const std::string& preset = "") {
  std::string text = "bank \"" + bank + "\"";
  if (!sub.empty()) text += ", sub-bank \"" + sub + "\"";
  if (!preset.empty()) text += ", preset \"" + preset + "\"";
  return text;
}

// What A is told when its save followed its entry to the names B gave it.
inline std::string savedUnderNewNames(const std::string& bank, const std::string& sub, const std::string& preset) {
  return "Another program has renamed this entry meanwhile. The sound was saved into it under its new names: " +
         named(bank, sub, preset) + ".";
}

// The disk with these presets' volumes set ("Bank/Sub/Preset" -> volume);
// an empty volume removes a preset that was there.
inline PresetsOnDisk with(PresetsOnDisk disk, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [entry, volume] : changes) {
    if (volume.empty()) EXPECT_EQ(disk.erase(entry), 1u) << entry;
    else disk[entry] = volume;
  }
  return disk;
}
inline PresetsOnDisk with(PresetsOnDisk disk, const std::string& entry, const std::string& volume) {
  return with(std::move(disk), {{entry, volume}});
}
// The disk without these presets, each of which was there.
inline PresetsOnDisk without(PresetsOnDisk disk, const std::vector<std::string>& gone) {
  for (const std::string& entry : gone) EXPECT_EQ(disk.erase(entry), 1u) << entry;
  return disk;
}

}  // namespace lumo::testing::two_hosts
