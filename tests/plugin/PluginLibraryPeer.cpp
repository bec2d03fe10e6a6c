// A host process of its own on the data folder ($LUMO_DATA_DIR): one plug-in
// instance whose preset and control-map operations are driven from the
// standard input, so that tests can run several such processes side by side
// and kill them in the middle of a save. The plug-in's own reports go to the
// standard error; the standard output carries only the answers below.
//
// Started with "--on-cue" it answers "loaded" and builds the plug-in only when
// it reads the line "start": the test starts several at the same moment.
// Started with "--without-birth-times" (and "--without-generations") it asks
// the file system for no birth times (nor inode generations) of folders, as
// on a file system that keeps none. Started with "--die-after-renames <n>" it
// kills itself right after its n-th rename, counted from before the plug-in
// is made (so in the middle of its start, or of a later change).
//
//   entries                        -> every listed bank, sub-bank and preset ("Bank { Sub: Preset ... } ...")
//   load-all                       -> loads every preset the lists show, "All" included, as a user picks
//                                     each: "<failed> of <tried>", then " | <bank>/<sub-bank>/<preset>" for
//                                     each that failed, and for each sub-bank or bank listed with nothing
//                                     to load ("<bank>/<sub-bank>/-", "<bank>/-")
//   maps                           -> "<count> <name>:<id> ..." of the control-map configurations
//   new-map <name>                 -> "ok map <name> <id>" once the configuration is made, else
//                                     "failed <the error's text>"
//   hold                           -> "held" once it holds the library's and the control folder's lock
//                                     files (as a change does), until "release" -> "released"
//   open-instance, close-instance  -> "opened", "closed": a further plug-in instance in this process
//   problems                       -> the control-map problems reported, one per line, then "end"
//   assign <type> <controller> <parameter>
//                                  -> as the learn window assigns a controller to a parameter in the
//                                     current control map: "assigned", else "failed <the error's text>"
//   assigned <parameter>           -> "<type> <controller>" of the parameter in the current map
//   rename-bank <sub> <preset> <new> [<volume>]
//                                  -> selects Lib/<sub>/<preset> (then sets the volume: an edit),
//                                     saves it with the bank named <new>:
//                                     "<save's answer> <the warning shown, if any>"
//   select <bank> <sub> <preset>   -> the answer of selecting that preset where this process's lists put it
//   select-in-all <sub> <k>        -> the answer of selecting the k-th preset (from 0) of that sub-bank of
//                                     the "All" bank
//   await-worker                   -> "idle" once the preset worker has nothing left to do (it may have
//                                     waited for another process and given up), else "busy" after 10 s
//   hold-library, release-library  -> "held library", "released library": another thread of this process
//                                     holds its preset library in between, as a save that waits does
//   rename-current <level> <new>   -> as the editor renames the current bank (level 0), sub-bank (1) or
//                                     preset (2): "taken" when this process's lists show the name,
//                                     else "<save's answer> <the warning shown, if any>"
//   edit <volume>                  -> "edited" once the volume is set (an edit of the sound, not saved)
//   save [<volume>]                -> with the volume set first (an edit of the sound), saves the current
//                                     preset: "<save's answer> <the message shown, if any>"
//   save-new <bank> <sub> [<volume>]
//                                  -> with the volume set first, saves the sound as a new preset of that
//                                     sub-bank where this process's lists put it: "<save's answer> <names>"
//   delete <bank> [<sub> [<preset>]]
//                                  -> deletes that bank, sub-bank or preset where this process's lists put
//                                     it: the deletion's answer
//   toolbar-delete <level>         -> as the tool bar deletes this bank (level 0), this sub-bank (1) or this
//                                     preset (2), where this process's session stands: "done <the last
//                                     box shown, if any>"
//   toolbar-export <level> <file>  -> as the tool bar exports this bank, sub-bank or preset, the file chosen
//                                     being <file>: "done <the last box shown, if any>"
//   toolbar-new <level> <volume>   -> with the volume set, as the tool bar saves the sound as a new
//                                     sub-bank of this bank (level 0) or a new preset of this sub-bank (1):
//                                     "<answer> <the last box shown, if any>"; or (2) over this preset, as
//                                     "Save As" does: "done <the last box shown, if any>"
//   save-as <bank> <sub> <preset> <volume>
//                                  -> with the volume set, as the tool bar's "Save As" menu saves over the
//                                     preset <preset> where this process's lists (the menu's) show it, as
//                                     a new preset of <sub> (<preset> "new") or as a new sub-bank of <bank>
//                                     (<sub> "new", <preset> "-"): "done <the last box shown, if any>"
//   names                          -> the current names, "<bank>/<sub-bank>/<preset>"
//   where                          -> the names the lists give the current position, as the editor's menus
//                                     show it: "<bank>/<sub-bank>/<preset>"
//   sync                           -> "synced" once other processes' changes are taken up, as the editor's
//                                     idle does
//   file-limit <bytes>             -> "limited": from now on no file this process writes may grow
//                                     past that size (a disk that is full)
//   chunk                          -> the state chunk as hexadecimal text
//   restore <hex>                  -> "<map id>" after the state chunk was applied
//   save-beside-chunk              -> saves the current preset on a thread of its own, which waits for
//                                     the library's lock file, and meanwhile sets this instance's own
//                                     state chunk on this thread: "chunk <seconds setChunk took>"; then
//                                     "saved <save's answer>" once the save is over
//   sync                           -> "synced" once the library took up other processes' changes, as the
//                                     editor's idle has it do
//   delete-bank <bank>             -> the answer of deleting that bank as the editor does
//   die-after-renames <n>          -> "armed": the process kills itself (SIGKILL) right after its n-th
//                                     rename from now, wherever a change is then
//   die-before-renames <n>         -> "armed": the process kills itself right before its n-th rename
//                                     from now, which then never happens
//   stop-after-renames <n>         -> "armed": as die-after-renames, but the process stops (SIGSTOP) there,
//                                     holding its locks, until it is sent on
//   renames-made                   -> how many renames the process has made so far
//   churn <tag> <seed>             -> "done" after one change of the kind "churn" (below), its choices
//                                     made by the seed, its names beginning with the tag
//   run <kind> <seconds> <tag> <seed> <work>
//       runs operations of one kind ("new-preset", "new-subbank", "save-over",
//       "rename", "delete", "map", or "mixed") in bank "Lib" for that long,
//       then answers "done". Before an operation it writes what it tries,
//       after it what now holds when it answered success, else "failed"; each
//       line is flushed at once:
//         try preset <sub>/<preset> <volume>   try new <sub> <volume>   try gone <sub>/<preset>
//         ok preset <sub>/<preset> <volume>    ok gone <sub>/<preset>
//         try map <name>   try unmap <name>    ok map <name> <id>        ok unmap <name>
//       New presets go to sub-bank "Shared", new sub-banks to "Lib"; saves
//       over, renames and deletions take the presets of sub-bank <work> and
//       those this process made ("delete" makes one in <work> when there is
//       none to delete).
//       The kind "churn" makes changes at every level of every user bank
//       instead, as a user does through the editor (new, save, rename,
//       delete as far as the tool bar allows, "Save As", a deletion in the
//       fullest sub-bank or bank), a moment apart, and writes nothing.
//       The kind "names" races the other process for names instead: it
//       renames the presets "Random..." of Lib/<work>, the sub-banks
//       "SubRandom..." of Lib and the banks "BankRandom..." to the first of
//       "Same0", "Same1", ... (or "SameSub<k>", "SameBank<k>") that its own
//       lists do not show, as a user picks a name the editor does not refuse,
//       and saves new presets in Lib/<work>, new sub-banks in Lib and new
//       banks. No name it gives is ever given up, so every answer stays true
//       to the end. Its sounds' volumes are k / 4096 with k < 2900 of the
//       seed's parity. It writes only
//         ok <bank>/<sub-bank>/<preset> <volume>   (what now holds that sound)
//         refused <the warning shown>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/LumoBrakVInterface.h"
#include "platform/vst2/VstPluginEntry.h"
#include "plugin/LumoBrakV.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "plugin/model/ParameterIds.h"
#include "presets/BankLibrary.h"
#include "presets/CrossProcessLock.h"
#include "presets/EntryIdentity.h"
#include "presets/LibraryLock.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/support/KillAtRename.h"
#include "tests/support/LibraryTree.h"

