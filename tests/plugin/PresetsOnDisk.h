#pragma once
// Every preset a data folder holds on disk, by its names, with the volume
// its sound was saved with (or the folder it is in): what tests of several
// hosts on one library compare, whatever the hosts' own lists say. And the
// library those tests start from.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/LibraryTree.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::testing {

using PresetsOnDisk = std::map<std::string, std::string>;  // "Bank/Sub/Preset" -> volume

// The volume a preset file holds, to four places ("" without one).
inline std::string volumeIn(const std::string& parameters) {
  const std::size_t at = parameters.find("VOLUME ");
  if (at == std::string::npos) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", std::stod(parameters.substr(at + 7)));
  return text;
}

// Every preset folder on disk by its names ("Bank/Sub/Preset").
inline std::map<std::string, juce::File> presetFolders(const TestDataFolder& data) {
  std::map<std::string, juce::File> found;
  for (const juce::File& bank : data.file("save").findChildFiles(juce::File::findDirectories, false, "P*"))
    for (const juce::File& sub : bank.findChildFiles(juce::File::findDirectories, false, "B*"))
      for (const juce::File& preset : sub.findChildFiles(juce::File::findDirectories, false, "I*")) {
        const std::string entry = nameIn(bank.getChildFile("NomPreset")) + "/" + nameIn(sub.getChildFile("NomBanque")) +
                                  "/" + nameIn(preset.getChildFile("NomInstrument"));
        EXPECT_EQ(found.count(entry), 0u) << entry << " is on disk twice";
        found[entry] = preset;
      }
  return found;
}

inline PresetsOnDisk presetsOnDisk(const TestDataFolder& data) {
  PresetsOnDisk found;
  for (const auto& [entry, folder] : presetFolders(data))
    found[entry] = volumeIn(readBytes(folder.getChildFile("Parametres")));
  return found;
}

// The library two hosts start from: host A's preset,
// Default1/Default0/Default0 (volume 0.101), with a neighbour Default1 (0.102) in its sub-bank, a sub-bank Keep beside it
// (Keep0, 0.104) and a namesake in another bank, Other/Default0/Default0
// (0.103).
inline void buildTwoHostLibrary(const TestDataFolder& data) {
  const LibraryTree tree(data);
  tree.addBank(0, "Default1");
  tree.addSubBank(0, 0, "Default0");
  tree.addPreset(0, 0, 0, "Default0", "VOLUME 0.101\n");
  tree.addPreset(0, 0, 1, "Default1", "VOLUME 0.102\n");
  tree.addSubBank(0, 1, "Keep");
  tree.addPreset(0, 1, 0, "Keep0", "VOLUME 0.104\n");
  tree.addBank(1, "Other");
  tree.addSubBank(1, 0, "Default0");
  tree.addPreset(1, 0, 0, "Default0", "VOLUME 0.103\n");
}

}  // namespace lumo::testing
