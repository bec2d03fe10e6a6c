#pragma once
// Every preset a data folder holds on disk, by its names, with the volume
// its sound was saved with: what tests of several hosts on one library
// compare, whatever the hosts' own lists say.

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

inline PresetsOnDisk presetsOnDisk(const TestDataFolder& data) {
  PresetsOnDisk found;
  for (const juce::File& bank : data.file("save").findChildFiles(juce::File::findDirectories, false, "P*"))
    for (const juce::File& sub : bank.findChildFiles(juce::File::findDirectories, false, "B*"))
      for (const juce::File& preset : sub.findChildFiles(juce::File::findDirectories, false, "I*")) {
        const std::string entry = nameIn(bank.getChildFile("NomPreset")) + "/" + nameIn(sub.getChildFile("NomBanque")) +
                                  "/" + nameIn(preset.getChildFile("NomInstrument"));
        EXPECT_EQ(found.count(entry), 0u) << entry << " is on disk twice";
        found[entry] = volumeIn(readBytes(preset.getChildFile("Parametres")));
      }
  return found;
}

}  // namespace lumo::testing
