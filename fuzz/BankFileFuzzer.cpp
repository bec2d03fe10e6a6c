// Fuzz target for the bank-file reader: any bytes must give either a whole
// bank or an error code, never a crash, an out-of-bounds access or a
// half-filled bank.

#include <cstdint>
#include <cstdlib>

#include "MemoryFileIO.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "presets/RecordingUserDialogs.h"

namespace {

struct QuietDialogs : lumo::presets::RecordingUserDialogs {
  void showWarning(const juce::String& title, const juce::String& message) override { forget(); }
  void postWarning(const juce::String& title, const juce::String& message) override { forget(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietDialogs dialogs;
  static const bool installed = (lumo::presets::installUserDialogs(&dialogs), true);
  (void)installed;
  static const lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();

  lumo::fuzz::MemoryFileIO file(data, size);
  lumo::presets::PresetBank bank(&settings);
  const int32_t result = bank.readBankFile(&file);
  if (result != 0 && bank.subBankCount() != 0) std::abort();  // a failed read hands on nothing
  if (result == 0) {
    if (bank.subBankCount() <= 0) std::abort();
    for (int32_t s = 0; s < bank.subBankCount(); ++s)
      if (bank.subBankAt(s)->presetCount() <= 0) std::abort();
  }
  return 0;
}
