#pragma once
// Builds small library folder trees (save\P<b>\B<s>\I<i> with their name
// files) in a test data folder and reads them back.

#include <map>
#include <string>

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

// Makes the files and empty folders of `contents` under `root`.
inline void makeTree(const juce::File& root, const TreeContents& contents) {
  for (const auto& [path, bytes] : contents) {
    if (!path.empty() && path.back() == '/') root.getChildFile(path).createDirectory();
    else writeBytes(root.getChildFile(path), bytes);
  }
}

}  // namespace lumo::testing
