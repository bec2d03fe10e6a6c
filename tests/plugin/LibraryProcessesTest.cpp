// Hosts in separate processes on one data folder, as users run them: two
// processes saving, renaming and deleting presets and changing control maps
// at once, and processes killed outright in the middle of each kind of
// save. Afterwards every operation that answered success is on disk
// complete, nothing else went away or appeared, no half-made entry is
// listed, and control-map ids are unique. Each process is the plug-in
// driven by the peer program (PluginLibraryPeer.cpp), which logs what it
// tries and what answered success.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

namespace {

using lumo::testing::LibraryTree;
using lumo::testing::PeerProcess;
using lumo::testing::TestDataFolder;

constexpr const char* kSeedVolume = "5.000000e-01";
const std::string kSeedSound = std::string("VOLUME ") + kSeedVolume + "\n";

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

std::string withoutNul(std::string text) { return text.substr(0, text.find('\0')); }

// What one process's lines say: the final state of every entry and map it
// answered success for, and what it was trying when it was killed.
struct ProcessOutcome {
  std::map<std::string, std::optional<std::string>> presets;  // "Sub/Preset" -> volume, or gone
  std::map<std::string, std::optional<int>> maps;             // name -> id, or gone
  std::vector<std::vector<std::string>> unfinished;           // the tries of an operation cut short
  int succeeded = 0;
  int failed = 0;

