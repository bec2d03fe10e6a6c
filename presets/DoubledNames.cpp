/*
 * Renames every entry that repeats the name of an earlier sibling, level by level: the banks, then
 * each bank's sub-banks, then each sub-bank's presets. SiblingNames packs one level as callbacks
 * so that a single visit routine serves all three; Deduplicator keeps the settings, the set of
 * unreadable name files and the list of name files it wrote. For each rename the name file is
 * written first, then the log line, and only then the entry in the lists changes, so a failed
 * write leaves the lists as they were.
 */
#include "presets/DoubledNames.h"

#include <algorithm>
#include <functional>
#include <set>

#include "presets/LibraryFolders.h"
#include "presets/LibraryPath.h"
#include "presets/LibraryRepair.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"
#include "presets/UniqueName.h"

namespace lumo::presets {
namespace {

// One level of the lists: how many entries, each one's name and folder, and
// how a new name is given to one (its name file written, then its entry).
struct SiblingNames {
  const char* kind;
  const char* nameFile;
  int32_t count;
  std::function<std::string(int32_t)> nameAt;
  std::function<std::string(int32_t)> folderAt;
  std::function<std::string(int32_t, const std::string&)> fileText;  // what its name file holds for a name
  std::function<void(int32_t, const std::string&)> rename;
};

class Deduplicator {
 public:
  Deduplicator(const PresetFileSettings& settings, const std::vector<std::string>& unreadable)
      : settings_(settings), unreadable_(unreadable.begin(), unreadable.end()) {}

  void run(BankList& banks) {
    // Banks go first, so a sub-bank is checked against the bank names as already repaired, and its
    // folder comes from the bank's position, which equals its folder number.
    visit(SiblingNames{"bank", names::kBankNameFile, static_cast<int32_t>(banks.size()),
                       [&](int32_t b) { return banks[static_cast<std::size_t>(b)]->name(); },
                       [&](int32_t b) { return bankFolderPath(settings_, b); },
                       [&](int32_t b, const std::string& name) {
                         // A factory bank keeps its mark behind the name.
                         return banks[static_cast<std::size_t>(b)]->isUser ? name : name + " " + names::kFactoryMark;
                       },
                       [&](int32_t b, const std::string& name) { banks[static_cast<std::size_t>(b)]->setName(name); }});
    for (std::size_t b = 0; b < banks.size(); ++b) {
      PresetBank& bank = *banks[b];
      const std::string bankPath = bankFolderPath(settings_, static_cast<int32_t>(b));
      visit(SiblingNames{
          "sub-bank", names::kSubBankNameFile, bank.subBankCount(),
          [&](int32_t s) { return bank.subBankAt(s)->name(); },
          [&](int32_t s) { return subBankFolderPath(settings_, bankPath, s); },
          [](int32_t, const std::string& name) { return name; },
          [&](int32_t s, const std::string& name) { static_cast<void>(bank.subBankAt(s)->setName(name)); }});
      for (int32_t s = 0; s < bank.subBankCount(); ++s) {
        PresetSubBank& subBank = *bank.subBankAt(s);
        visit(SiblingNames{"preset", names::kPresetNameFile, subBank.presetCount(),
                           [&](int32_t i) { return std::string(subBank.presetAt(i)->name()); },
                           [&, s](int32_t i) { return presetFolderPath(settings_, bankPath, s, i); },
                           [](int32_t, const std::string& name) { return name; },
                           [&](int32_t i, const std::string& name) {
                             static_cast<void>(subBank.presetAt(i)->setName(name.c_str()));
                           }});
      }
    }
  }

  std::vector<std::string> written;

 private:
  // Gives every later bearer of a name the first name no entry of the level bears.
  void visit(const SiblingNames& level) {
    // An unreadable entry holds an empty placeholder so positions line up; its default name is
    // then absent from `present`, so it keeps that name without keeping any other entry from
    // bearing it.
    std::vector<std::string> present;  // the level's names as they stand, the unreadable ones left out
    std::vector<bool> readable;
    for (int32_t k = 0; k < level.count; ++k) {
      // The key is the name file's library path, built the same way as the path written below, so
      // the two always agree.
      readable.push_back(unreadable_.count(childPath(settings_, level.folderAt(k), level.nameFile)) == 0);
      present.push_back(readable.back() ? level.nameAt(k) : std::string());
    }
    std::set<std::string> seen;
    for (int32_t k = 0; k < level.count; ++k) {
      const std::size_t at = static_cast<std::size_t>(k);
      // A failed insert means an earlier readable sibling already bears the name; that first
      // bearer keeps it. Example: presets "Pad", "Lead", "Pad": only the one at position 2 is
      // renamed.
      if (!readable[at] || seen.insert(present[at]).second) continue;
      const std::string doubled = present[at];
      // `present` holds every sibling's name, later ones and names already given included, so the
      // new name clashes with none of them.
      const std::string unique = uniqueName(doubled, [&](const std::string& name) {
        return std::find(present.begin(), present.end(), name) != present.end();
      });
      const std::string folder = level.folderAt(k);
      const std::string nameFile = childPath(settings_, folder, level.nameFile);
      const std::string entry = std::string("the ") + level.kind + " in " + shownLibraryPath(folder);
      // On a failed write nothing else changes: the entry keeps the doubled name, nothing is added
      // to `written`, and the log says so.
      if (writeNameFile(settings_, nameFile, level.fileText(k, unique), NameFileForm::TerminatedByNul) != 0) {
        writeRepairLog(entry + " bears the name \"" + doubled +
                       "\" of another one before it, and its name file cannot be written");
        continue;
      }
      writeRepairLog(entry + " bore the name \"" + doubled + "\" of another one before it; it is now named \"" +
                     unique + "\"");
      level.rename(k, unique);
      // Updating `present` keeps later uniqueName calls from handing out this name again; adding
      // it to `seen` makes a later sibling that already bears it count as doubled.
      present[at] = unique;
      seen.insert(unique);
      written.push_back(nameFile);
    }
  }

  const PresetFileSettings& settings_;
  const std::set<std::string> unreadable_;
};

}  // namespace

std::vector<std::string> giveDoubledNamesUniqueNames(const PresetFileSettings& settings, BankList& banks,
                                                     const std::vector<std::string>& unreadable) {
  Deduplicator deduplicator(settings, unreadable);
  deduplicator.run(banks);
  // Paths come in visiting order: banks, then per bank its sub-banks followed by their presets.
  return deduplicator.written;
}

}  // namespace lumo::presets