namespace {

using lumo::plugin::PresetSession;

std::FILE* answers = nullptr;
lumo::presets::RecordingUserDialogs* dialogsShown = nullptr;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), answers);
  std::fflush(answers);
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

BankLibrary& library() { return *lumo::plugin::processWideState().theBankLibrary; }

struct Position {
  int32_t bank = -1, subBank = -1, preset = -1;
  bool found() const { return preset >= 0; }
};

class Driver {
 public:
  Driver(LumoBrakV& plugin, std::string tag, unsigned seed, std::string work)
      : plugin_(plugin), tag_(std::move(tag)), work_(std::move(work)), random_(seed), parity_(int(seed % 2)) {}

  void run(const std::string& kind, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      // The editor takes up other processes' changes every few idles: the
      // lists this process works from are often not the latest.
      // (Every change takes them up as well, so a host that changes more
      // than it idles, "churn", takes them up seldom besides.)
      if (chance(kind == "churn" ? 5 : 50)) library().syncWithOtherInstances();
      const std::string op = kind == "mixed" ? pickMixed() : kind;
      if (op == "new-preset") newPreset("Shared");
      else if (op == "new-subbank") newSubBank();
      else if (op == "save-over") saveOver();
      else if (op == "rename") rename();
      else if (op == "delete" && !remove()) newPreset(work_);  // something to delete next
      else if (op == "map") mapChange();
      else if (op == "names") raceForNames();
      else if (op == "churn") churn();
      if (op == "churn") pause();
    }
    say("done");
  }

  // One change of the kind "churn", then "done".
  void churnOnce() {
    churn();
    say("done");
  }

 private:
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

  std::string pickMixed() {
    const int roll = std::uniform_int_distribution<int>(0, 99)(random_);
    if (roll < 35) return "new-preset";
    if (roll < 55) return "save-over";
    if (roll < 68) return "rename";
    if (roll < 82) return "delete";
    if (roll < 88) return "new-subbank";
    return "map";
  }

  // A fresh sound: the volume is the operation's mark in the preset file.
  std::string newSound() {
    const float volume = float(++sounds_ % 4000 + 1) / 4096.0f;
    plugin_.setParameter(lumo::plugin::VOLUME, volume);
    return volumeNow();
  }
  std::string volumeNow() const {
    char text[32];
    std::snprintf(text, sizeof text, "%e", double(plugin_.getParameter(lumo::plugin::VOLUME)));
    return text;
  }

  std::string currentEntry() const {
    constexpr int kCapacity = lumo::plugin::PresetSession::kPresetNameCapacity;
    char b[kCapacity], s[kCapacity], p[kCapacity];
    plugin_.presetSession().copyCurrentNames(b, s, p);
    return std::string(s) + "/" + p;
  }

  // Where the lists this process holds now put an entry.
  Position find(const std::string& subBank, const std::string& preset = std::string()) const {
    Position at;
    at.bank = library().findBank("Lib");
    for (int32_t s = 0; at.bank >= 0 && s < library().getSubBankCount(at.bank); ++s)
      if (library().getSubBankName(at.bank, s) == subBank) at.subBank = s;
    for (int32_t i = 0; at.subBank >= 0 && i < library().getPresetCount(at.bank, at.subBank); ++i)
      if (library().getPresetName(at.bank, at.subBank, i) == preset) at.preset = i;
    return at;
  }

  // A preset this process may change: one of its work sub-bank or one it made.
  bool pickOwn(std::string& subBank, std::string& preset) {
    std::vector<std::pair<std::string, std::string>> candidates;
    const Position work = find(work_);
    for (int32_t i = 0; work.subBank >= 0 && i < library().getPresetCount(work.bank, work.subBank); ++i)
      candidates.emplace_back(work_, library().getPresetName(work.bank, work.subBank, i));
    for (const auto& [sub, name] : made_) candidates.emplace_back(sub, name);
    if (candidates.empty()) return false;
    const auto& picked = candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random_)];
    subBank = picked.first;
    preset = picked.second;
    return true;
  }

  void forget(const std::string& subBank, const std::string& preset) {
    for (auto it = made_.begin(); it != made_.end(); ++it)
      if (it->first == subBank && it->second == preset) {
        made_.erase(it);
        return;
      }
  }

  void newPreset(const std::string& subBank) {
    const Position at = find(subBank);
    if (at.subBank < 0) return;
    const std::string volume = newSound();
    say("try new " + subBank + " " + volume);
    if (plugin_.presetSession().saveAsNewPreset(at.bank, at.subBank) != 0) return say("failed");
    const std::string entry = currentEntry();
    made_.emplace_back(entry.substr(0, entry.find('/')), entry.substr(entry.find('/') + 1));
    say("ok preset " + entry + " " + volume);
  }

  void newSubBank() {
    const int32_t bank = library().findBank("Lib");
    if (bank < 0) return;
    const std::string volume = newSound();
    say("try new * " + volume);
    if (plugin_.presetSession().saveAsNewSubBank(bank) != 0) return say("failed");
    const std::string entry = currentEntry();
    made_.emplace_back(entry.substr(0, entry.find('/')), entry.substr(entry.find('/') + 1));
    say("ok preset " + entry + " " + volume);
  }

  void saveOver() {
    std::string subBank, preset;
    if (!pickOwn(subBank, preset)) return;
    const Position at = find(subBank, preset);
    if (!at.found()) return;
    const std::string volume = newSound();
    say("try preset " + subBank + "/" + preset + " " + volume);
    if (plugin_.presetSession().savePresetTextAt(at.bank, at.subBank, at.preset) != 0) return say("failed");
    say("ok preset " + currentEntry() + " " + volume);
  }

  void rename() {
    std::string subBank, preset;
    if (!pickOwn(subBank, preset)) return;
    const Position at = find(subBank, preset);
    if (!at.found()) return;
    // As a user does: select the preset, type its new name, save. A list
    // that is not the latest may show another preset there: then no save.
    plugin_.presetSession().selectPreset(at.bank, at.subBank, at.preset);
    if (currentEntry() != subBank + "/" + preset) return;
    const std::string renamed = tag_ + "-" + std::to_string(++names_);
    plugin_.presetSession().setCurrentNames("Lib", subBank.c_str(), renamed.c_str());
    const std::string volume = newSound();
    say("try gone " + subBank + "/" + preset);
    say("try preset " + subBank + "/" + renamed + " " + volume);
    if (plugin_.presetSession().savePresetText() != 0) return say("failed");
    forget(subBank, preset);
    made_.emplace_back(subBank, renamed);
    say("ok gone " + subBank + "/" + preset);
    say("ok preset " + currentEntry() + " " + volume);
  }

  // False when there was nothing to delete.
  bool remove() {
    std::string subBank, preset;
    if (!pickOwn(subBank, preset)) return false;
    const Position at = find(subBank, preset);
    // The last preset of a sub-bank stays: the next start's repair would
    // give an empty sub-bank a default preset.
    if (!at.found() || library().getPresetCount(at.bank, at.subBank) < 2) return false;
    say("try gone " + subBank + "/" + preset);
    if (plugin_.presetSession().deletePreset(at.bank, at.subBank, at.preset) != 0) {
      say("failed");
      return true;
    }
    forget(subBank, preset);
    say("ok gone " + subBank + "/" + preset);
    return true;
  }

  void mapChange() {
    IControlManager& maps = plugin_.controlMaps();
    const std::string name = tag_ + "-m" + std::to_string(++names_);
    try {
      if (!maps_.empty() && chance(40)) {
        const std::string old = maps_[std::uniform_int_distribution<std::size_t>(0, maps_.size() - 1)(random_)];
        maps.selectConfiguration(old);
        if (maps.currentConfigurationName() != old) return;
        say("try unmap " + old);
        say("try map " + name);
        maps.renameCurrentConfiguration(name);
        maps_.erase(std::find(maps_.begin(), maps_.end(), old));
        say("ok unmap " + old);
      } else {
        say("try map " + name);
        maps.createConfiguration(name);
      }
      maps_.push_back(name);
      say("ok map " + name + " " + std::to_string(plugin_.controlMaps().currentMapId()));
    } catch (...) {
      say("failed");  // refused
    }
  }

  // ---- the race for names ----

  // The first of <stem>0, <stem>1, ... that `shown` lacks.
  static std::string firstFree(const std::string& stem, const std::vector<std::string>& shown) {
    for (int k = 0;; ++k) {
      const std::string name = stem + std::to_string(k);
      if (std::find(shown.begin(), shown.end(), name) == shown.end()) return name;
    }
  }
  static bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

  std::vector<std::string> bankNames() const {
    std::vector<std::string> names;
    for (int32_t b = 0; b < library().realBankCount(); ++b) names.push_back(library().getBankName(b));
    return names;
  }
  std::vector<std::string> subBankNames(int32_t bank) const {
    std::vector<std::string> names;
    for (int32_t s = 0; s < library().getSubBankCount(bank); ++s) names.push_back(library().getSubBankName(bank, s));
    return names;
  }
  std::vector<std::string> presetNames(int32_t bank, int32_t subBank) const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < library().getPresetCount(bank, subBank); ++i)
      names.push_back(library().getPresetName(bank, subBank, i));
    return names;
  }
  std::string entryPath() const {
    constexpr int kCapacity = lumo::plugin::PresetSession::kPresetNameCapacity;
    char b[kCapacity], s[kCapacity], p[kCapacity];
    plugin_.presetSession().copyCurrentNames(b, s, p);
    return std::string(b) + "/" + s + "/" + p;
  }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
  }
  // A sound no other process makes: odd or even steps by the seed.
  void markNewSound() {
    const int k = (2 * ++sounds_ + parity_) % 2900 + 1;
    plugin_.setParameter(lumo::plugin::VOLUME, float(k) / 4096.0f);
  }
  void answer(int32_t result) {
    if (result == 0) say("ok " + entryPath() + " " + volumeNow());
    else say("refused " + (dialogsShown->shown().empty() ? std::string() : dialogsShown->shown().back().text.toStdString()));
  }

  void raceForNames() {
    const int roll = std::uniform_int_distribution<int>(0, 99)(random_);
    const int32_t lib = library().findBank("Lib");
    const int32_t work = lib >= 0 ? library().bankAt(lib)->findSubBank(work_) : -1;
    if (work < 0) return;
    dialogsShown->forget();
    PresetSession& session = plugin_.presetSession();
    if (roll < 45) {  // rename a preset
      std::vector<int32_t> candidates;
      const std::vector<std::string> shown = presetNames(lib, work);
      for (int32_t i = 0; i < int32_t(shown.size()); ++i)
        if (startsWith(shown[std::size_t(i)], "Random")) candidates.push_back(i);
      if (candidates.empty()) return;
      const int32_t preset = pick(candidates);
      renameAt(lib, work, preset, 2, firstFree("Same", shown));
    } else if (roll < 55) {  // rename a sub-bank
      std::vector<int32_t> candidates;
      const std::vector<std::string> shown = subBankNames(lib);
      for (int32_t s = 0; s < int32_t(shown.size()); ++s)
        if (startsWith(shown[std::size_t(s)], "SubRandom")) candidates.push_back(s);
      if (candidates.empty()) return;
      renameAt(lib, pick(candidates), 0, 1, firstFree("SameSub", shown));
    } else if (roll < 65) {  // rename a bank
      std::vector<int32_t> candidates;
      const std::vector<std::string> shown = bankNames();
      for (int32_t b = 0; b < int32_t(shown.size()); ++b)
        if (startsWith(shown[std::size_t(b)], "BankRandom")) candidates.push_back(b);
      if (candidates.empty()) return;
      renameAt(pick(candidates), 0, 0, 0, firstFree("SameBank", shown));
    } else if (roll < 85) {
      markNewSound();
      answer(session.saveAsNewPreset(lib, work));
    } else if (roll < 93) {
      markNewSound();
      answer(session.saveAsNewSubBank(lib));
    } else {
      markNewSound();
      answer(session.saveAsNewBank());
    }
  }

  // As a user renames: select the entry's preset (its sound is loaded), type
  // the new name of one level (0 bank, 1 sub-bank, 2 preset), save.
  void renameAt(int32_t bank, int32_t subBank, int32_t preset, int level, const std::string& name) {
    const std::string expected = library().getBankName(bank) + "/" + library().getSubBankName(bank, subBank) + "/" +
                                 library().getPresetName(bank, subBank, preset);
    PresetSession& session = plugin_.presetSession();
    session.selectPreset(bank, subBank, preset);
    if (entryPath() != expected) return;  // lists not the latest showed another entry there
    constexpr int kCapacity = PresetSession::kPresetNameCapacity;
    char names[3][kCapacity];
    session.copyCurrentNames(names[0], names[1], names[2]);
    std::snprintf(names[level], kCapacity, "%s", name.c_str());
    session.setCurrentNames(names[0], names[1], names[2]);
    answer(session.savePresetText());
  }

  // ---- changes at every level ----

  // One change, as a user makes it through the editor, of any user bank
  // this process's lists show: a new bank, sub-bank or preset, a save over a
  // preset, a rename of a bank, sub-bank or preset, a deletion of one (as
  // far as the tool bar lets it: never the last of its level by these
  // lists), a "Save As" over a preset, as a new preset or a new sub-bank, or
  // a tidying up (tidyUp).
  void churn() {
    std::vector<int32_t> userBanks;
    for (int32_t b = 0; b < library().realBankCount(); ++b)
      if (library().isUserBank(b)) userBanks.push_back(b);
    if (userBanks.empty()) return;
    const int32_t bank = pick(userBanks);
    const int32_t subBanks = library().getSubBankCount(bank);
    const int32_t subBank = subBanks > 0 ? std::uniform_int_distribution<int32_t>(0, subBanks - 1)(random_) : -1;
    const int32_t presets = subBank >= 0 ? library().getPresetCount(bank, subBank) : 0;
    const int32_t preset = presets > 0 ? std::uniform_int_distribution<int32_t>(0, presets - 1)(random_) : -1;
    PresetSession& session = plugin_.presetSession();
    LumoBrakVInterface toolbar(&plugin_.editorServices());
    const int roll = std::uniform_int_distribution<int>(0, 99)(random_);
    markNewSound();
    if (roll < 3) {
      toolbar.saveAsNewBank();
    } else if (roll < 8) {
      toolbar.saveAsNewSubBank(bank);
    } else if (roll < 18) {
      if (subBank >= 0) toolbar.saveAsNewPreset(bank, subBank);
    } else if (roll < 28) {
      if (preset >= 0 && session.selectPreset(bank, subBank, preset) == 0) {
        markNewSound();
        session.savePresetText();
      }
    } else if (roll < 43) {
      if (preset < 0 || session.selectPreset(bank, subBank, preset) != 0) return;
      constexpr int kCapacity = PresetSession::kPresetNameCapacity;
      char names[3][kCapacity];
      session.copyCurrentNames(names[0], names[1], names[2]);
      const int level = roll < 36 ? 2 : roll < 40 ? 1 : 0;
      std::snprintf(names[level], kCapacity, "%s%d", tag_.c_str(), ++names_);
      session.setCurrentNames(names[0], names[1], names[2]);
      session.savePresetText();
    } else if (roll < 53) {
      if (preset >= 0) toolbar.deletePresetIfAllowed(bank, subBank, preset);
    } else if (roll < 59) {
      if (subBank >= 0) toolbar.deleteSubBankIfAllowed(bank, subBank);
    } else if (roll < 63) {
      toolbar.deleteBankIfAllowed(bank);
    } else if (roll < 68) {
      if (preset >= 0) toolbar.saveToSlot(bank, subBank, preset);
    } else if (roll < 71) {
      if (subBank >= 0) toolbar.saveToSlot(bank, subBank, presets);
    } else if (roll < 73) {
      toolbar.saveToSlot(bank, subBanks, 0);
    } else {
      tidyUp(toolbar, roll < 90);
    }
  }

  // A user's moment between two clicks, in which other hosts change the
  // library and this one's lists stay as they were.
  void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 8)(random_)));
  }

  // One deletion in the user sub-bank with the most presets (or the user
  // bank with the most sub-banks), where another host tidying up is likely
  // deleting too.
  void tidyUp(LumoBrakVInterface& toolbar, bool presets) {
    int32_t fullest = -1, fullestSub = -1, most = 1;
    for (int32_t b = 0; b < library().realBankCount(); ++b) {
      if (!library().isUserBank(b)) continue;
      for (int32_t s = 0; s < library().getSubBankCount(b); ++s) {
        const int32_t count = presets ? library().getPresetCount(b, s) : library().getSubBankCount(b);
        if (count > most) most = count, fullest = b, fullestSub = s;
      }
    }
    if (fullest < 0) return;
    const int32_t at = std::uniform_int_distribution<int32_t>(0, most - 1)(random_);
    if (presets) toolbar.deletePresetIfAllowed(fullest, fullestSub, at);
    else toolbar.deleteSubBankIfAllowed(fullest, at);
  }

  LumoBrakV& plugin_;
  std::string tag_;
  std::string work_;
  std::mt19937 random_;
  int sounds_ = 0;
  int names_ = 0;
  int parity_ = 0;
  std::vector<std::pair<std::string, std::string>> made_;  // sub-bank, preset
  std::vector<std::string> maps_;
};