  explicit ProcessOutcome(const std::vector<std::string>& lines) {
    bool lastWasTry = false;
    for (const std::string& line : lines) {
      const std::vector<std::string> w = words(line);
      if (w.empty()) continue;
      if (w[0] == "try") {
        if (!lastWasTry) unfinished.clear();
        unfinished.push_back(w);
        lastWasTry = true;
        continue;
      }
      lastWasTry = false;
      if (w[0] == "failed") ++failed;
      if (w[0] == "failed" || w[0] == "done") unfinished.clear();
      if (w[0] != "ok" || w.size() < 3) continue;
      // An answer ends the tries it answers.
      auto answered = [&](const std::vector<std::string>& t) {
        return (t[1] == w[1] && t[2] == w[2]) || (w[1] == "preset" && t[1] == "new");
      };
      unfinished.erase(std::remove_if(unfinished.begin(), unfinished.end(), answered), unfinished.end());
      if (w[1] == "preset" && w.size() == 4) presets[w[2]] = w[3], ++succeeded;
      if (w[1] == "gone") presets[w[2]] = std::nullopt, ++succeeded;
      if (w[1] == "map" && w.size() == 4) maps[w[2]] = std::stoi(w[3]), ++succeeded;
      if (w[1] == "unmap") maps[w[2]] = std::nullopt;
    }
  }
};

// A preset folder of bank "Lib" as the disk holds it.
struct PresetOnDisk {
  std::string entry;  // "Sub/Preset"
  std::string folder;
  std::string parameters;
};

std::string volumeIn(const std::string& parameters) {
  const std::size_t at = parameters.find("VOLUME ");
  if (at == std::string::npos) return {};
  return parameters.substr(at + 7, parameters.find_first_of("\r\n", at) - at - 7);
}

std::size_t lineCount(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

class LibraryProcessesTest : public ::testing::Test {
 protected:
  // Bank "Lib": "Keep" and "Shared" hold presets nobody changes, the work
  // sub-banks presets that the processes save over, rename and delete.
  void buildLibrary(const std::vector<std::string>& workSubBanks) {
    std::vector<std::string> subBanks = {"Keep", "Shared"};
    subBanks.insert(subBanks.end(), workSubBanks.begin(), workSubBanks.end());
    std::sort(subBanks.begin(), subBanks.end());
    tree.addBank(0, "Lib");
    for (int s = 0; s < int(subBanks.size()); ++s) {
      tree.addSubBank(0, s, subBanks[std::size_t(s)]);
      const bool work = subBanks[std::size_t(s)] != "Keep" && subBanks[std::size_t(s)] != "Shared";
      const int presets = subBanks[std::size_t(s)] == "Shared" ? 1 : 4;
      for (int i = 0; i < presets; ++i) {
        const std::string name = subBanks[std::size_t(s)].substr(0, 1) + std::to_string(i);
        tree.addPreset(0, s, i, name, work ? kSeedSound : "VOLUME 0.25\nTUNE 0." + std::to_string(i) + "\n");
        if (!work) untouched[subBanks[std::size_t(s)] + "/" + name] = tree.parameters(0, s, i);
      }
    }
    for (const std::string& sub : workSubBanks)
      for (int i = 0; i < 4; ++i) seeded[sub + "/" + sub.substr(0, 1) + std::to_string(i)] = kSeedVolume;
  }

  // Every preset folder of bank "Lib" on disk.
  std::vector<PresetOnDisk> presetsOnDisk() const {
    std::vector<PresetOnDisk> found;
    const juce::File bank = tree.bank(0);
    for (const juce::File& sub : bank.findChildFiles(juce::File::findDirectories, false, "B*"))
      for (const juce::File& preset : sub.findChildFiles(juce::File::findDirectories, false, "I*"))
        found.push_back({withoutNul(lumo::testing::readBytes(sub.getChildFile("NomBanque"))) + "/" +
                             withoutNul(lumo::testing::readBytes(preset.getChildFile("NomInstrument"))),
                         preset.getRelativePathFrom(data.root()).toStdString(),
                         lumo::testing::readBytes(preset.getChildFile("Parametres"))});
    return found;
  }

  // The entries a process started now lists in bank "Lib", as "Sub/Preset".
  static std::multiset<std::string> listedBy(PeerProcess& peer) {
    std::multiset<std::string> listed;
    std::string bank, sub;
    for (const std::string& w : words(peer.ask("entries"))) {
      if (w == "{" || w == "}") continue;
      if (bank.empty()) bank = w;
      else if (w.back() == ':') sub = w.substr(0, w.size() - 1);
      else if (bank == "Lib") listed.insert(sub + "/" + w);
    }
    return listed;
  }

  // Checks the library on disk and as a fresh process lists it against what
  // the processes answered. Processes that ran one after the other are
  // taken in order, a later answer replacing an earlier one; processes that
  // ran at the same time never answer for the same entry.
  enum class Ran { AtTheSameTime, OneAfterTheOther };
  void expectEveryAnswerHeld(const std::vector<ProcessOutcome>& outcomes, Ran ran) {
    // What each entry may be: one volume when a process answered for it
    // last, absent when it was removed, either way when an operation on it
    // was cut short.
    std::map<std::string, std::set<std::string>> volumes;
    std::map<std::string, bool> mayBeAbsent;
    for (const auto& [entry, volume] : seeded) volumes[entry] = {volume};
    std::set<std::string> claimed;
    std::vector<std::pair<std::string, std::string>> unfinishedNew;  // sub-bank ("*": any), volume
    auto applyUnfinished = [&](const ProcessOutcome& outcome) {
      // A rename cut short may have renamed the preset before storing its
      // new sound: the new name may hold the old sound.
      std::set<std::string> renamedSounds;
      for (const std::vector<std::string>& t : outcome.unfinished)
        if (t[1] == "gone") renamedSounds.insert(volumes[t[2]].begin(), volumes[t[2]].end());
      for (const std::vector<std::string>& t : outcome.unfinished) {
        if (t[1] == "new") unfinishedNew.emplace_back(t[2], t[3]);
        if (t[1] == "preset") {
          volumes[t[2]].insert(t[3]);
          volumes[t[2]].insert(renamedSounds.begin(), renamedSounds.end());
          mayBeAbsent.emplace(t[2], true);
        }
        if (t[1] == "gone") mayBeAbsent[t[2]] = true;
      }
    };
    for (const ProcessOutcome& outcome : outcomes) {
      for (const auto& [entry, volume] : outcome.presets) {
        if (ran == Ran::AtTheSameTime && claimed.count(entry) > 0) {
          EXPECT_FALSE(volume) << entry << " answered for by two processes";
          continue;
        }
        if (volume) claimed.insert(entry);
        volumes[entry] = volume ? std::set<std::string>{*volume} : std::set<std::string>{};
        mayBeAbsent[entry] = !volume;
      }
      if (ran == Ran::OneAfterTheOther) applyUnfinished(outcome);
    }
    if (ran == Ran::AtTheSameTime)
      for (const ProcessOutcome& outcome : outcomes) applyUnfinished(outcome);

    // A process started now (the only one: it repairs the tree first) lists
    // exactly what the disk then holds.
    PeerProcess fresh(LUMO_PLUGIN_PEER);
    ASSERT_EQ(fresh.readLine(), "ready");
    std::map<std::string, const PresetOnDisk*> onDisk;
    const std::vector<PresetOnDisk> presets = presetsOnDisk();
    std::multiset<std::string> entriesOnDisk;
    for (const PresetOnDisk& p : presets) entriesOnDisk.insert(p.entry);
    EXPECT_EQ(listedBy(fresh), entriesOnDisk);
    std::size_t completeLines = 0;
    for (const PresetOnDisk& p : presets) {
      EXPECT_EQ(onDisk.count(p.entry), 0u) << p.entry << " is on disk twice";
      onDisk[p.entry] = &p;
      EXPECT_FALSE(p.parameters.empty()) << p.folder << " (" << p.entry << ") has an empty preset file";
      if (untouched.count(p.entry) == 0 && volumeIn(p.parameters) != kSeedVolume)
        completeLines = std::max(completeLines, lineCount(p.parameters));
    }
    EXPECT_TRUE(completeLines == 0 || completeLines > 1536) << "a saved preset file holds the four curves";

    for (const auto& [entry, bytes] : untouched) {
      ASSERT_EQ(onDisk.count(entry), 1u) << entry << " went away";
      EXPECT_EQ(onDisk[entry]->parameters, bytes) << entry << " changed";
    }
    for (const auto& [entry, allowed] : volumes) {
      if (onDisk.count(entry) == 0) {
        EXPECT_TRUE(mayBeAbsent[entry]) << entry << " answered success but is not on disk";
      }
    }
    for (const auto& [entry, preset] : onDisk) {
      if (untouched.count(entry) > 0) continue;
      const std::string volume = volumeIn(preset->parameters);
      if (volume != kSeedVolume) {
        EXPECT_EQ(lineCount(preset->parameters), completeLines) << entry << " is not complete";
      }
      const auto answered = volumes.find(entry);
      if (answered != volumes.end() && answered->second.count(volume) > 0) continue;
      // Otherwise only a creation cut short may have left it.
      const std::string sub = entry.substr(0, entry.find('/'));
      auto made = std::find_if(unfinishedNew.begin(), unfinishedNew.end(), [&](const auto& n) {
        return (n.first == sub || n.first == "*") && n.second == volume;
      });
      if (made != unfinishedNew.end()) {
        unfinishedNew.erase(made);
        continue;
      }
      if (answered == volumes.end())
        ADD_FAILURE() << entry << " (" << preset->folder << ") is on disk, made by nobody";
      else if (answered->second.empty())
        ADD_FAILURE() << entry << " was removed but is still on disk";
      else
        ADD_FAILURE() << entry << " holds the volume " << volume << ", not what was saved";
    }

    expectMapsHeld(fresh, outcomes);
  }

  // Control maps: every map that answered success is there with its id,
  // nothing else is, ids are unique, and a fresh start reports no problem.
  static void expectMapsHeld(PeerProcess& fresh, const std::vector<ProcessOutcome>& outcomes) {
    std::map<std::string, int> listed;
    std::set<int> ids;
    const std::vector<std::string> w = words(fresh.ask("maps"));
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(std::stoul(w[0]), w.size() - 1);
    for (std::size_t k = 1; k < w.size(); ++k) {
      const std::size_t colon = w[k].rfind(':');
      const std::string name = w[k].substr(0, colon);
      const int id = std::stoi(w[k].substr(colon + 1));
      listed[name] = id;
      EXPECT_TRUE(ids.insert(id).second) << "the id " << id << " is taken twice";
    }
    std::set<std::string> unfinished;  // made or renamed away when the process was killed
    for (const ProcessOutcome& outcome : outcomes)
      for (const std::vector<std::string>& t : outcome.unfinished)
        if (t[1] == "map" || t[1] == "unmap") unfinished.insert(t[2]);
    std::set<std::string> expected = {"Default"};
    for (const ProcessOutcome& outcome : outcomes)
      for (const auto& [name, id] : outcome.maps) {
        if (!id || (listed.count(name) == 0 && unfinished.count(name) > 0)) continue;
        expected.insert(name);
        ASSERT_EQ(listed.count(name), 1u) << "the map " << name << " answered success but is gone";
        EXPECT_EQ(listed[name], *id) << "the map " << name << " changed its id";
      }
    for (const auto& [name, id] : listed)
      EXPECT_TRUE(expected.count(name) > 0 || unfinished.count(name) > 0) << "the map " << name << " was made by nobody";
    std::vector<std::string> problems;
    fresh.send("problems");
    for (std::string line = fresh.readLine(); line != "end" && line != "<gone>"; line = fresh.readLine())
      problems.push_back(line);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }

  // Sends a run and collects its lines until it is done or gone.
  static std::vector<std::string> linesOf(PeerProcess& peer) {
    std::vector<std::string> lines;
    for (std::string line = peer.readLine(); line != "<gone>"; line = peer.readLine()) {
      lines.push_back(line);
      if (line == "done") break;
    }
    return lines;
  }

  TestDataFolder data;  // the processes inherit $LUMO_DATA_DIR
  LibraryTree tree{data};
  std::map<std::string, std::string> untouched;  // entry -> preset file nobody may change
  std::map<std::string, std::string> seeded;     // entry -> volume of a work preset before any run
};

// Two hosts changing the same sub-banks at once for a few seconds: every
// operation either answered failure and changed nothing, or holds.
TEST_F(LibraryProcessesTest, TwoProcessesChangingOneLibraryLoseNothing) {
  buildLibrary({"WorkA", "WorkB"});
  PeerProcess a(LUMO_PLUGIN_PEER), b(LUMO_PLUGIN_PEER);
  ASSERT_EQ(a.readLine(), "ready");
  ASSERT_EQ(b.readLine(), "ready");

  a.send("run mixed 3 A 11 WorkA");
  b.send("run mixed 3 B 12 WorkB");
  std::vector<std::string> linesA, linesB;
  std::thread readA([&] { linesA = linesOf(a); });
  linesB = linesOf(b);
  readA.join();
  ASSERT_EQ(linesA.back(), "done");
  ASSERT_EQ(linesB.back(), "done");

  // A state chunk names its control map by id: a later start finds that map.
  const std::string chunk = a.ask("chunk");
  const std::string mapsOfA = a.ask("maps");
  a.send("quit");
  b.send("quit");

  const std::vector<ProcessOutcome> outcomes = {ProcessOutcome(linesA), ProcessOutcome(linesB)};
  for (const ProcessOutcome& o : outcomes) {
    EXPECT_GT(o.succeeded, 20) << "the processes kept each other waiting";
    EXPECT_TRUE(o.unfinished.empty());
    std::cout << "[ figures  ] " << o.succeeded << " operations answered success, " << o.failed << " failure\n";
  }
  expectEveryAnswerHeld(outcomes, Ran::AtTheSameTime);

  PeerProcess later(LUMO_PLUGIN_PEER);
  ASSERT_EQ(later.readLine(), "ready");
  const std::string restoredId = later.ask("restore " + chunk);
  EXPECT_NE(restoredId, "-1");
  EXPECT_NE(later.ask("maps").find(":" + restoredId), std::string::npos);
  EXPECT_NE(mapsOfA.find(":" + restoredId), std::string::npos);
}

// A process killed in the middle of each kind of save, then started again:
// the entry it was making is there whole or not at all, and nothing that
// answered success before is lost.
TEST_F(LibraryProcessesTest, AKillInTheMiddleOfASaveLeavesNoHalfMadeEntry) {
  buildLibrary({"Work"});
  const char* kinds[] = {"new-preset", "new-subbank", "save-over", "rename", "delete", "map"};
  std::mt19937 random(7);
  std::vector<ProcessOutcome> outcomes;
  int round = 0;
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    for (int kill = 0; kill < 3; ++kill, ++round) {
      PeerProcess peer(LUMO_PLUGIN_PEER);
      ASSERT_EQ(peer.readLine(), "ready");
      peer.send(std::string("run ") + kind + " 30 R" + std::to_string(round) + " " + std::to_string(round) + " Work");
      std::vector<std::string> lines = {peer.readLine()};  // the first try: the loop runs
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 150)(random)));
      peer.kill();
      for (std::string line = peer.readLine(); line != "<gone>"; line = peer.readLine()) lines.push_back(line);
      outcomes.emplace_back(lines);
    }
    // The start after the kill finds no half-made entry and loses nothing.
    expectEveryAnswerHeld(outcomes, Ran::OneAfterTheOther);
  }
}

}  // namespace
