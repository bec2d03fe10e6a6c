// Hosts in separate processes on one data folder, as users run them: two
// processes saving, renaming and deleting presets and changing control maps
// at once, and processes killed outright in the middle of each kind of
// save. Afterwards every operation that answered success is on disk
// complete, nothing else went away or appeared, no half-made entry is
// listed, and control-map ids are unique. Each process is the plug-in
// driven by the peer program (PluginLibraryPeer.cpp), which logs what it
// tries and what answered success.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FolderWatch.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PeerProcess.h"

namespace {

using lumo::testing::FolderWatch;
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
  int mapsRenamed = 0;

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
      if (w[1] == "unmap") maps[w[2]] = std::nullopt, ++mapsRenamed;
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

  // A host that stopped (halted in a debugger) while it held the library's
  // and the control folder's lock files.
  static void stopWhileHolding(PeerProcess& holder) {
    ASSERT_EQ(holder.readLine(), "ready");
    ASSERT_EQ(holder.ask("hold"), "held");
    holder.stop();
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

  // The folder of sub-bank `name` of bank "Lib".
  juce::File subBankFolder(const std::string& name) const {
    for (const juce::File& sub : tree.bank(0).findChildFiles(juce::File::findDirectories, false, "B*"))
      if (withoutNul(lumo::testing::readBytes(sub.getChildFile("NomBanque"))) == name) return sub;
    return {};
  }

  // Folders of the library whose building, import or removal never
  // finished: hidden names under "save".
  std::vector<std::string> unfinishedFolders() const {
    std::vector<std::string> found;
    for (const juce::File& folder : data.file("save").findChildFiles(juce::File::findDirectories, true, ".*"))
      found.push_back(folder.getRelativePathFrom(data.root()).toStdString());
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

  // A process just started (the only one: it repaired the tree first) has
  // removed what unfinished work left behind and lists exactly what the disk
  // holds, every preset with its sound (every preset here has one).
  void expectListsTheDisk(PeerProcess& started) const {
    EXPECT_EQ(unfinishedFolders(), std::vector<std::string>()) << "the start finishes or removes half-made entries";
    std::multiset<std::string> entriesOnDisk;
    for (const PresetOnDisk& p : presetsOnDisk()) {
      entriesOnDisk.insert(p.entry);
      EXPECT_FALSE(p.parameters.empty()) << p.folder << " (" << p.entry << ") has an empty preset file";
    }
    EXPECT_EQ(listedBy(started), entriesOnDisk);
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
    expectListsTheDisk(fresh);
    std::map<std::string, const PresetOnDisk*> onDisk;
    const std::vector<PresetOnDisk> presets = presetsOnDisk();
    std::size_t completeLines = 0;
    for (const PresetOnDisk& p : presets) {
      EXPECT_EQ(onDisk.count(p.entry), 0u) << p.entry << " is on disk twice";
      onDisk[p.entry] = &p;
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

  // Two processes' runs at once; what each answered once both are done.
  static std::vector<ProcessOutcome> runAtOnce(PeerProcess& a, const std::string& runOfA, PeerProcess& b,
                                               const std::string& runOfB) {
    a.send(runOfA);
    b.send(runOfB);
    std::vector<std::string> linesA, linesB;
    std::thread readA([&] { linesA = linesOf(a); });
    linesB = linesOf(b);
    readA.join();
    for (const std::vector<std::string>* lines : {&linesA, &linesB})
      EXPECT_EQ(lines->empty() ? "" : lines->back(), "done") << "the run ended early";
    return {ProcessOutcome(linesA), ProcessOutcome(linesB)};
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

  const std::vector<ProcessOutcome> outcomes = runAtOnce(a, "run mixed 3 A 11 WorkA", b, "run mixed 3 B 12 WorkB");
  // A state chunk names its control map by id: a later start finds that map.
  const std::string chunk = a.ask("chunk");
  const std::string mapsOfA = a.ask("maps");
  a.send("quit");
  b.send("quit");

  // A process held up by the other's lock answers a handful at most in the
  // run's three seconds; a slow machine (sanitizers under load) still answers
  // about twenty, so the floor stays well below that.
  for (const ProcessOutcome& o : outcomes) {
    EXPECT_GT(o.succeeded, 8) << "the processes kept each other waiting";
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

// Two hosts making and renaming control-map configurations at once: every
// configuration that answered success is there under its id, the ids stay
// unique, nothing else became a configuration, and a start reports no
// problem with the folder.
TEST_F(LibraryProcessesTest, TwoProcessesChangingControlMapsKeepEveryMapAndItsId) {
  PeerProcess a(LUMO_PLUGIN_PEER), b(LUMO_PLUGIN_PEER);
  ASSERT_EQ(a.readLine(), "ready");
  ASSERT_EQ(b.readLine(), "ready");
  const std::vector<ProcessOutcome> outcomes = runAtOnce(a, "run map 1.5 A 21 none", b, "run map 1.5 B 22 none");
  a.send("quit");
  b.send("quit");
  a.readLine();  // both have ended
  b.readLine();
  for (const ProcessOutcome& o : outcomes) {
    EXPECT_GT(o.mapsRenamed, 5) << "the processes kept each other waiting";
    std::cout << "[ figures  ] " << o.succeeded - o.mapsRenamed << " configurations made, " << o.mapsRenamed
              << " renamed, " << o.failed << " failure\n";
  }
  PeerProcess fresh(LUMO_PLUGIN_PEER);
  ASSERT_EQ(fresh.readLine(), "ready");
  expectMapsHeld(fresh, outcomes);
  // The folder holds the configurations' files and nothing of a write.
  const std::size_t listed = std::stoul(words(fresh.ask("maps"))[0]);
  std::size_t files = 0;
  for (const juce::File& file : data.file("control").findChildFiles(juce::File::findFiles, false, "*")) {
    const juce::String name = file.getFileName();
    if (name == "configurations.props" || name == "configurations.lock") continue;
    EXPECT_TRUE(name.endsWith(".xml") && !name.startsWith(".")) << name;
    ++files;
  }
  EXPECT_EQ(files, listed);
}

// Hosts started at the same moment on a data folder without a control
// folder: they all try to make it, and every one of them then keeps its
// configurations there (none is left with configurations in memory only),
// under ids that agree on disk. The processes are loaded first and started
// together, so that their first looks at the folder fall within moments of
// each other; several rounds, each on a folder made afresh.
TEST_F(LibraryProcessesTest, HostsStartingTogetherAllKeepTheirControlMapsOnDisk) {
  constexpr int kRounds = 6;
  constexpr int kHosts = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(data.file("control").deleteRecursively());
    std::vector<std::unique_ptr<PeerProcess>> hosts;
    for (int k = 0; k < kHosts; ++k) {
      hosts.push_back(std::make_unique<PeerProcess>(LUMO_PLUGIN_PEER, std::vector<std::string>{"--on-cue"}));
      ASSERT_EQ(hosts.back()->readLine(), "loaded");
    }
    for (auto& host : hosts) host->send("start");
    std::vector<ProcessOutcome> outcomes;
    for (int k = 0; k < kHosts; ++k) {
      PeerProcess& host = *hosts[std::size_t(k)];
      ASSERT_EQ(host.readLine(), "ready");
      const std::string name = "H" + std::to_string(k);
      const std::string answer = host.ask("new-map " + name);
      EXPECT_EQ(answer.rfind("ok map " + name + " ", 0), 0u) << answer;
      outcomes.push_back(ProcessOutcome({"try map " + name, answer}));
      EXPECT_EQ(host.ask("problems"), "end") << "host " << k << " reported a problem with the control folder";
    }
    for (auto& host : hosts) host->finish();
    PeerProcess fresh(LUMO_PLUGIN_PEER);
    ASSERT_EQ(fresh.readLine(), "ready");
    expectMapsHeld(fresh, outcomes);
    if (::testing::Test::HasFailure()) return;
  }
}

// One host renames an entry; another, whose lists do not show that yet (its
// editor takes up other processes' changes only every few idles), gives
// another entry the same name, which its own lists show free. It is told
// the name is taken, its entry keeps its name and no sound is lost: the
// library still holds its 60 sounds, each under a name of its own. So too
// when the notice the first host left for the second was lost (a full disk
// when it was written): the second then learns of the name from the disk
// alone.
TEST_F(LibraryProcessesTest, ANameAnotherProcessJustGaveIsTakenThoughTheListsShowItFree) {
  struct Case {
    const char* what;
    int level;
    const char* firstEntry;   // renamed by B
    const char* secondEntry;  // renamed by A to the same name
  };
  const Case cases[] = {
      {"preset", 2, "Lib Work Random0", "Lib Work Random1"},
      {"sub-bank", 1, "Lib Sub0 Init", "Lib Sub1 Init"},
      {"bank", 0, "Bank0 Main Init", "Bank1 Main Init"},
  };
  // Each sound's volume, as a number (a save writes it in another form).
  auto volumes = [](const std::multiset<std::string>& sounds) {
    std::multiset<std::string> found;
    for (const std::string& sound : sounds) found.insert(std::to_string(std::stod(volumeIn(sound))));
    return found;
  };
  for (const bool noticeLost : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (noticeLost ? ", the notice lost" : ""));
      data.file("save").deleteRecursively();
      // Bank0 and Bank1 { Main: Init }, Lib { Sub0: Init Sub1: Init Work: Random0 ... Random55 }.
      int nextSound = 0;
      auto sound = [&] { return "VOLUME 0." + std::to_string(100 + nextSound++) + "\n"; };
      for (int b = 0; b < 2; ++b) {
        tree.addBank(b, "Bank" + std::to_string(b));
        tree.addSubBank(b, 0, "Main");
        tree.addPreset(b, 0, 0, "Init", sound());
      }
      tree.addBank(2, "Lib");
      for (int s = 0; s < 2; ++s) {
        tree.addSubBank(2, s, "Sub" + std::to_string(s));
        tree.addPreset(2, s, 0, "Init", sound());
      }
      tree.addSubBank(2, 2, "Work");
      std::vector<std::string> presets;
      for (int i = 0; i < 56; ++i) presets.push_back("Random" + std::to_string(i));
      std::sort(presets.begin(), presets.end());
      for (int i = 0; i < int(presets.size()); ++i) tree.addPreset(2, 2, i, presets[std::size_t(i)], sound());
      const std::multiset<std::string> soundsBefore = lumo::testing::soundsOnDisk(data);
      ASSERT_EQ(soundsBefore.size(), 60u);

      PeerProcess a(LUMO_PLUGIN_PEER), b(LUMO_PLUGIN_PEER);
      ASSERT_EQ(a.readLine(), "ready");
      ASSERT_EQ(b.readLine(), "ready");
      ASSERT_EQ(a.ask(std::string("select ") + c.secondEntry), "0");
      ASSERT_EQ(b.ask(std::string("select ") + c.firstEntry), "0");
      ASSERT_EQ(b.ask("rename-current " + std::to_string(c.level) + " Same"), "0");
      if (noticeLost) {
        // B's notice for A, the one such file in the data folder.
        const juce::Array<juce::File> notices = data.root().findChildFiles(juce::File::findFiles, false, "modified*");
        ASSERT_EQ(notices.size(), 1);
        ASSERT_TRUE(notices[0].deleteFile());
      }
      EXPECT_EQ(a.ask("rename-current " + std::to_string(c.level) + " Same"),
                "1 This name is already taken. Please choose another one.");
      a.send("quit");
      b.send("quit");
      a.finish();
      b.finish();

      EXPECT_EQ(lumo::testing::namesSharedOnDisk(data), std::vector<std::string>());
      EXPECT_EQ(volumes(lumo::testing::soundsOnDisk(data)), volumes(soundsBefore)) << "every sound, once";
      PeerProcess fresh(LUMO_PLUGIN_PEER);
      ASSERT_EQ(fresh.readLine(), "ready");
      EXPECT_EQ(fresh.ask(std::string("select ") + c.secondEntry), "0") << c.secondEntry << " keeps its name";
    }
}

// Two hosts racing for the same names for a few seconds, from lists that
// are often older than the tree: each renames presets, sub-banks and banks to
// the first name its own lists show free (as the editor lets a user), and
// saves new presets, sub-banks and banks, whose names the library picks.
// Afterwards no two entries of a level share a name, every sound that was on
// disk at the start or that an answer of success made is there exactly once,
// every success holds under the names it answered, and every refusal told
// the user why: the name is taken, or the entry is gone.
TEST_F(LibraryProcessesTest, TwoProcessesRacingForNamesNeverShareOneNorLoseASound) {
  // A sound's mark is its volume, k / 4096: the processes' k stay below 2901.
  auto markOf = [](const std::string& volume) { return volume.empty() ? -1 : int(std::lround(std::stod(volume) * 4096)); };
  std::set<int> seedMarks;
  int nextMark = 3000;
  auto sound = [&] {
    seedMarks.insert(nextMark);
    char text[48];
    std::snprintf(text, sizeof text, "VOLUME %e\n", double(float(nextMark++) / 4096.0f));
    return std::string(text);
  };
  auto numbered = [](const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) names.push_back(stem + std::to_string(k));
    std::sort(names.begin(), names.end());  // the library's order: bytes
    return names;
  };
  const std::vector<std::string> banks = numbered("BankRandom", 6), subBanks = numbered("SubRandom", 6),
                                 presets = numbered("Random", 30);
  for (int b = 0; b < int(banks.size()); ++b) {
    tree.addBank(b, banks[std::size_t(b)]);
    tree.addSubBank(b, 0, "Main");
    tree.addPreset(b, 0, 0, "Init", sound());
  }
  const int lib = int(banks.size());
  tree.addBank(lib, "Lib");
  for (int s = 0; s < int(subBanks.size()); ++s) {
    tree.addSubBank(lib, s, subBanks[std::size_t(s)]);
    tree.addPreset(lib, s, 0, "Init", sound());
  }
  const int work = int(subBanks.size());
  tree.addSubBank(lib, work, "Work");
  for (int i = 0; i < int(presets.size()); ++i) tree.addPreset(lib, work, i, presets[std::size_t(i)], sound());

  PeerProcess a(LUMO_PLUGIN_PEER), b(LUMO_PLUGIN_PEER);
  ASSERT_EQ(a.readLine(), "ready");
  ASSERT_EQ(b.readLine(), "ready");
  a.send("run names 3 A 31 Work");
  b.send("run names 3 B 32 Work");
  std::vector<std::string> linesA, linesB;
  std::thread readA([&] { linesA = linesOf(a); });
  linesB = linesOf(b);
  readA.join();
  a.send("quit");
  b.send("quit");
  EXPECT_NE(a.finish(), -1);
  EXPECT_NE(b.finish(), -1);

  // What the answers say: each success's sound under its names.
  std::map<std::string, std::string> answered;  // "Bank/Sub/Preset" -> volume
  for (const std::vector<std::string>* lines : {&linesA, &linesB}) {
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ(lines->back(), "done") << "the run ended early";
    int succeeded = 0, nameTaken = 0, gone = 0, busy = 0;
    for (const std::string& line : *lines) {
      const std::vector<std::string> w = words(line);
      if (w.size() == 3 && w[0] == "ok") {
        answered[w[1]] = w[2];
        ++succeeded;
      } else if (!w.empty() && w[0] == "refused") {
        const std::string told = line.substr(8);
        nameTaken += told == "This name is already taken. Please choose another one.";
        gone += told.rfind("Another program has removed or renamed this entry meanwhile.", 0) == 0;
        busy += told.rfind("Another program using the preset library kept it busy too long", 0) == 0;
        EXPECT_TRUE(told == "This name is already taken. Please choose another one." ||
                    told.rfind("Another program has removed or renamed this entry meanwhile.", 0) == 0 ||
                    told.rfind("Another program using the preset library kept it busy too long", 0) == 0)
            << told;
      }
    }
    // Processes that kept each other waiting would be told the library was
    // busy. How many changes a run makes depends on the machine's speed
    // (three such runs side by side on a busy machine answered 29 or more
    // each; a sanitizer build under load a handful), so only some must.
    EXPECT_EQ(busy, 0) << "the processes kept each other waiting";
    EXPECT_GT(succeeded, 0);
    std::cout << "[ figures  ] " << succeeded << " operations answered success, " << nameTaken
              << " renames refused as the name was taken, " << gone << " as the entry had gone, " << busy
              << " as the library was busy\n";
  }

  EXPECT_EQ(lumo::testing::namesSharedOnDisk(data), std::vector<std::string>());
  // Every preset on disk by its names, with its sound's mark.
  std::map<std::string, std::string> onDisk;
  std::map<int, std::vector<std::string>> marks;  // mark -> where it is
  for (const juce::File& bank : data.file("save").findChildFiles(juce::File::findDirectories, false, "P*"))
    for (const juce::File& sub : bank.findChildFiles(juce::File::findDirectories, false, "B*"))
      for (const juce::File& preset : sub.findChildFiles(juce::File::findDirectories, false, "I*")) {
        const std::string path = lumo::testing::nameIn(bank.getChildFile("NomPreset")) + "/" +
                                 lumo::testing::nameIn(sub.getChildFile("NomBanque")) + "/" +
                                 lumo::testing::nameIn(preset.getChildFile("NomInstrument"));
        const std::string volume = volumeIn(lumo::testing::readBytes(preset.getChildFile("Parametres")));
        onDisk[path] = volume;
        marks[markOf(volume)].push_back(path);
      }
  for (const auto& [path, volume] : answered) {
    if (onDisk.count(path) == 0) {
      ADD_FAILURE() << path << " answered success but is not on disk";
      continue;
    }
    EXPECT_EQ(markOf(onDisk[path]), markOf(volume)) << path << " does not hold the sound it answered";
  }
  std::set<int> made;
  for (const auto& [path, volume] : answered) made.insert(markOf(volume));
  for (const int mark : seedMarks)
    EXPECT_EQ(marks.count(mark), 1u) << "the sound " << mark << " that was on disk at the start is gone";
  for (const auto& [mark, where] : marks) {
    EXPECT_EQ(where.size(), 1u) << "the sound " << mark << " is on disk " << where.size() << " times: " << where[0]
                                << ", " << where.back();
    EXPECT_TRUE(seedMarks.count(mark) > 0 || made.count(mark) > 0) << where[0] << " was made by nobody";
  }
}

// A rename of an edited sound on a full disk: the answer tells what was
// renamed, and the next start shows just that, the preset's sound as it was.
TEST_F(LibraryProcessesTest, ARenameOnAFullDiskSaysWhatTheNextStartShows) {
  buildLibrary({"Work"});
  const std::string soundBefore = tree.parameters(0, 2, 0);  // Lib/Work/W0
  {
    PeerProcess peer(LUMO_PLUGIN_PEER);
    ASSERT_EQ(peer.readLine(), "ready");
    ASSERT_EQ(peer.ask("file-limit 40"), "limited");  // room for a name, not for a sound
    const std::string answer = peer.ask("rename-bank Work W0 Renamed 0.3");
    EXPECT_EQ(answer.substr(0, 2), "1 ") << answer;
    EXPECT_NE(answer.find("the bank \"Lib\" is now named \"Renamed\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find("Nothing was replaced"), std::string::npos) << answer;
  }
  PeerProcess fresh(LUMO_PLUGIN_PEER);
  ASSERT_EQ(fresh.readLine(), "ready");
  const std::string entries = fresh.ask("entries");
  EXPECT_EQ(entries.find("Lib {"), std::string::npos) << entries;
  EXPECT_NE(entries.find("Renamed { Keep: K0 K1 K2 K3 Shared: S0 Work: W0 W1 W2 W3 }"), std::string::npos) << entries;
  EXPECT_EQ(tree.parameters(0, 2, 0), soundBefore);
}

// A process killed in the middle of each kind of save, then started again:
// the start lists no half-made entry, and in the end everything that
// answered success is there whole. Besides kills at random moments, the
// creations are killed as their new folder appears, that is while they
// build the entry.
TEST_F(LibraryProcessesTest, AKillInTheMiddleOfASaveLeavesNoHalfMadeEntry) {
  buildLibrary({"Work"});
  struct Kind {
    const char* name;
    int atRandom;
    int whileBuilding;
    const char* buildsIn;  // a creation's sub-bank ("": the bank itself)
  };
  const Kind kinds[] = {{"new-preset", 1, 3, "Shared"}, {"new-subbank", 1, 3, ""}, {"save-over", 3, 0, nullptr},
                        {"rename", 3, 0, nullptr},        {"delete", 3, 0, nullptr}, {"map", 3, 0, nullptr}};
  std::mt19937 random(7);
  std::vector<ProcessOutcome> outcomes;
  int round = 0, leftUnfinished = 0;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int k = 0; k < kind.atRandom + kind.whileBuilding; ++k, ++round) {
      PeerProcess peer(LUMO_PLUGIN_PEER);
      ASSERT_EQ(peer.readLine(), "ready");
      expectListsTheDisk(peer);  // the start after the last kill
      std::optional<FolderWatch> building;
      if (k >= kind.atRandom)
        building.emplace(*kind.buildsIn != '\0' ? subBankFolder(kind.buildsIn) : tree.bank(0), IN_CREATE);
      peer.send(std::string("run ") + kind.name + " 30 R" + std::to_string(round) + " " + std::to_string(round) +
                " Work");
      std::vector<std::string> lines = {peer.readLine()};  // the first try: the loop runs
      if (building) {
        ASSERT_TRUE(building->wait(std::chrono::seconds(10))) << "no entry was built";
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 100)(random)));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 150)(random)));
      }
      peer.kill();
      leftUnfinished += !unfinishedFolders().empty();
      for (std::string line = peer.readLine(); line != "<gone>"; line = peer.readLine()) lines.push_back(line);
      outcomes.emplace_back(lines);
    }
  }
  // Nothing that answered success before a kill is lost.
  expectEveryAnswerHeld(outcomes, Ran::OneAfterTheOther);
  std::cout << "[ figures  ] " << round << " kills, " << leftUnfinished
            << " left a half-made or half-removed entry on disk; no start listed one\n";
}

