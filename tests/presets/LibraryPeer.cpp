// A second process on the same data folder ($LUMO_DATA_DIR): it holds one
// bank library and answers one line per command read from its standard
// input, so tests can drive several processes side by side.
//
//   instance              -> the instance number
//   count                 -> the running-instance count
//   create-bank <name>    -> the final name (sub-bank "Main", preset "Init"),
//                            or "failed <code>"
//   delete-bank <name>    -> "deleted", or "failed <code>"
//   rename-bank <name> <new>
//                         -> "renamed", or "failed <code>"
//   rename-preset <bank> <sub-bank> <preset> <new>
//                         -> "renamed", or "failed <code>"
//   delete-subbank <bank> <sub-bank>
//                         -> "deleted", or "failed <code>"
//   sync                  -> the notifications heard, e.g. "banks,subBanks,presets"
//   banks                 -> the bank names, comma-separated
//   entries               -> every listed preset as "<bank>/<sub-bank>/<preset>",
//                            comma-separated
//   renames               -> how many renames this process made so far
//   die-after-renames <n> -> "armed": the process kills itself (SIGKILL, as
//                            kill -9 would) right after its n-th rename from
//                            now, wherever a change is then
//   hold                  -> "held" once it holds the library for a change
//                            (the data folder's lock file), until "release"
//   release               -> "released"
//   quit                  -> ends the process, releasing the library

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "presets/BankLibrary.h"
#include "presets/PresetFileSettings.h"
#include "tests/support/KillAtRename.h"
#include "tests/support/RecordingListener.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
}

int32_t subBankNamed(const BankLibrary& library, int32_t bank, const std::string& name) {
  for (int32_t s = 0; s < library.getSubBankCount(bank); ++s)
    if (library.getSubBankName(bank, s) == name) return s;
  return -1;
}

int32_t presetNamed(const BankLibrary& library, int32_t bank, int32_t subBank, const std::string& name) {
  for (int32_t i = 0; i < library.getPresetCount(bank, subBank); ++i)
    if (library.getPresetName(bank, subBank, i) == name) return i;
  return -1;
}

}  // namespace

int main() {
  lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();
  BankLibrary library(&settings);
  lumo::testing::RecordingListener listener;
  library.addListener(&listener);
  std::cout << "ready" << std::endl;

  std::optional<BankLibrary::ChangeScope> held;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command >> argument;
    std::vector<std::string> more;
    for (std::string word; words >> word;) more.push_back(word);
    if (command == "instance") {
      std::cout << library.instanceNumber() << std::endl;
    } else if (command == "count") {
      std::cout << library.countRunningInstances() << std::endl;
    } else if (command == "create-bank") {
      std::string sub = "Main", preset = "Init";
      const int32_t created = library.createBank(argument, sub, preset);
      if (created == 0) std::cout << argument << std::endl;
      else std::cout << "failed " << created << std::endl;
    } else if (command == "delete-bank") {
      const int32_t deleted = library.deleteBank(library.findBank(argument));
      if (deleted == 0) std::cout << "deleted" << std::endl;
      else std::cout << "failed " << deleted << std::endl;
    } else if (command == "rename-bank" && more.size() == 1) {
      const int32_t renamed = library.renameBank(more[0], library.findBank(argument));
      if (renamed == 0) std::cout << "renamed" << std::endl;
      else std::cout << "failed " << renamed << std::endl;
    } else if (command == "rename-preset" && more.size() == 3) {
      const int32_t b = library.findBank(argument);
      const int32_t s = subBankNamed(library, b, more[0]);
      const int32_t renamed = library.renamePreset(more[2], b, s, presetNamed(library, b, s, more[1]));
      if (renamed == 0) std::cout << "renamed" << std::endl;
      else std::cout << "failed " << renamed << std::endl;
    } else if (command == "delete-subbank" && more.size() == 1) {
      const int32_t b = library.findBank(argument);
      const int32_t deleted = library.deleteSubBank(b, subBankNamed(library, b, more[0]));
      if (deleted == 0) std::cout << "deleted" << std::endl;
      else std::cout << "failed " << deleted << std::endl;
    } else if (command == "entries") {
      std::vector<std::string> entries;
      for (int32_t b = 0; b < library.realBankCount(); ++b)
        for (int32_t s = 0; s < library.getSubBankCount(b); ++s)
          for (int32_t i = 0; i < library.getPresetCount(b, s); ++i)
            entries.push_back(library.getBankName(b) + "/" + library.getSubBankName(b, s) + "/" +
                              library.getPresetName(b, s, i));
      std::cout << joined(entries) << std::endl;
    } else if (command == "renames") {
      std::cout << lumo::testing::renamesMade.load() << std::endl;
    } else if (command == "die-after-renames") {
      lumo::testing::killAfterRenames(std::stoi(argument));
      std::cout << "armed" << std::endl;
    } else if (command == "sync") {
      listener.heard.clear();
      library.syncWithOtherInstances();
      std::cout << joined(listener.heard) << std::endl;
    } else if (command == "banks") {
      std::vector<std::string> names;
      for (int32_t b = 0; b < library.realBankCount(); ++b) names.push_back(library.getBankName(b));
      std::cout << joined(names) << std::endl;
    } else if (command == "hold") {
      held.emplace(library);
      std::cout << (held->held() ? "held" : "busy") << std::endl;
    } else if (command == "release") {
      held.reset();
      std::cout << "released" << std::endl;
    } else if (command == "quit") {
      break;
    } else {
      std::cout << "unknown command" << std::endl;
    }
  }
  library.removeListener(&listener);
  return 0;
}
