#pragma once
// Imports the bank files found in the "autoload" folder, in list order,
// skipping every file whose base name is (by now) the name of a bank and
// every file imported already, which it remembers.

#include <juce_core/juce_core.h>

class ImportedBankFiles;

namespace lumo::plugin {
class PresetSession;
}

class BankAutoLoader {
 public:
  BankAutoLoader(lumo::plugin::PresetSession& session, const juce::Array<juce::File>& files,
                 ImportedBankFiles& imported);
  void run();

 private:
  lumo::plugin::PresetSession& session_;
  const juce::Array<juce::File>& files_;
  ImportedBankFiles& imported_;
};