// The banks on disk, sorted: the name of every bank folder that holds a
// preset file, parked ones included, hidden ones (unfinished work) not.
std::vector<std::string> bankNamesInFolders(const TestDataFolder& data) {
  std::vector<std::string> names;
  for (const juce::File& bank : data.file("save").findChildFiles(juce::File::findDirectories, false, "*"))
    if (!bank.getFileName().startsWith(".") && bank.findChildFiles(juce::File::findFiles, true, "Parametres").size() > 0)
      names.push_back(withoutNul(lumo::testing::readBytes(bank.getChildFile("NomPreset"))));
  std::sort(names.begin(), names.end());
  return names;
}

// The banks a host lists, sorted ("All" aside).
std::vector<std::string> bankNamesListedBy(PeerProcess& peer) {
  std::vector<std::string> names;
  const std::vector<std::string> w = words(peer.ask("entries"));
  for (std::size_t k = 0; k + 1 < w.size(); ++k)
    if (w[k + 1] == "{") names.push_back(w[k]);
  std::sort(names.begin(), names.end());
  return names;
}

// A host killed (kill -9) while it renumbers the bank folders, beside a host
// that runs on, with a third host started after the kill: at their next
// sync both running hosts list every bank on disk, and the third host's
// editor refuses to give another bank the name of one the kill had hidden.
TEST_F(LibraryProcessesTest, AKillInTheMiddleOfARenumberingBlindsNoRunningHost) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;  // the last one is killed in the middle
    const char* hiddenName;
  };
  const std::vector<Case> cases = {
      {"its bank renamed so that it sorts first", {"select Bank09 Main Init", "rename-current 0 AAA"}, "AAA"},
      {"the first bank deleted", {"delete-bank Bank00"}, "Bank05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDataFolder caseData;
    LibraryTree caseTree(caseData);
    for (int b = 0; b < 10; ++b) {
      caseTree.addBank(b, "Bank0" + std::to_string(b));
      caseTree.addSubBank(b, 0, "Main");
      caseTree.addPreset(b, 0, 0, "Init", kSeedSound);
    }
    const std::vector<std::string> before = bankNamesInFolders(caseData);
    PeerProcess running(LUMO_PLUGIN_PEER);
    ASSERT_EQ(running.readLine(), "ready");
    PeerProcess killed(LUMO_PLUGIN_PEER);
    ASSERT_EQ(killed.readLine(), "ready");
    for (std::size_t k = 0; k + 1 < c.commands.size(); ++k) ASSERT_EQ(killed.ask(c.commands[k]), "0");
    // Past its notice, the name file or the deletion's first move, into the
    // first pass of the renumbering.
    ASSERT_EQ(killed.ask("die-after-renames 8"), "armed");
    EXPECT_EQ(killed.ask(c.commands.back()), "<gone>");
    killed.kill();
    bool parked = false;
    for (const juce::File& folder : caseData.file("save").findChildFiles(juce::File::findDirectories, false, "*"))
      parked = parked || folder.getFileName().containsOnly("0123456789");
    ASSERT_TRUE(parked) << "the kill came in the middle of the renumbering";
    const std::vector<std::string> onDisk = bankNamesInFolders(caseData);
    ASSERT_EQ(onDisk.size(), before.size() - (c.commands.back().rfind("delete", 0) == 0 ? 1 : 0));

    PeerProcess startedAfter(LUMO_PLUGIN_PEER);
    ASSERT_EQ(startedAfter.readLine(), "ready");
    EXPECT_EQ(running.ask("sync"), "synced");
    EXPECT_EQ(bankNamesListedBy(running), onDisk) << "the host that ran on";
    EXPECT_EQ(startedAfter.ask("sync"), "synced");
    EXPECT_EQ(bankNamesListedBy(startedAfter), onDisk) << "the host started after the kill";
    ASSERT_EQ(startedAfter.ask("select Bank07 Main Init"), "0");
    EXPECT_EQ(startedAfter.ask(std::string("rename-current 0 ") + c.hiddenName), "taken");
  }
}

