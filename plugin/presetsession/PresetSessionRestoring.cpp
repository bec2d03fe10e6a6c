// A state chunk's names: the bank, sub-bank and preset its sound came from.
// The entry they name is looked up in the tree as it is when the chunk is
// set, and is the session's from then on by what it is, as a preset it had
// loaded: later renames move it, another entry taking its names never
// stands in for it. Where the names named nothing then, or did not single
// out one entry (a name the chunk kept only the beginning of, a name two
// siblings bear, a preset of "All" that several banks hold, a tree another
// process was changing), those levels stay unknown and are acted on as an
// entry another program removed: a save makes a new one, a delete or an
// export does nothing, and the user is told.
//
// setChunk never waits: the look at the tree takes no lock that another
// process holds. Where this process's library is busy (a save of its own
// waiting for another process), the chunk's names and the entry found are
// left to the worker, which hands them over once the library is free.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/SessionHelpers.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"

namespace lumo::plugin {

using lumo::presets::NamesInState;
using lumo::presets::TreeAtRest;
using namespace lumo::plugin::session;

void PresetSession::takeNamesFromChunk(const NamesInState& names, uint64_t replacements) {
  const lumo::presets::LibraryLock::Attempt libraryFree;
  if (libraryFree) {
    // A later load or chunk has replaced the sound already: the names are theirs.
    if (soundReplacements() != replacements) return;
    BankLibrary* lib = library();
    if (lib == nullptr) return takeStateNames(names, SessionEntry{}, replacements);
    // With the library's lock file free, the tree is read as every process
    // left it (what a killed one left is put back first); else as it
    // stands, another process perhaps in the middle of a change.
    const BankLibrary::ChangeScope atRest(*lib, nullptr, std::chrono::milliseconds(0));
    takeStateNames(names, entryNamedBy(names, atRest.held() ? TreeAtRest::Yes : TreeAtRest::No), replacements);
    return;
  }
  // The tree is looked at now, without the library: what the names name
  // when the chunk is set is what counts.
  const SessionEntry entry = entryNamedBy(names, TreeAtRest::No);
  {
    const std::lock_guard<std::mutex> guard(stateNamesLeftMutex_);
    stateNamesLeft_ = StateNamesLeft{true, replacements, names, entry};
  }
  worker_.requestNamesFromRecord();
}

void PresetSession::takeStateNamesLeftToTheWorker() {
  const lumo::presets::LibraryLock libraryLock;
  takeStateNamesLeft();
}

void PresetSession::takeStateNamesLeft(uint64_t upTo) {
  // A chunk set after a save was asked for waits for the save to end.
  if (askedSound_ != nullptr) upTo = std::min(upTo, askedSound_->replacements);
  StateNamesLeft left;
  {
    const std::lock_guard<std::mutex> guard(stateNamesLeftMutex_);
    if (!stateNamesLeft_.waiting || stateNamesLeft_.replacements > upTo) return;
    left = stateNamesLeft_;
    stateNamesLeft_.waiting = false;
  }
  if (soundReplacements() == left.replacements) takeStateNames(left.names, left.entry, left.replacements);
}

PresetSession::SessionEntry PresetSession::entryNamedBy(const NamesInState& names, TreeAtRest atRest) const {
  SessionEntry entry;
  if (fileSettings_ == nullptr) return entry;
  const lumo::presets::EntryNamed named = lumo::presets::lookUpNamedEntry(*fileSettings_, names, atRest);
  entry.identity = named.identity;
  for (int level = 0; level < 3; ++level)
    entry.names[level] = level < named.levelsFound ? named.names[level] : names.names[level];
  entry.beyondKnown = named.levelsFound == 3 ? SessionEntry::Beyond::NotFromNames
                      : named.uncertain      ? SessionEntry::Beyond::Uncertain
                                             : SessionEntry::Beyond::NamedNothing;
  return entry;
}

void PresetSession::takeStateNames(const NamesInState& names, const SessionEntry& entry, uint64_t replacements) {
  const lumo::presets::LibraryLock libraryLock;
  {
    // Names an earlier chunk left to the worker are these chunk's to replace;
    // a later one's (set meanwhile) stay for the worker.
    const std::lock_guard<std::mutex> guard(stateNamesLeftMutex_);
    if (stateNamesLeft_.replacements <= replacements) stateNamesLeft_.waiting = false;
  }
  copyName(currentBankName_, names.names[0]);
  copyName(currentSubBankName_, names.names[1]);
  copyName(currentPresetName_, names.names[2]);
  copyName(savedBankName_, names.names[0]);
  copyName(savedSubBankName_, names.names[1]);
  copyName(savedPresetName_, names.names[2]);
  entry_ = entry;
}

}  // namespace lumo::plugin
