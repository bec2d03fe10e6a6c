#pragma once
// The entry of the library that a sound's state names. A state (the
// plug-in's chunk) keeps the names of the bank, sub-bank and preset its
// sound came from, not the entry itself; they are looked up in the tree on
// disk once, when the state is set, and the entry found is known from then
// on by what it is (EntryIdentity.h), whatever names other programs give it
// or other entries later. Names single out an entry only where exactly one
// bears them at each level: a name of which the state may keep only the
// beginning, a name two siblings bear, a sub-bank and preset of the "All"
// bank that several banks hold, or a tree that another process is changing
// (folders it left in passing) do not.

#include <cstdint>
#include <string>

#include "presets/EntryIdentity.h"

namespace lumo::presets {

class PresetFileSettings;

// The name a state gives the bank it gathers every preset in.
inline constexpr const char* kGatheringBankName = "All";

// Bank, sub-bank and preset names as a state keeps them.
struct NamesInState {
  std::string names[3];
  // The state may keep only the beginning of this name: it stands for any
  // entry whose name begins so.
  bool mayBeCut[3] = {false, false, false};

  bool empty() const { return names[0].empty() && names[1].empty() && names[2].empty(); }
};

struct EntryNamed {
  // The levels found, from the bank down (the others stay unknown), with
  // the names they bear (a preset's real bank, where the state stood in
  // "All").
  EntryIdentity identity;
  std::string names[3];
  int levelsFound = 0;
  // The level below those found: named nothing (false), or could not be
  // told for certain (true).
  bool uncertain = false;
};

// Whether other processes may change the tree while it is read: not while
// this process holds the library's lock file; otherwise it is read twice,
// and what the two readings do not agree on, or what a change left in
// passing at the levels read, is not known for certain.
enum class TreeAtRest { Yes, No };

// Reads the levels the names lead to (the banks, the sub-banks of the bank
// they name, the presets of that sub-bank; for "All" every bank's sub-banks
// of that name): a few small reads, no lock taken, no wait.
EntryNamed lookUpNamedEntry(const PresetFileSettings& settings, const NamesInState& names, TreeAtRest atRest);

}  // namespace lumo::presets