// A host that stopped (in a debugger, or suspended) while it held the
// library's and the control folder's lock files: another host's first
// instance, a further one and the last one's release each wait about a
// second for it, where a change would wait ten; the new host lists the
// library as the disk holds it.
TEST_F(LibraryProcessesTest, AStoppedHostHoldingTheLockFilesDelaysAnotherHostOnlyBriefly) {
  using Clock = std::chrono::steady_clock;
  buildLibrary({"Work"});
  PeerProcess holder(LUMO_PLUGIN_PEER);
  ASSERT_NO_FATAL_FAILURE(stopWhileHolding(holder));

  auto begun = Clock::now();
  PeerProcess host(LUMO_PLUGIN_PEER);
  ASSERT_EQ(host.readLine(), "ready");
  const auto firstInstance = Clock::now() - begun;
  std::multiset<std::string> entriesOnDisk;
  for (const PresetOnDisk& p : presetsOnDisk()) entriesOnDisk.insert(p.entry);
  EXPECT_EQ(listedBy(host), entriesOnDisk);

  begun = Clock::now();
  EXPECT_EQ(host.ask("open-instance"), "opened");
  const auto furtherInstance = Clock::now() - begun;
  EXPECT_EQ(host.ask("close-instance"), "closed");
  begun = Clock::now();
  host.send("quit");
  EXPECT_EQ(host.finish(), 0);
  const auto lastRelease = Clock::now() - begun;
  holder.resume();
  holder.kill();

  // Two lock files of about a second each at most; a change would wait ten
  // seconds for each. Far apart enough for a loaded machine.
  constexpr auto kBound = std::chrono::milliseconds(6000);
  EXPECT_LT(firstInstance, kBound);
  EXPECT_LT(furtherInstance, kBound);
  EXPECT_LT(lastRelease, kBound);
  std::cout << "[ figures  ] first instance " << std::chrono::duration<double>(firstInstance).count()
            << " s, a further one " << std::chrono::duration<double>(furtherInstance).count()
            << " s, the last release " << std::chrono::duration<double>(lastRelease).count() << " s\n";
}

