/*
 * Builds preset libraries on disk through the library's own folder and file writers, so tests read
 * trees laid out as the library itself lays them out. The constructor builds the parameter table
 * and creates the save folder. addBank makes a bank folder, its name file and its sub-bank
 * folders. addPreset then fills one sub-bank slot with a named folder and the record written as
 * text. sound() turns parameter values into a record through the same table. The two generators
 * draw from an mt19937 seeded by the caller, so one seed always gives the same library, and every
 * step goes through mustSucceed, which throws at the first result that is not kOk.
 */
#include "tests/support/GeneratedLibrary.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "plugin/model/BandDecoders.h"
#include "plugin/model/ParameterIds.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"
#include "presets/TextPresetFile.h"

namespace lumo::testing {
namespace {

using namespace lumo::presets;
using lumo::plugin::ProgramRecord;

// What sets the three families apart: filter, envelopes, oscillators, glide.
struct Family {
  const char* bank;
  // Parameter index with its table value; addThreeFamilies moves each by jitter and clamps it back
  // into 0..1.
  std::vector<std::pair<int, float>> values;
};

const std::vector<Family>& families() {
  using namespace lumo::plugin;
  // Built on the first call only; every later call gets the same vector.
  static const std::vector<Family> kFamilies = {
      {"Basses",
       {{CUT_OFF, 0.20f}, {EMPHASIS, 0.60f}, {AMOUNT, 0.55f}, {TEMPS_ATTAQUE_VCA, 0.02f}, {TEMPS_DECAY_VCA, 0.30f},
        {LEVEL_SUSTAIN_VCA, 0.40f}, {LEVEL_OSC1, 0.90f}, {LEVEL_OSC2, 0.80f}, {RANGE_OSC1, 0.20f}, {PORTAMENTO, 0.05f}}},
      {"Pads",
       {{CUT_OFF, 0.55f}, {EMPHASIS, 0.15f}, {AMOUNT, 0.20f}, {TEMPS_ATTAQUE_VCA, 0.80f}, {TEMPS_DECAY_VCA, 0.85f},
        {LEVEL_SUSTAIN_VCA, 0.90f}, {LEVEL_OSC1, 0.50f}, {LEVEL_OSC2, 0.55f}, {RANGE_OSC1, 0.50f}, {PORTAMENTO, 0.00f}}},
      {"Leads",
       {{CUT_OFF, 0.85f}, {EMPHASIS, 0.35f}, {AMOUNT, 0.70f}, {TEMPS_ATTAQUE_VCA, 0.10f}, {TEMPS_DECAY_VCA, 0.50f},
        {LEVEL_SUSTAIN_VCA, 0.75f}, {LEVEL_OSC1, 0.70f}, {LEVEL_OSC2, 0.20f}, {RANGE_OSC1, 0.80f}, {PORTAMENTO, 0.45f}}},
  };
  return kFamilies;
}

std::string bankPath(const PresetFileSettings& s, int bank) { return bankFolderPath(s, bank); }

// A library that could not be written would make every test on it wrong.
void mustSucceed(int32_t result, const std::string& what) {
  // The file layer's result code goes into the message, so a failing test shows which step broke
  // and how.
  if (result != fileio::kOk) throw std::runtime_error("generated library: " + what + " failed (" + std::to_string(result) + ")");
}

}  // namespace

GeneratedLibrary::GeneratedLibrary() : settings_(makeInstrumentFileSettings()) {
  // Built before anything else, since sound() and writePresetText both read the table.
  table_.build();
  mustSucceed(CCPFileIO::create(&settings_)->createFolder("", settings_.saveFolder().c_str()), "the save folder");
}

void GeneratedLibrary::clear() {
  auto file = CCPFileIO::create(&settings_);
  // Deleting then recreating leaves the save folder present but empty; if the delete fails, the
  // throw comes before the create.
  mustSucceed(file->deleteFolder(settings_.saveFolder().c_str()), "emptying the save folder");
  mustSucceed(file->createFolder("", settings_.saveFolder().c_str()), "the save folder");
}

void GeneratedLibrary::addBank(int bank, const std::string& name, const std::vector<std::string>& subBanks) {
  // The folder must exist before its name file is written into the path bankPath gives for the
  // same bank.
  mustSucceed(createFolder(settings_, settings_.saveFolder(), "P" + std::to_string(bank)), "bank " + name);
  mustSucceed(writeNameFile(settings_, childPath(settings_, bankPath(settings_, bank), names::kBankNameFile), name,
                            NameFileForm::Plain),
              "bank name " + name);
  // Sub-banks are numbered by position: subBanks[0] becomes B0, subBanks[1] becomes B1.
  for (std::size_t s = 0; s < subBanks.size(); ++s) {
    mustSucceed(createFolder(settings_, bankPath(settings_, bank), "B" + std::to_string(s)), "sub-bank " + subBanks[s]);
    const std::string subPath = subBankFolderPath(settings_, bankPath(settings_, bank), int32_t(s));
    mustSucceed(writeNameFile(settings_, childPath(settings_, subPath, names::kSubBankNameFile), subBanks[s],
                              NameFileForm::Plain),
                "sub-bank name " + subBanks[s]);
  }
}

void GeneratedLibrary::addPresetWithoutFile(int bank, int subBank, int preset, const std::string& name) {
  const std::string subPath = subBankFolderPath(settings_, bankPath(settings_, bank), subBank);
  mustSucceed(createFolder(settings_, subPath, "I" + std::to_string(preset)), "preset " + name);
  const std::string presetPath = presetFolderPath(settings_, bankPath(settings_, bank), subBank, preset);
  mustSucceed(writeNameFile(settings_, childPath(settings_, presetPath, names::kPresetNameFile), name,
                            NameFileForm::Plain),
              "preset name " + name);
}

void GeneratedLibrary::addPreset(int bank, int subBank, int preset, const std::string& name,
                                 const ProgramRecord& record) {
  // The preset folder and its name come first; the sound file is then written into that folder.
  addPresetWithoutFile(bank, subBank, preset, name);
  const std::string presetPath = presetFolderPath(settings_, bankPath(settings_, bank), subBank, preset);
  auto file = CCPFileIO::create(&settings_);
  mustSucceed(file->openInDataFolder(childPath(settings_, presetPath, names::kParameterFile).c_str(), "wb"),
              "opening the sound of " + name);
  mustSucceed(writePresetText(*file, table_, record, 0, PresetTextHeader{"Generated", "Misc", name}, nullptr),
              "writing the sound of " + name);
  // close() is checked as well, since storing the file can fail there after every write succeeded.
  mustSucceed(file->close(), "storing the sound of " + name);
}

ProgramRecord GeneratedLibrary::sound(const std::vector<std::pair<int, float>>& values) const {
  ProgramRecord record;
  // Zeroed first so that any byte setDefaults leaves alone holds 0 rather than an indeterminate
  // value.
  std::memset(&record, 0, sizeof record);
  record.setDefaults();
  // Pairs are applied in order, so a later pair for the same index overrides an earlier one.
  for (const auto& [index, value] : values) table_.setValue(index, value, record);
  // A sawtooth has no pulse width: the instrument holds the one its band
  // forces, and would save that.
  lumo::plugin::bands::holdForcedWidths(record);
  return record;
}

void GeneratedLibrary::addThreeFamilies(int presets, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-0.08f, 0.08f);
  for (std::size_t f = 0; f < families().size(); ++f) {
    const Family& family = families()[f];
    addBank(int(f), family.bank, {"Misc"});
    // The remainder goes to the first families: with presets = 10, 10 / 3 = 3 and 10 % 3 = 1, so
    // the sizes are 4, 3 and 3.
    const int size = presets / 3 + (int(f) < presets % 3 ? 1 : 0);
    ProgramRecord previous{};
    for (int p = 0; p < size; ++p) {
      std::vector<std::pair<int, float>> values = family.values;
      // With a base of 0.02 and a draw of -0.05, the sum is -0.03, which is clamped to 0.
      for (auto& value : values) value.second = std::clamp(value.second + jitter(random), 0.0f, 1.0f);
      // Bank 0, preset 1 reuses preset 0's record, giving the library one exact duplicate sound.
      // previous has been set by p == 0 before it is read.
      const ProgramRecord record = f == 0 && p == 1 ? previous : sound(values);
      addPreset(int(f), 0, p, std::string(family.bank) + std::to_string(p), record);
      previous = record;
    }
  }
}

