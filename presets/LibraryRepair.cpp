#include "presets/LibraryRepair.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include <juce_core/juce_core.h>

#include "presets/CCPFileIO.h"
#include "presets/LeftoverFolders.h"
#include "presets/LibraryFolders.h"
#include "presets/LibraryPath.h"
#include "presets/PresetFileSettings.h"

namespace lumo::presets {
namespace {

// Library level files kept besides what the user made.
constexpr const char* kControlFile = "controlMidi";
constexpr const char* kLibraryFiles[] = {kControlFile, "presetCache.dat", "mapBackground.png"};
// Folders deeper than this are not searched for preset data (a link cycle
// cannot make the search endless); such a folder counts as holding data.
constexpr int kMaxSearchDepth = 16;

enum class Level { Library, Bank, SubBank, Preset };

struct LevelRules {
  char childLetter;
  const char* nameFile;     // null at the library level
  const char* defaultName;  // what a missing name file receives
};

LevelRules rulesOf(Level level) {
  switch (level) {
    case Level::Library: return {'P', nullptr, nullptr};
    case Level::Bank: return {'B', names::kBankNameFile, names::kDefaultBankName};
    case Level::SubBank: return {'I', names::kSubBankNameFile, names::kDefaultSubBankName};
    case Level::Preset: break;
  }
  return {'\0', names::kPresetNameFile, names::kDefaultPresetName};
}

Level below(Level level) { return static_cast<Level>(static_cast<int>(level) + 1); }

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[k])) != prefix[k]) return false;
  return true;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct Child {
  std::string name;
  int32_t number;
};

class Repairer {
 public:
  Repairer(const PresetFileSettings& settings, RepairReach reach)
      : settings_(settings), file_(CCPFileIO::create(&settings)), whole_(reach == RepairReach::WholeTree) {}

  LibraryRepairReport run() {
    const std::string save = settings_.saveFolder();
    if (whole_ && !contains(listChildNames(settings_, "", ChildKind::Folders), save)) {
      static_cast<void>(file_->createFolder("", save.c_str()));  // its absence shows in the listings below
      report_.treeChanged = true;
    }
    repairFolder(save, Level::Library);
    return report_;
  }

 private:
  std::string path(const std::string& folder, const std::string& child) const {
    return childPath(settings_, folder, child);
  }

  bool holdsUserData(const std::string& folder, int depth = 0) const {
    if (depth > kMaxSearchDepth) return true;
    for (const std::string& name : listChildNames(settings_, folder, ChildKind::Files))
      if (isUserDataFile(name)) return true;
    for (const std::string& name : listChildNames(settings_, folder, ChildKind::Folders))
      if (holdsUserData(path(folder, name), depth + 1)) return true;
    return false;
  }

  // A folder without data goes, and so does one that a process was still
  // building or removing when it ended (no other process runs now); one with
  // data stays where it is, reported.
  void removeStrayFolder(const std::string& folder, const std::string& name) {
    if (!isUnfinishedWorkName(name) && holdsUserData(folder)) {
      report_.keptAside.push_back(folder);
      return;
    }
    // Another process's folder that is no remnant is none of this repair's business.
    if (!whole_ && !isUnfinishedWorkName(name) && !isParkingName(name)) return;
    if (deleteFolder(settings_, folder) != 0) return;  // one left behind is harmless
    if (isUnfinishedWorkName(name))
      writeRepairLog("removed " + shownLibraryPath(folder) + ", left by a change that never finished");
  }

  // Deletes the files that are neither the level's own nor the user's;
  // answers the files that remain.
  std::vector<std::string> removeStrayFiles(const std::string& folder, Level level) {
    std::vector<std::string> remaining;
    for (const std::string& name : listChildNames(settings_, folder, ChildKind::Files)) {
      const bool libraryFile =
          level == Level::Library && std::any_of(std::begin(kLibraryFiles), std::end(kLibraryFiles),
                                                 [&](const char* kept) { return name == kept; });
      if (libraryFile || isUserDataFile(name) || deleteFile(settings_, path(folder, name)) != 0)
        remaining.push_back(name);  // a stray file that cannot be deleted is harmless
    }
    return remaining;
  }

