#pragma once
// Writes preset libraries for the sound-map tests and benchmarks into the
// data folder the file layer resolves ($LUMO_DATA_DIR): banks, sub-banks and
// presets with their name files and "Parametres" text files, written with the
// library's own writers.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "presets/PresetFileSettings.h"

namespace lumo::testing {

class GeneratedLibrary {
 public:
  GeneratedLibrary();

  // Empties the "save" folder. A library repairs its tree when it starts
  // alone (empty places filled, missing files written), so trees with empty
  // sub-banks or presets without a sound file are laid out after the start,
  // as another process or the user may leave them, and read again.
  void clear();

  // Folder P<bank> with its name; `subBanks` names its sub-banks B0, B1...
  void addBank(int bank, const std::string& name, const std::vector<std::string>& subBanks);
  // Folder I<preset> with its name and the record as its text file.
  void addPreset(int bank, int subBank, int preset, const std::string& name, const lumo::plugin::ProgramRecord& record);
  // Folder I<preset> with its name file only (no sound file).
  void addPresetWithoutFile(int bank, int subBank, int preset, const std::string& name);

  // The default sound with some parameters set through the table, holding
  // the pulse widths its waveforms force, as the instrument would.
  lumo::plugin::ProgramRecord sound(const std::vector<std::pair<int, float>>& values) const;

  // `presets` presets in three families as equal as can be, one bank each
  // ("Basses", "Pads", "Leads" with one sub-bank "Misc", so the category
  // says nothing): each a family sound with every characteristic value moved
  // by up to +-0.08. Preset 1 of the first family is a copy of preset 0.
  void addThreeFamilies(int presets, uint32_t seed = 7);

  // `presets` presets of random sounds (every parameter the map weighs drawn
  // at random) as a large library lays them out: banks "Random0", "Random1"...
  // of ten sub-banks with category names, each of up to 100 presets.
  void addRandomPresets(int presets, uint32_t seed = 11);

  const lumo::plugin::ParameterTable& table() const { return table_; }

 private:
  lumo::presets::PresetFileSettings settings_;
  lumo::plugin::ParameterTable table_;
};

}  // namespace lumo::testing
