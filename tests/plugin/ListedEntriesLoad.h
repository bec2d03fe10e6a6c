#pragma once
// What a host's lists must hold once other hosts were killed in the middle
// of their changes: every preset they show loads, no bank or sub-bank is
// shown with nothing in it to load, and they show what the folders on disk
// hold, neither more nor less. The host is a peer program
// (PluginLibraryPeer.cpp, LUMO_PLUGIN_PEER) on the data folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

namespace lumo::testing {

// The lists a walk of the disk gives ("Bank { Sub: Preset } ...", as the
// peer's "entries" writes them): the folders P0, P1, ... up to the first
// gap, each named by the first word of its name file; and what of them
// cannot load: " <bank>/<sub-bank>/<preset>" for a preset folder without its
// "Parametres", " <bank>/<sub-bank>/-" for a sub-bank without a preset
// folder, " <bank>/-" for a bank without a sub-bank folder, " -" for a
// library without a bank folder.
struct ListsOnDisk {
  std::string listed;
  std::string unloadable;
};

inline ListsOnDisk listsOnDisk(const TestDataFolder& data) {
  ListsOnDisk lists;
  auto numbered = [](const juce::File& parent, const char* letter, int k) {
    return parent.getChildFile(juce::String(letter) + juce::String(k));
  };
  const juce::File save = data.file("save");
  if (!numbered(save, "P", 0).isDirectory()) lists.unloadable = " -";
  for (int b = 0; numbered(save, "P", b).isDirectory(); ++b) {
    const juce::File bank = numbered(save, "P", b);
    const std::string bankName = nameIn(bank.getChildFile("NomPreset"));
    lists.listed += bankName + " {";
    int s = 0;
    for (; numbered(bank, "B", s).isDirectory(); ++s) {
      const juce::File subBank = numbered(bank, "B", s);
      const std::string subBankName = nameIn(subBank.getChildFile("NomBanque"));
      lists.listed += " " + subBankName + ":";
      int i = 0;
      for (; numbered(subBank, "I", i).isDirectory(); ++i) {
        const juce::File preset = numbered(subBank, "I", i);
        const std::string presetName = nameIn(preset.getChildFile("NomInstrument"));
        lists.listed += " " + presetName;
        if (!preset.getChildFile("Parametres").existsAsFile())
          lists.unloadable += " " + bankName + "/" + subBankName + "/" + presetName;
      }
      if (i == 0) lists.unloadable += " " + bankName + "/" + subBankName + "/-";
    }
    if (s == 0) lists.unloadable += " " + bankName + "/-";
    lists.listed += " } ";
  }
  return lists;
}

// The count of a "load-all" answer ("<failed> of <tried> | ..."), or -1 for
// any other answer (the host is gone).
inline int failedLoads(const std::string& answer) {
  if (answer.find(" of ") == std::string::npos) return -1;
  return std::atoi(answer.c_str());
}

// Has `host` load every preset its lists show and expects each to load and
// its lists to be those of the disk; answers how many failed (or showed
// nothing to load).
inline int expectEveryListedEntryLoads(PeerProcess& host, const TestDataFolder& data) {
  const std::string loads = host.ask("load-all");
  EXPECT_EQ(failedLoads(loads), 0) << loads;
  const ListsOnDisk disk = listsOnDisk(data);
  EXPECT_EQ(host.ask("entries"), disk.listed);
  EXPECT_EQ(disk.unloadable, "");
  return failedLoads(loads) > 0 ? failedLoads(loads) : 0;
}

// The host that ran throughout, once it has taken up the others' changes,
// and a host started now: each loads every preset its lists show, as
// expectEveryListedEntryLoads; `failed` (when given) counts what did not.
// The new host ends; the running one goes on.
inline void expectTheRunningAndANewHostLoadEveryEntry(PeerProcess& running, const TestDataFolder& data,
                                                      int* failed = nullptr) {
  int unloadable = 0;
  ASSERT_EQ(running.ask("sync"), "synced");
  unloadable += expectEveryListedEntryLoads(running, data);
  PeerProcess next(LUMO_PLUGIN_PEER);
  ASSERT_EQ(next.readLine(), "ready");
  unloadable += expectEveryListedEntryLoads(next, data);
  next.send("quit");
  EXPECT_EQ(next.finish(), 0);
  if (failed != nullptr) *failed += unloadable;
}

}  // namespace lumo::testing