  // Writes the level's name file with its default name when it is missing.
  void nameWhenNameless(const std::string& folder, const LevelRules& rules, std::vector<std::string>& files) {
    if (contains(files, rules.nameFile)) return;
    if (writeNameFile(settings_, path(folder, rules.nameFile), rules.defaultName, NameFileForm::Plain) != 0) return;
    files.push_back(rules.nameFile);
    report_.treeChanged = true;
  }

  bool writeEmptyFileBytes(const std::string& filePath) {
    if (file_->openInDataFolder(filePath.c_str(), "wb") != fileio::kOk) return false;
    return file_->close() == fileio::kOk;
  }

  void repairFolder(const std::string& folder, Level level) {
    if (level == Level::Preset) {
      if (whole_) repairPresetFolder(folder);
      return;
    }
    const LevelRules rules = rulesOf(level);
    std::vector<std::string> folders = listChildNames(settings_, folder, ChildKind::Folders);
    const std::string first = std::string(1, rules.childLetter) + "0";
    if (whole_) {
      std::vector<std::string> files = removeStrayFiles(folder, level);
      if (level != Level::Library) nameWhenNameless(folder, rules, files);
      else if (files.empty()) writeEmptyFileBytes(path(folder, kControlFile));
    }
    // A library without a single folder gets its default bank; the hidden
    // folder of unfinished work (its last bank half removed) counts for none.
    if (level == Level::Library && std::all_of(folders.begin(), folders.end(), isUnfinishedWorkName) &&
        makeDefaultEntry(folder, level) == 0)
      folders.push_back(first);
    std::vector<std::string> children = renumberChildren(folder, folders, rules.childLetter);
    // A bank or sub-bank whose every entry went (the last one half removed
    // by a deletion that never finished, the last two deleted by two
    // processes at once, or folders without data) would be listed with
    // nothing to load: it gets its first entry, in this very repair and
    // beside other processes as well, which it takes nothing from.
    if (level != Level::Library && children.empty() && makeDefaultEntry(folder, level) == 0) children.push_back(first);
    for (const std::string& child : children) repairFolder(path(folder, child), below(level));
  }

  // Makes the first entry of `folder` (of `level`) whole, under its default
  // names down to a preset with an empty "Parametres", or not at all: one
  // killed half-way leaves only a hidden folder no list shows, which the
  // next repair removes. Answers 0 once it is in place.
  int32_t makeDefaultEntry(const std::string& folder, Level level) {
    const std::string first = std::string(1, rulesOf(level).childLetter) + "0";
    const int32_t made = createFilledFolder(settings_, folder, first, [&](const std::string& entry) {
      return fillDefaultEntry(entry, below(level));
    });
    if (made == 0) report_.treeChanged = true;
    return made;
  }

  int32_t fillDefaultEntry(const std::string& folder, Level level) {
    const LevelRules rules = rulesOf(level);
    const int32_t named = writeNameFile(settings_, path(folder, rules.nameFile), rules.defaultName, NameFileForm::Plain);
    if (named != 0) return named;
    if (level == Level::Preset) return writeEmptyFileBytes(path(folder, names::kParameterFile)) ? 0 : fileio::kFailed;
    const std::string first = std::string(1, rules.childLetter) + "0";
    const int32_t created = createFolder(settings_, folder, first);
    return created != 0 ? created : fillDefaultEntry(path(folder, first), below(level));
  }

  void repairPresetFolder(const std::string& folder) {
    for (const std::string& name : listChildNames(settings_, folder, ChildKind::Folders))
      removeStrayFolder(path(folder, name), name);
    std::vector<std::string> files = removeStrayFiles(folder, Level::Preset);
    nameWhenNameless(folder, rulesOf(Level::Preset), files);
    if (files.size() < 2 && !contains(files, names::kParameterFile))
      writeEmptyFileBytes(path(folder, names::kParameterFile));
  }

