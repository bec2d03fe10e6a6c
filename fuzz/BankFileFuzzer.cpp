// Fuzz target for the bank-file reader: any bytes must give either a whole
// bank or an error code, never a crash, an out-of-bounds access or a
// half-filled bank.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <juce_core/juce_core.h>

#include "QuietDialogs.h"
#include "presets/CJuceFileIO.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumo::fuzz::QuietDialogs::install();
  static const lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();

  // Read as the library reads a bank file: through the file layer's buffered stream.
  lumo::presets::CJuceFileIO file(&settings);
  if (file.openStream(std::make_unique<juce::MemoryInputStream>(data, size, false)) != 0) std::abort();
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