// The text of the last box shown since `forget` (choosers and questions
// are no boxes), after a blank; "" when none was.
std::string lastBox() {
  using Kind = lumo::presets::RecordingUserDialogs::Kind;
  const auto& shown = dialogsShown->shown();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (it->kind == Kind::Warning || it->kind == Kind::PostedWarning) return " " + it->text.toStdString();
  return {};
}

// Loads every preset the lists show now ("All" included), one by one, as a
// user picks each in the menus: "<failed> of <tried>" and, for each that
// failed or shows nothing to load, " | <bank>/<sub-bank>/<preset>" (a
// sub-bank listed without a preset as "<bank>/<sub-bank>/-", a bank without
// a sub-bank as "<bank>/-", so a library without a bank as "All/-").
std::string loadEveryListedEntry(PresetSession& session) {
  struct Listed {
    int32_t bank, subBank, preset;
    std::string names;
  };
  std::vector<Listed> entries;
  std::string failures;
  int failed = 0;
  {
    const lumo::presets::LibraryLock lock;
    for (int32_t b = 0; b < library().bankCount(); ++b) {
      const std::string bank = library().getBankName(b);
      if (library().getSubBankCount(b) == 0) {  // "All" too: the library has no bank
        ++failed;
        failures += " | " + bank + "/-";
      }
      for (int32_t s = 0; s < library().getSubBankCount(b); ++s) {
        const std::string subBank = bank + "/" + library().getSubBankName(b, s);
        if (library().getPresetCount(b, s) <= 0) {
          ++failed;
          failures += " | " + subBank + "/-";
        }
        for (int32_t i = 0; i < library().getPresetCount(b, s); ++i)
          entries.push_back({b, s, i, subBank + "/" + library().getPresetName(b, s, i)});
      }
    }
  }
  int tried = failed;
  for (const Listed& entry : entries) {
    ++tried;
    dialogsShown->forget();
    if (session.selectPreset(entry.bank, entry.subBank, entry.preset) != 0) {
      ++failed;
      failures += " | " + entry.names;
    }
  }
  return std::to_string(failed) + " of " + std::to_string(tried) + failures;
}