  // Valid children in number order, then the parked folders that hold data;
  // every other folder is removed or kept aside. Beside other
  // processes, negative numbers (which no change makes) go after the others,
  // so the entries their lists show keep their places.
  std::vector<Child> orderedChildren(const std::string& folder, const std::vector<std::string>& folders,
                                     char letter) {
    std::vector<Child> valid, parked;
    for (const std::string& name : folders) {
      if (const auto number = childFolderNumber(name, letter)) valid.push_back({name, *number});
      else if (isParkingName(name) && holdsUserData(path(folder, name))) parked.push_back({name, 0});
      else removeStrayFolder(path(folder, name), name);
    }
    const bool negativeLast = !whole_;
    std::stable_sort(valid.begin(), valid.end(), [negativeLast](const Child& a, const Child& b) {
      if (negativeLast && (a.number < 0) != (b.number < 0)) return b.number < 0;
      return a.number < b.number;
    });
    // A renumbering parks each folder under the number of its new place:
    // bare numbers go back in that order, before the repair's passing names.
    std::sort(parked.begin(), parked.end(), [](const Child& a, const Child& b) {
      const bool aBare = a.name[0] != '.', bBare = b.name[0] != '.';
      if (aBare != bBare) return aBare;
      if (aBare && a.name.size() != b.name.size()) return a.name.size() < b.name.size();
      return a.name < b.name;
    });
    valid.insert(valid.end(), parked.begin(), parked.end());
    return valid;
  }

  // Gives child p the name <letter><p>, in two passes through names no
  // library folder bears, so no rename targets a folder still in use. A
  // failed first pass puts back what moved; a failed second pass leaves
  // that folder under its passing name, where the next repair finds it.
  // Answers the children now named <letter>0, <letter>1, ... without a gap.
  std::vector<std::string> renumberChildren(const std::string& folder, const std::vector<std::string>& folders,
                                            char letter) {
    const std::vector<Child> children = orderedChildren(folder, folders, letter);
    std::vector<std::string> names;
    for (const Child& child : children) names.push_back(child.name);
    std::vector<std::string> taken = names;
    std::vector<std::pair<std::size_t, std::string>> moved;  // position, passing name
    bool rolledBack = false;
    for (std::size_t p = 0; p < children.size() && !rolledBack; ++p) {
      if (names[p] == letter + std::to_string(p)) continue;
      std::string passing = kRenumberingPrefix + std::to_string(p);
      while (contains(taken, passing)) passing += "x";
      if (file_->rename(folder.c_str(), names[p].c_str(), passing.c_str()) != fileio::kOk) {
        for (const auto& [q, name] : moved)
          static_cast<void>(file_->rename(folder.c_str(), name.c_str(), names[q].c_str()));
        rolledBack = true;
        break;
      }
      taken.push_back(passing);
      moved.emplace_back(p, passing);
    }
    if (!rolledBack) {
      for (const auto& [p, passing] : moved) {
        const std::string target = letter + std::to_string(p);
        if (file_->rename(folder.c_str(), passing.c_str(), target.c_str()) == fileio::kOk) {
          writeRepairLog(shownLibraryPath(path(folder, names[p])) + " is now " +
                         shownLibraryPath(path(folder, target)));
          names[p] = target;
          report_.treeChanged = true;
        } else if (file_->rename(folder.c_str(), passing.c_str(), names[p].c_str()) != fileio::kOk) {
          names[p] = passing;
          report_.keptAside.push_back(path(folder, passing));
        }
      }
    }
    const std::set<std::string> placed(names.begin(), names.end());
    std::vector<std::string> dense;
    while (placed.count(letter + std::to_string(dense.size())) > 0) dense.push_back(letter + std::to_string(dense.size()));
    return dense;
  }

  const PresetFileSettings& settings_;
  std::unique_ptr<CCPFileIO> file_;
  const bool whole_;
  LibraryRepairReport report_;
};

}  // namespace

void writeRepairLog(const std::string& text) { juce::Logger::writeToLog("Library repair: " + text); }

bool isUserDataFile(const std::string& name) {
  return name == names::kParameterFile || name == names::kPresetNameFile || name == names::kSubBankNameFile ||
         name == names::kBankNameFile || startsWithIgnoringCase(name, "patch");
}

LibraryRepairReport repairLibraryTree(const PresetFileSettings& settings, RepairReach reach) {
  return Repairer(settings, reach).run();
}

}  // namespace lumo::presets
