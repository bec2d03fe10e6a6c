#pragma once
// Builds small library folder trees (save\P<b>\B<s>\I<i> with their name
// files) in a test data folder and reads them back.

#include <string>

#include "tests/support/TestDataFolder.h"

namespace lumo::testing {

class LibraryTree {
 public:
  explicit LibraryTree(const TestDataFolder& data) : data_(data) {}

  juce::File bank(int b) const { return data_.file("save").getChildFile("P" + juce::String(b)); }
  juce::File subBank(int b, int s) const { return bank(b).getChildFile("B" + juce::String(s)); }
  juce::File preset(int b, int s, int i) const { return subBank(b, s).getChildFile("I" + juce::String(i)); }

  void addBank(int b, const std::string& name, bool factory = false) const {
    writeBytes(bank(b).getChildFile("NomPreset"), factory ? name + " FACTORY" : name);
  }
  void addSubBank(int b, int s, const std::string& name) const {
    writeBytes(subBank(b, s).getChildFile("NomBanque"), name);
  }
  void addPreset(int b, int s, int i, const std::string& name, const std::string& parameters = "") const {
    writeBytes(preset(b, s, i).getChildFile("NomInstrument"), name);
    writeBytes(preset(b, s, i).getChildFile("Parametres"), parameters);
  }

  std::string bankName(int b) const { return readBytes(bank(b).getChildFile("NomPreset")); }
  std::string subBankName(int b, int s) const { return readBytes(subBank(b, s).getChildFile("NomBanque")); }
  std::string presetName(int b, int s, int i) const {
    return readBytes(preset(b, s, i).getChildFile("NomInstrument"));
  }
  std::string parameters(int b, int s, int i) const {
    return readBytes(preset(b, s, i).getChildFile("Parametres"));
  }

 private:
  const TestDataFolder& data_;
};

}  // namespace lumo::testing