// A controller assigned by hand while a stopped host holds the control
// folder's lock file is refused with the reason, and nothing claims it is
// there; once that host is gone the same assignment is stored, and a host
// started later finds it.
TEST_F(LibraryProcessesTest, AnAssignmentThatCannotHaveTheControlFolderSaysSo) {
  constexpr int kCutoff = 26;
  buildLibrary({"Work"});
  PeerProcess host(LUMO_PLUGIN_PEER);
  ASSERT_EQ(host.readLine(), "ready");
  PeerProcess holder(LUMO_PLUGIN_PEER);
  ASSERT_NO_FATAL_FAILURE(stopWhileHolding(holder));

  const std::string refused = host.ask("assign 1 20 " + std::to_string(kCutoff));
  EXPECT_EQ(refused.rfind("failed ", 0), 0u) << refused;
  EXPECT_NE(refused.find("another program kept them busy"), std::string::npos) << refused;
  EXPECT_EQ(host.ask("assigned " + std::to_string(kCutoff)), "0 -1");
  holder.resume();
  holder.kill();

  EXPECT_EQ(host.ask("assign 1 20 " + std::to_string(kCutoff)), "assigned");
  PeerProcess later(LUMO_PLUGIN_PEER);
  ASSERT_EQ(later.readLine(), "ready");
  EXPECT_EQ(later.ask("assigned " + std::to_string(kCutoff)), "1 20") << "not stored in the control folder";
  for (PeerProcess* peer : {&host, &later}) {
    peer->send("quit");
    EXPECT_EQ(peer->finish(), 0);
  }
}

