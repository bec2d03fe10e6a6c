// A second process on the same data folder ($LUMO_DATA_DIR): it holds one
// bank library and answers one line per command read from its standard
// input, so tests can drive several processes side by side.
//
//   instance              -> the instance number
//   count                 -> the running-instance count
//   create-bank <name>    -> the final name (sub-bank "Main", preset "Init"),
//                            or "failed <code>"
//   delete-bank <name>    -> "deleted", or "failed <code>"
//   sync                  -> the notifications heard, e.g. "banks,subBanks,presets"
//   banks                 -> the bank names, comma-separated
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
#include "tests/support/RecordingListener.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
  return text;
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