void GeneratedLibrary::addRandomPresets(int presets, uint32_t seed) {
  constexpr int kSubBanksPerBank = 10;
  constexpr int kPresetsPerSubBank = 100;
  const std::vector<std::string> subBanks = {"Basses", "Pads",    "Leads",     "FM",    "Brass",
                                             "Organ",  "Guitars", "Sequences", "SFX",   "Percussion"};
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<int> weighed;
  for (const lumo::plugin::ParameterDescriptor& d : table_)
    if (d.soundMapWeight != 0.0f) weighed.push_back(d.index);
  for (int p = 0; p < presets; ++p) {
    const int bank = p / (kSubBanksPerBank * kPresetsPerSubBank);
    // For p = 2345: bank = 2345 / 1000 = 2, subBank = 23 % 10 = 3, and the preset slot is 45.
    const int subBank = p / kPresetsPerSubBank % kSubBanksPerBank;
    if (p % (kSubBanksPerBank * kPresetsPerSubBank) == 0) {
      // The last bank gets only the sub-banks it fills: an empty one would be
      // given a default preset by the library's repair.
      const int left = presets - p;
      // With presets = 2345, the bank starting at p = 2000 has 345 presets left, so (345 + 99) /
      // 100 = 4 sub-banks.
      const int count = std::min(kSubBanksPerBank, (left + kPresetsPerSubBank - 1) / kPresetsPerSubBank);
      addBank(bank, "Random" + std::to_string(bank), {subBanks.begin(), subBanks.begin() + count});
    }
    std::vector<std::pair<int, float>> values;
    // Draws happen in table order, one per weighed parameter per preset, so the seed fixes every
    // value.
    for (int index : weighed) values.emplace_back(index, unit(random));
    addPreset(bank, subBank, p % kPresetsPerSubBank, "Random" + std::to_string(p), sound(values));
  }
}

}  // namespace lumo::testing