std::string toHex(const void* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t k = 0; k < size; ++k) {
    const unsigned char byte = static_cast<const unsigned char*>(bytes)[k];
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

std::string fromHex(const std::string& text) {
  std::string bytes;
  for (std::size_t k = 0; k + 1 < text.size(); k += 2) bytes += char(std::stoi(text.substr(k, 2), nullptr, 16));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Only the answers go to the standard output.
  answers = ::fdopen(::dup(STDOUT_FILENO), "w");
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  lumo::presets::FolderMarks marks;
  bool onCue = false;
  int dieAtStart = 0;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--on-cue") == 0) onCue = true;
    if (std::strcmp(argv[k], "--without-birth-times") == 0) marks.birthTimes = false;
    if (std::strcmp(argv[k], "--without-generations") == 0) marks.generations = false;
    if (std::strcmp(argv[k], "--die-after-renames") == 0 && k + 1 < argc) dieAtStart = std::atoi(argv[++k]);
  }
  lumo::presets::askForFolderMarks(marks);
  // Armed before the plug-in is made: the kill may come in its start.
  if (dieAtStart > 0) lumo::testing::killAfterRenames(dieAtStart);
  if (onCue) {
    say("loaded");
    std::string cue;
    if (!std::getline(std::cin, cue) || cue != "start") return 1;
  }
  lumo::presets::RecordingUserDialogs dialogs;
  lumo::presets::ScopedUserDialogs scoped(dialogs);
  dialogsShown = &dialogs;
  std::unique_ptr<LumoBrakV> plugin(static_cast<LumoBrakV*>(createEffectInstance(&hostCallback)));
  if (!plugin) return 1;
  say("ready");

  std::vector<std::unique_ptr<lumo::presets::CrossProcessLock>> held;
  std::thread libraryHolder;
  std::promise<void> letTheLibraryGo;
  const auto releaseTheLibrary = [&] {
    if (!libraryHolder.joinable()) return;
    letTheLibraryGo.set_value();
    libraryHolder.join();
  };
  std::unique_ptr<LumoBrakV> further;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "entries") {
      const lumo::presets::LibraryLock lock;
      say(lumo::testing::listedEntries(library()));
    } else if (command == "load-all") {
      say(loadEveryListedEntry(plugin->presetSession()));
    } else if (command == "maps") {
      IControlManager& maps = plugin->controlMaps();
      std::string text = std::to_string(maps.configurationCount());
      for (const std::string& name : maps.configurationNames()) {
        maps.selectConfiguration(name);
        text += " " + name + ":" + std::to_string(plugin->controlMaps().currentMapId());
      }
      say(text);
    } else if (command == "new-map") {
      std::string name;
      words >> name;
      try {
        plugin->controlMaps().createConfiguration(name);
        say("ok map " + name + " " + std::to_string(plugin->controlMaps().currentMapId()));
      } catch (const std::exception& error) {
        say(std::string("failed ") + error.what());
      }
    } else if (command == "hold") {
      const char* data = std::getenv("LUMO_DATA_DIR");
      held.emplace_back(std::make_unique<lumo::presets::CrossProcessLock>(library().lockFilePath(),
                                                                          std::chrono::milliseconds(10000)));
      held.emplace_back(std::make_unique<lumo::presets::CrossProcessLock>(
          std::string(data != nullptr ? data : "") + "/control/configurations.lock", std::chrono::milliseconds(10000)));
      say(held[0]->held() && held[1]->held() ? "held" : "busy");
    } else if (command == "release") {
      held.clear();
      say("released");
    } else if (command == "open-instance") {
      further.reset(static_cast<LumoBrakV*>(createEffectInstance(&hostCallback)));
      say(further ? "opened" : "failed");
    } else if (command == "close-instance") {
      further.reset();
      say("closed");
    } else if (command == "problems") {
      for (const std::string& problem : plugin->controlMaps().configurationProblems()) say(problem);
      say("end");
    } else if (command == "assign") {
      int32_t type = 0, controller = 0, parameter = 0;
      words >> type >> controller >> parameter;
      try {
        plugin->controlMaps().assignControl(type, controller, parameter);
        say("assigned");
      } catch (const std::exception& error) {
        say(std::string("failed ") + error.what());
      }
    } else if (command == "assigned") {
      int32_t parameter = 0;
      words >> parameter;
      IControlManager& maps = plugin->controlMaps();
      say(std::to_string(maps.controllerTypeForParameter(parameter)) + " " +
          std::to_string(maps.controllerForParameter(parameter)));
    } else if (command == "rename-bank") {
      std::string sub, preset, renamed, volume;
      words >> sub >> preset >> renamed >> volume;
      int32_t saved = 1;
      {
        // The boxes come once the library is let go.
        const lumo::presets::LibraryLock lock;
        const int32_t bank = library().findBank("Lib");
        int32_t s = -1, i = -1;
        for (int32_t k = 0; bank >= 0 && k < library().getSubBankCount(bank); ++k)
          if (library().getSubBankName(bank, k) == sub) s = k;
        for (int32_t k = 0; s >= 0 && k < library().getPresetCount(bank, s); ++k)
          if (library().getPresetName(bank, s, k) == preset) i = k;
        dialogs.forget();
        plugin->presetSession().selectPreset(bank, s, i);
        if (!volume.empty()) plugin->setParameter(lumo::plugin::VOLUME, std::stof(volume));
        plugin->presetSession().setCurrentNames(renamed.c_str(), sub.c_str(), preset.c_str());
        saved = plugin->presetSession().savePresetText();
      }
      say(std::to_string(saved) + (dialogs.shown().empty() ? "" : " " + dialogs.shown().back().text.toStdString()));
    } else if (command == "select") {
      std::string bank, sub, preset;
      words >> bank >> sub >> preset;
      const lumo::presets::LibraryLock lock;
      const int32_t b = library().findBank(bank);
      const int32_t s = b >= 0 ? library().bankAt(b)->findSubBank(sub) : -1;
      const int32_t i = s >= 0 ? library().bankAt(b)->subBankAt(s)->findPreset(preset) : -1;
      say(i < 0 ? "no such preset" : std::to_string(plugin->presetSession().selectPreset(b, s, i)));
    } else if (command == "select-in-all") {
      std::string sub;
      int32_t k = 0;
      words >> sub >> k;
      const lumo::presets::LibraryLock lock;
      const int32_t all = library().realBankCount();
      const int32_t s = library().bankAt(all)->findSubBank(sub);
      say(s < 0 ? "no such sub-bank" : std::to_string(plugin->presetSession().selectPreset(all, s, k)));
    } else if (command == "hold-library") {
      releaseTheLibrary();
      letTheLibraryGo = std::promise<void>();
      std::promise<void> holding;
      libraryHolder = std::thread([&holding, letGo = letTheLibraryGo.get_future()] {
        const lumo::presets::LibraryLock lock;
        holding.set_value();
        letGo.wait();
      });
      holding.get_future().wait();
      say("held library");
    } else if (command == "release-library") {
      releaseTheLibrary();
      say("released library");
    } else if (command == "await-worker") {
      say(plugin->waitForPresetWorker(10000) ? "idle" : "busy");
    } else if (command == "rename-current") {
      int level = 0;
      std::string renamed;
      words >> level >> renamed;
      PresetSession& session = plugin->presetSession();
      constexpr int kCapacity = PresetSession::kPresetNameCapacity;
      char names[3][kCapacity];
      session.copyCurrentNames(names[0], names[1], names[2]);
      const bool taken = level == 0   ? session.hasBankNamed(renamed.c_str())
                         : level == 1 ? session.bankHasSubBank(renamed.c_str(), session.currentBankIndex())
                                      : session.subBankHasPreset(renamed.c_str(), session.currentBankIndex(),
                                                                 session.currentSubBankIndex());
      if (taken) {
        say("taken");
        continue;
      }
      std::snprintf(names[level], kCapacity, "%s", renamed.c_str());
      dialogs.forget();
      session.setCurrentNames(names[0], names[1], names[2]);
      const int32_t saved = session.savePresetText();
      say(std::to_string(saved) + (dialogs.shown().empty() ? "" : " " + dialogs.shown().back().text.toStdString()));
    } else if (command == "edit") {
      std::string volume;
      words >> volume;
      plugin->setParameter(lumo::plugin::VOLUME, std::stof(volume));
      say("edited");
    } else if (command == "save") {
      std::string volume;
      words >> volume;
      if (!volume.empty()) plugin->setParameter(lumo::plugin::VOLUME, std::stof(volume));
      dialogs.forget();
      const int32_t saved = plugin->presetSession().savePresetText();
      say(std::to_string(saved) + (dialogs.shown().empty() ? "" : " " + dialogs.shown().back().text.toStdString()));
    } else if (command == "save-new") {
      std::string bank, sub, volume;
      words >> bank >> sub >> volume;
      if (!volume.empty()) plugin->setParameter(lumo::plugin::VOLUME, std::stof(volume));
      int32_t b = -1, s = -1;
      {
        const lumo::presets::LibraryLock lock;
        b = library().findBank(bank);
        s = b >= 0 ? library().bankAt(b)->findSubBank(sub) : -1;
      }
      PresetSession& session = plugin->presetSession();
      const int32_t saved = s < 0 ? 1 : session.saveAsNewPreset(b, s);
      constexpr int kCapacity = PresetSession::kPresetNameCapacity;
      char names[3][kCapacity];
      session.copyCurrentNames(names[0], names[1], names[2]);
      say(std::to_string(saved) + " " + names[0] + "/" + names[1] + "/" + names[2]);
    } else if (command == "delete") {
      std::string bank, sub, preset;
      words >> bank >> sub >> preset;
      const lumo::presets::LibraryLock lock;
      PresetSession& session = plugin->presetSession();
      const int32_t b = library().findBank(bank);
      const int32_t s = b >= 0 && !sub.empty() ? library().bankAt(b)->findSubBank(sub) : -1;
      const int32_t i = s >= 0 && !preset.empty() ? library().bankAt(b)->subBankAt(s)->findPreset(preset) : -1;
      if (b < 0 || (!sub.empty() && s < 0) || (!preset.empty() && i < 0)) say("no such entry");
      else if (sub.empty()) say(std::to_string(session.deleteBank(b)));
      else if (preset.empty()) say(std::to_string(session.deleteSubBank(b, s)));
      else say(std::to_string(session.deletePreset(b, s, i)));
    } else if (command == "toolbar-delete" || command == "toolbar-export" || command == "toolbar-new") {
      // What the tool bar's menus ask of the editor's instrument for the
      // entry the session stands on.
      int level = 0;
      std::string argument;
      words >> level >> argument;
      LumoBrakVInterface toolbar(&plugin->editorServices());
      const PresetSession& session = plugin->presetSession();
      const int32_t b = session.currentBankIndex(), s = session.currentSubBankIndex();
      dialogs.forget();
      std::string answer = "done";
      if (command == "toolbar-delete") {
        if (level == 0) toolbar.deleteBankIfAllowed(b);
        else if (level == 1) toolbar.deleteSubBankIfAllowed(b, s);
        else toolbar.deletePresetIfAllowed(b, s, session.currentPresetIndex());
      } else if (command == "toolbar-export") {
        dialogs.fileToSave = juce::File(juce::String::fromUTF8(argument.c_str()));
        if (level == 0) toolbar.exportBank();
        else if (level == 1) toolbar.exportSubBank();
        else toolbar.exportPreset();
      } else {
        plugin->setParameter(lumo::plugin::VOLUME, std::stof(argument));
        if (level == 2) toolbar.saveToSlot(b, s, session.currentPresetIndex());
        else answer = std::to_string(level == 0 ? toolbar.saveAsNewSubBank(b) : toolbar.saveAsNewPreset(b, s));
      }
      say(answer + lastBox());
    } else if (command == "save-as") {
      std::string bank, sub, preset, volume;
      words >> bank >> sub >> preset >> volume;
      int32_t b = -1, s = -1, i = -1;
      {
        const lumo::presets::LibraryLock lock;
        b = library().findBank(bank);
        if (b >= 0) s = sub == "new" ? library().getSubBankCount(b) : library().bankAt(b)->findSubBank(sub);
        if (s >= 0 && sub != "new")
          i = preset == "new" ? library().getPresetCount(b, s) : library().bankAt(b)->subBankAt(s)->findPreset(preset);
        if (sub == "new") i = 0;
      }
      if (b < 0 || s < 0 || i < 0) {
        say("no such entry");
        continue;
      }
      plugin->setParameter(lumo::plugin::VOLUME, std::stof(volume));
      LumoBrakVInterface toolbar(&plugin->editorServices());
      dialogs.forget();
      toolbar.saveToSlot(b, s, i);
      say("done" + lastBox());
    } else if (command == "names") {
      constexpr int kCapacity = PresetSession::kPresetNameCapacity;
      char names[3][kCapacity];
      plugin->presetSession().copyCurrentNames(names[0], names[1], names[2]);
      say(std::string(names[0]) + "/" + names[1] + "/" + names[2]);
    } else if (command == "where") {
      const lumo::presets::LibraryLock lock;
      const PresetSession& session = plugin->presetSession();
      const int32_t b = session.currentBankIndex(), s = session.currentSubBankIndex();
      say(session.bankName(b) + "/" + session.subBankName(b, s) + "/" +
          session.presetName(b, s, session.currentPresetIndex()));
    } else if (command == "sync") {
      library().syncWithOtherInstances();
      say("synced");
    } else if (command == "file-limit") {
      rlim_t bytes = 0;
      words >> bytes;
      std::signal(SIGXFSZ, SIG_IGN);  // a write beyond fails with EFBIG, as on a full disk
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = bytes;
      say(::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "limited" : "refused");
    } else if (command == "chunk") {
      void* data = nullptr;
      const VstInt32 size = plugin->getChunk(&data, false);
      say(toHex(data, std::size_t(size)));
    } else if (command == "restore") {
      std::string hex;
      words >> hex;
      std::string bytes = fromHex(hex);
      plugin->setChunk(bytes.data(), VstInt32(bytes.size()), false);
      say(std::to_string(plugin->controlMaps().currentMapId()));
    } else if (command == "save-beside-chunk") {
      // The host's GUI thread saves while its other thread restores a
      // project: the chunk must not wait behind the save's wait.
      void* data = nullptr;
      const VstInt32 size = plugin->getChunk(&data, false);
      const std::string bytes(static_cast<const char*>(data), std::size_t(size));
      std::promise<int32_t> savedAnswer;
      std::thread saver([&] { savedAnswer.set_value(plugin->presetSession().savePresetText()); });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the save is waiting by now
      const auto begun = std::chrono::steady_clock::now();
      plugin->setChunk(const_cast<char*>(bytes.data()), size, false);
      say("chunk " + std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()));
      say("saved " + std::to_string(savedAnswer.get_future().get()));
      saver.join();
    } else if (command == "churn") {
      std::string tag;
      unsigned seed = 0;
      words >> tag >> seed;
      Driver(*plugin, tag, seed, std::string()).churnOnce();
    } else if (command == "run") {
      std::string kind, tag, work;
      double seconds = 0;
      unsigned seed = 0;
      words >> kind >> seconds >> tag >> seed >> work;
      Driver(*plugin, tag, seed, work).run(kind, seconds);
    } else if (command == "sync") {
      library().syncWithOtherInstances();
      say("synced");
    } else if (command == "delete-bank") {
      std::string bank;
      words >> bank;
      say(std::to_string(plugin->presetSession().deleteBank(library().findBank(bank))));
    } else if (command == "die-after-renames") {
      int count = 0;
      words >> count;
      lumo::testing::killAfterRenames(count);
      say("armed");
    } else if (command == "die-before-renames") {
      int count = 0;
      words >> count;
      lumo::testing::killBeforeRenames(count);
      say("armed");
    } else if (command == "stop-after-renames") {
      int count = 0;
      words >> count;
      lumo::testing::stopAfterRenames(count);
      say("armed");
    } else if (command == "renames-made") {
      say(std::to_string(lumo::testing::renamesMade.load()));
    } else if (command == "quit") {
      break;
    } else {
      say("unknown command");
    }
  }
  held.clear();
  releaseTheLibrary();
  further.reset();
  plugin.reset();
  return 0;
}