// A host restoring a project (setChunk) while its GUI thread saves a preset
// that waits for a stopped host's lock file: the chunk goes ahead at once,
// and the save goes through once the other host is gone.
TEST_F(LibraryProcessesTest, AChunkNeverWaitsForASaveThatWaitsForAnotherHost) {
  buildLibrary({"Work"});
  PeerProcess host(LUMO_PLUGIN_PEER);
  ASSERT_EQ(host.readLine(), "ready");
  PeerProcess holder(LUMO_PLUGIN_PEER);
  ASSERT_NO_FATAL_FAILURE(stopWhileHolding(holder));

  host.send("save-beside-chunk");
  const std::vector<std::string> chunk = words(host.readLine());
  ASSERT_EQ(chunk.size(), 2u);
  ASSERT_EQ(chunk[0], "chunk");
  holder.resume();
  holder.kill();
  EXPECT_EQ(host.readLine(), "saved 0");
  host.send("quit");
  EXPECT_EQ(host.finish(), 0);

  // The save waits ten seconds; the chunk, which takes milliseconds, must
  // not wait with it. A second leaves room for a loaded machine.
  EXPECT_LT(std::stod(chunk[1]), 1.0) << "setChunk waited for the other host";
  std::cout << "[ figures  ] setChunk took " << chunk[1] << " s while a save waited for a stopped host\n";
}

