/*
 * Finds on disk the bank, sub-bank and preset that a stored triple of names points to, keeping a
 * folder identity and the name on disk for each level it reaches. TreeReading reads a level's
 * names, matches one, identifies its folder and goes a level down, keeping every name list it
 * read; leftover folders of a change in progress, ambiguous matches and unknown identities mark
 * the result uncertain. lookUpNamedEntry reads once when the caller says the tree is at rest,
 * otherwise twice, and keeps only a result both readings agree on.
 */
#include "presets/EntryByNames.h"

#include <vector>

#include "presets/LibraryFolders.h"
#include "presets/LibraryTreeWalk.h"

namespace lumo::presets {
namespace {

enum class NameMatch { One, None, NotOne };

// The one sibling a name names, at `at`.
NameMatch matchName(const std::vector<std::string>& siblings, const std::string& name, bool mayBeCut, int32_t& at) {
  // With mayBeCut a longer sibling that starts with the name means the stored name may be cut from
  // it. Example: siblings {"Bass", "Bass Deep"} and name "Bass": NotOne with mayBeCut, One at 0
  // without it.
  int exact = 0;
  bool longer = false;
  for (std::size_t k = 0; k < siblings.size(); ++k) {
    const std::string& sibling = siblings[k];
    if (sibling == name) {
      ++exact;
      at = static_cast<int32_t>(k);
    } else if (mayBeCut && sibling.size() > name.size() && sibling.compare(0, name.size(), name) == 0) {
      longer = true;
    }
  }
  if (exact > 1 || longer) return NameMatch::NotOne;
  // `at` is written only on an exact match, so with None it keeps the caller's -1.
  return exact == 1 ? NameMatch::One : NameMatch::None;
}

bool sameLevel(const FolderIdentity& a, const FolderIdentity& b) {
  // Two unknown identities count as one level, so two readings that stopped above a level still
  // agree.
  return (!a.known() && !b.known()) || a == b;
}

// One reading of the levels the names lead to.
class TreeReading {
 public:
  TreeReading(const PresetFileSettings& settings, const NamesInState& names)
      : settings_(settings), names_(names), folders_(settings) {
    read();
  }

  EntryNamed found;

  bool agreesWith(const TreeReading& other) const {
    // The name lists read are compared too, so a change at any level visited between the readings
    // makes them disagree even when the entry found looks the same.
    return seen_ == other.seen_ && found.levelsFound == other.found.levelsFound &&
           found.uncertain == other.found.uncertain && sameLevel(found.identity.bank, other.found.identity.bank) &&
           sameLevel(found.identity.subBank, other.found.identity.subBank) &&
           sameLevel(found.identity.preset, other.found.identity.preset);
  }

 private:
  void read() {
    const std::vector<std::string> banks = level(bankNamesOnDisk(settings_, &leftovers_));
    // bankNamesOnDisk fills leftovers_, which atRest checks.
    if (!atRest()) return;
    // The gathered reading applies only when no real bank bears the gathering name; a real bank of
    // that name is matched like any other.
    if (names_.names[0] == kGatheringBankName && !bearsName(banks, kGatheringBankName)) return readGathered(banks);
    int32_t b = -1, s = -1, i = -1;
    if (!take(matchName(banks, names_.names[0], names_.mayBeCut[0], b))) return;
    const std::string bankPath = bankFolderPath(settings_, b);
    // identify also records the name and raises levelsFound, so levelsFound tells how deep the
    // reading got.
    if (!identify(found.identity.bank, bankPath, banks[static_cast<std::size_t>(b)])) return;
    const std::vector<std::string> subBanks = level(subBankNamesOnDisk(settings_, b, &leftovers_));
    if (!atRest() || !take(matchName(subBanks, names_.names[1], names_.mayBeCut[1], s))) return;
    if (!identify(found.identity.subBank, subBankFolderPath(settings_, bankPath, s),
                subBanks[static_cast<std::size_t>(s)]))
      return;
    const std::vector<std::string> presets = level(presetNamesOnDisk(settings_, b, s, &leftovers_));
    if (!atRest() || !take(matchName(presets, names_.names[2], names_.mayBeCut[2], i))) return;
    identify(found.identity.preset, presetFolderPath(settings_, bankPath, s, i), presets[static_cast<std::size_t>(i)]);
  }

