#pragma once
// Builds small library folder trees (save\P<b>\B<s>\I<i> with their name
// files) in a test data folder and reads them back.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestDataFolder.h"

namespace lumo::testing {

class LibraryTree {
 public:
  explicit LibraryTree(const TestDataFolder& data) : data_(data) {}

  juce::File bank(int b) const { return data_.file("save").getChildFile("P" + juce::String(b)); }
  juce::File subBank(int b, int s) const { return bank(b).getChildFile("B" + juce::String(s)); }
  juce::File preset(int b, int s, int i) const { return subBank(b, s).getChildFile("I" + juce::String(i)); }

  void addBank(int b, const std::string& name, bool factory = false) const {
    writeBytes(bank(b).getChildFile("NomPreset"), factory ? name + " FACTORY" : name);
  }
  void addSubBank(int b, int s, const std::string& name) const {
    writeBytes(subBank(b, s).getChildFile("NomBanque"), name);
  }
  void addPreset(int b, int s, int i, const std::string& name, const std::string& parameters = "") const {
    writeBytes(preset(b, s, i).getChildFile("NomInstrument"), name);
    writeBytes(preset(b, s, i).getChildFile("Parametres"), parameters);
  }

  std::string bankName(int b) const { return readBytes(bank(b).getChildFile("NomPreset")); }
  std::string subBankName(int b, int s) const { return readBytes(subBank(b, s).getChildFile("NomBanque")); }
  std::string presetName(int b, int s, int i) const {
    return readBytes(preset(b, s, i).getChildFile("NomInstrument"));
  }
  std::string parameters(int b, int s, int i) const {
    return readBytes(preset(b, s, i).getChildFile("Parametres"));
  }

 private:
  const TestDataFolder& data_;
};

// A folder tree as text: every file under `folder` by its path relative to
// `root` ("/" between names) with its bytes, and every empty folder by its
// path and a closing "/" with no bytes.
using TreeContents = std::map<std::string, std::string>;

inline TreeContents treeContents(const juce::File& root, const juce::File& folder) {
  TreeContents contents;
  if (!folder.isDirectory()) return contents;
  const auto children = folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
  if (children.isEmpty() && folder != root)
    contents[folder.getRelativePathFrom(root).toStdString() + "/"] = "";
  for (const juce::File& child : children) {
    if (child.isDirectory()) {
      const TreeContents below = treeContents(root, child);
      contents.insert(below.begin(), below.end());
    } else {
      contents[child.getRelativePathFrom(root).toStdString()] = readBytes(child);
    }
  }
  return contents;
}

// The bank folders ("save/P...") of a data folder with every file's bytes.
inline TreeContents bankFolders(const TestDataFolder& data) {
  TreeContents contents;
  for (const auto& [path, bytes] : treeContents(data.root(), data.file("save")))
    if (path.rfind("save/P", 0) == 0) contents[path] = bytes;
  return contents;
}

// Every bank, sub-bank and preset a library lists, in order:
// "Bank { SubBank: Preset Preset SubBank: Preset } Bank { ... } ".
template <class Library>
std::string listedEntries(const Library& library) {
  std::string text;
  for (int32_t b = 0; b < library.realBankCount(); ++b) {
    text += library.getBankName(b) + " {";
    for (int32_t s = 0; s < library.getSubBankCount(b); ++s) {
      text += " " + library.getSubBankName(b, s) + ":";
      for (int32_t i = 0; i < library.getPresetCount(b, s); ++i) text += " " + library.getPresetName(b, s, i);
    }
    text += " } ";
  }
  return text;
}

// The name an entry's name file gives it: its first word (a factory mark
// and the closing NUL are no part of it).
inline std::string nameIn(const juce::File& nameFile) {
  const std::string bytes = readBytes(nameFile);
  return bytes.substr(0, bytes.find_first_of(std::string(" \t\r\n\0", 5)));
}

// Names that two entries of one level bear on disk (two banks, two sub-banks
// of a bank or two presets of a sub-bank), as "<parent folder>: <name>".
inline std::vector<std::string> namesSharedOnDisk(const TestDataFolder& data) {
  struct Level {
    const char* children;
    const char* nameFile;
  };
  const Level levels[] = {{"P*", "NomPreset"}, {"B*", "NomBanque"}, {"I*", "NomInstrument"}};
  std::vector<std::string> shared;
  std::vector<juce::File> parents = {data.file("save")};
  for (const Level& level : levels) {
    std::vector<juce::File> next;
    for (const juce::File& parent : parents) {
      std::set<std::string> seen;
      for (const juce::File& child : parent.findChildFiles(juce::File::findDirectories, false, level.children)) {
        next.push_back(child);
        const std::string name = nameIn(child.getChildFile(level.nameFile));
        if (!seen.insert(name).second)
          shared.push_back(parent.getRelativePathFrom(data.root()).toStdString() + ": " + name);
      }
    }
    parents = std::move(next);
  }
  return shared;
}

// The preset files ("Parametres") of every preset on disk, by content.
inline std::multiset<std::string> soundsOnDisk(const TestDataFolder& data) {
  std::multiset<std::string> sounds;
  for (const auto& [path, bytes] : bankFolders(data))
    if (path.size() > 11 && path.compare(path.size() - 11, 11, "/Parametres") == 0) sounds.insert(bytes);
  return sounds;
}

// Makes the files and empty folders of `contents` under `root`.
inline void makeTree(const juce::File& root, const TreeContents& contents) {
  for (const auto& [path, bytes] : contents) {
    if (!path.empty() && path.back() == '/') root.getChildFile(path).createDirectory();
    else writeBytes(root.getChildFile(path), bytes);
  }
}

}  // namespace lumo::testing