// Lock files that cannot be locked (a folder, a dangling link, a named
// pipe): saves fail with a message that names the library's lock file and
// says to remove it, control-map configurations are refused the same way,
// and nothing changes; two hosts trying at once never share a map id.
TEST_F(LibraryProcessesTest, LockFilesThatCannotBeLockedRefuseEveryChangeSayingWhatToRemove) {
  buildLibrary({"Work"});
  struct Kind {
    const char* what;
    std::function<void(const std::string& path)> make;
  };
  const std::vector<Kind> kinds = {
      {"a folder", [](const std::string& path) { juce::File(path).createDirectory(); }},
      {"a dangling symbolic link",
       [](const std::string& path) { ASSERT_EQ(::symlink("/nonexistent/lock", path.c_str()), 0); }},
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
  };
  const std::string libraryLock = data.path() + "/Lumo V2/library.lock";
  const std::string controlLock = data.path() + "/control/configurations.lock";
  {
    // The folders exist, as after any earlier start.
    PeerProcess first(LUMO_PLUGIN_PEER);
    ASSERT_EQ(first.readLine(), "ready");
  }
  const std::string entriesBefore = [&] {
    PeerProcess peer(LUMO_PLUGIN_PEER);
    peer.readLine();
    return peer.ask("entries");
  }();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    for (const std::string& lock : {libraryLock, controlLock}) {
      std::error_code ignored;
      std::filesystem::remove(lock, ignored);  // the last kind's (a link itself, never what it names)
      kind.make(lock);
    }
    PeerProcess a(LUMO_PLUGIN_PEER), b(LUMO_PLUGIN_PEER);
    ASSERT_EQ(a.readLine(), "ready");
    ASSERT_EQ(b.readLine(), "ready");
    EXPECT_EQ(a.ask("entries"), entriesBefore) << "the library is read all the same";

    const std::string saved = a.ask("rename-bank Work W0 Renamed");
    EXPECT_EQ(saved.substr(0, 2), "1 ") << saved;
    EXPECT_NE(saved.find("\"" + libraryLock + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("remove"), std::string::npos) << saved;
    const std::string made = a.ask("new-map Mine");
    EXPECT_EQ(made.rfind("failed ", 0), 0u) << made;
    EXPECT_NE(made.find("\"" + controlLock + "\""), std::string::npos) << made;
    EXPECT_NE(made.find("remove"), std::string::npos) << made;

    const std::vector<ProcessOutcome> outcomes = runAtOnce(a, "run map 1 A 31 none", b, "run map 1 B 32 none");
    for (const ProcessOutcome& o : outcomes) {
      EXPECT_EQ(o.succeeded, 0) << "a map was made without the lock";
      EXPECT_GT(o.failed, 0);
    }
    a.send("quit");
    b.send("quit");
    a.finish();
    b.finish();
    EXPECT_EQ(tree.bankName(0), "Lib");
  }
}

}  // namespace