  // "All" gathers the presets of every sub-bank of a name: the names single
  // out a preset only where one preset of all those bears its name.
  void readGathered(const std::vector<std::string>& banks) {
    int matches = 0;
    int32_t bank = -1, subBank = -1, preset = -1;
    for (int32_t b = 0; b < static_cast<int32_t>(banks.size()); ++b) {
      const std::vector<std::string> subBanks = level(subBankNamesOnDisk(settings_, b, &leftovers_));
      if (!atRest()) return;
      for (int32_t s = 0; s < static_cast<int32_t>(subBanks.size()); ++s) {
        int32_t ignored = -1;
        // Matching against a one-name list lets mayBeCut apply here too: a sub-bank whose name
        // extends the stored one gives NotOne.
        const NameMatch sub = matchName({subBanks[static_cast<std::size_t>(s)]}, names_.names[1],
                                        names_.mayBeCut[1], ignored);
        if (sub == NameMatch::None) continue;
        if (sub == NameMatch::NotOne) return uncertain();
        const std::vector<std::string> presets = level(presetNamesOnDisk(settings_, b, s, &leftovers_));
        if (!atRest()) return;
        int32_t at = -1;
        const NameMatch match = matchName(presets, names_.names[2], names_.mayBeCut[2], at);
        if (match == NameMatch::NotOne) return uncertain();
        // The comma expression records the position only for the first match; later ones just
        // count.
        if (match == NameMatch::One && ++matches == 1) bank = b, subBank = s, preset = at;
      }
    }
    // Two matching presets anywhere make the names ambiguous; none leaves the result empty but not
    // uncertain.
    if (matches > 1) return uncertain();
    if (matches == 0) return;
    const std::string bankPath = bankFolderPath(settings_, bank);
    // A One match means exact equality, so the stored sub-bank and preset names are also the names
    // on disk.
    const std::string names[3] = {banks[static_cast<std::size_t>(bank)], names_.names[1], names_.names[2]};
    if (identify(found.identity.bank, bankPath, names[0]) &&
        identify(found.identity.subBank, subBankFolderPath(settings_, bankPath, subBank), names[1]) &&
        identify(found.identity.preset, presetFolderPath(settings_, bankPath, subBank, preset), names[2]))
      return;
    // The bank and sub-bank "All" shows are none of the preset's own levels.
    found = EntryNamed{};
    uncertain();
  }

  static bool bearsName(const std::vector<std::string>& siblings, const std::string& name) {
    for (const std::string& sibling : siblings)
      if (sibling == name) return true;
    return false;
  }

  std::vector<std::string> level(std::vector<std::string> names) {
    // Every list is kept in the order read; agreesWith compares these sequences.
    seen_.push_back(names);
    return names;
  }
  // Folders left in passing by a change make a level unknown.
  bool atRest() {
    if (leftovers_.empty()) return true;
    uncertain();
    return false;
  }
  bool take(NameMatch match) {
    if (match == NameMatch::NotOne) uncertain();
    return match == NameMatch::One;
  }
  bool identify(FolderIdentity& identity, const std::string& path, const std::string& name) {
    // folders_ is built once per reading, in the constructor.
    identity = folders_.of(path);
    if (!identity.known()) {
      uncertain();
      return false;
    }
    found.names[found.levelsFound++] = name;
    return true;
  }
  void uncertain() { found.uncertain = true; }

  const PresetFileSettings& settings_;
  const NamesInState& names_;
  const FolderIdentities folders_;
  std::vector<std::string> leftovers_;
  std::vector<std::vector<std::string>> seen_;
};

}  // namespace

EntryNamed lookUpNamedEntry(const PresetFileSettings& settings, const NamesInState& names, TreeAtRest atRest) {
  const TreeReading first(settings, names);
  // The caller vouches that no change is under way, so one reading is taken as the state.
  if (atRest == TreeAtRest::Yes) return first.found;
  // Another process may be in the middle of a change: what two readings
  // agree on was the tree's state between them.
  const TreeReading second(settings, names);
  if (first.agreesWith(second)) return first.found;
  // When the readings disagree the answer reaches no level and is marked uncertain.
  EntryNamed unknown;
  unknown.uncertain = true;
  return unknown;
}

}  // namespace lumo::presets
