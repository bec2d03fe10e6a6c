/*
 * Implements the instrument-independent half of the sound-map support. Parameter queries go
 * through the derived class's parameter table, library queries go through its BankLibrary while
 * the library lock is held, and paths come from the preset file settings. Presets are named by
 * packed identifiers, and the walk steps from one identifier to the next real preset, skipping
 * empty sub-banks and banks. A sound is read in two steps: the file is opened under the lock and
 * read afterwards without it. readPresetProgram chains both steps.
 */
#include "soundmap/SoundMapSupportBase.h"

#include <algorithm>
#include <cstring>

#include "plugin/model/ParameterTable.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"
#include "soundmap/PresetId.h"
#include "soundmap/SoundCategories.h"

using lumo::plugin::ParameterDescriptor;
using lumo::plugin::ParameterTable;
using lumo::plugin::ProgramRecord;

namespace {

constexpr const char* kPresetCacheFileName = "presetCache.dat";
constexpr const char* kMapBackgroundFileName = "mapBackground.png";
// Returned in place of a name when there is no library. It is also passed to categoryOfSubBank,
// whose table has no such key, so the category is 0.
constexpr const char* kErrorName = "Error";

// Indices a packed identifier can carry: 0-998 for sub-banks and presets.
constexpr int32_t kIndexesPerIdField = 999;

// The first real preset at or after (bank, subBank, preset) in walk order,
// as a packed identifier, or -1. Banks without sub-banks and empty sub-banks
// are stepped over, and so are positions an identifier cannot name.
int32_t firstPresetFrom(const BankLibrary& library, int32_t bank, int32_t subBank, int32_t preset) {
  // Each negative coordinate resets itself and every coordinate below it to 0, so a walk can begin
  // from any negative position.
  if (bank < 0) bank = subBank = preset = 0;
  if (subBank < 0) subBank = preset = 0;
  if (preset < 0) preset = 0;
  // Stepping to the next bank restarts at sub-bank 0, preset 0. Only the first realBankCount banks
  // are walked.
  for (; bank < library.realBankCount(); ++bank, subBank = 0, preset = 0) {
    // Sub-banks past 998 are never reached. For example, a bank with 1200 sub-banks yields only
    // sub-banks 0-998.
    const int32_t subBanks = std::min(library.getSubBankCount(bank), kIndexesPerIdField);
    for (; subBank < subBanks; ++subBank, preset = 0) {
      const int32_t presets = std::min(library.getPresetCount(bank, subBank), kIndexesPerIdField);
      // The first position whose preset is below the clamped count wins. For example, resuming at
      // preset 5 of a five-preset sub-bank falls through to preset 0 of the next non-empty
      // sub-bank.
      if (preset < presets) return packPresetId(bank, subBank, preset);
    }
  }
  return -1;
}

}  // namespace

// Every look into the library holds the library lock, so that a
// synchronisation or a preset operation on another thread never replaces the
// lists in the middle of one.
class SoundMapSupportBase::LibraryReading {
 public:
  // lock_ is declared before library_, so the lock is taken before the library pointer is fetched.
  // The lock is held until the reading object goes.
  explicit LibraryReading(const SoundMapSupportBase& support) : library_(support.soundMapLibrary()) {}
  BankLibrary* library() const { return library_; }

 private:
  lumo::presets::LibraryLock lock_;
  BankLibrary* library_;
};

// ---- Parameter table ----

int SoundMapSupportBase::getNextParameterIndex(int index) {
  const ParameterTable& table = soundMapParameterTable();
  if (table.size() == 0) return -1;
  // A negative index starts the walk at the table's first entry.
  if (index < 0) return table.begin()->index;
  const ParameterDescriptor* d = table.find(index);
  // An index absent from the table ends the walk with -1, and so does the last entry.
  // getParameterFeatures stops on that -1.
  if (d == nullptr || d + 1 == table.end()) return -1;
  return (d + 1)->index;
}

float SoundMapSupportBase::getParameterWeight(int index) {
  const ParameterDescriptor* d = soundMapParameterTable().find(index);
  return d != nullptr ? d->soundMapWeight : 0.0f;
}

bool SoundMapSupportBase::isLiveParameter(int index) {
  const ParameterDescriptor* d = soundMapParameterTable().find(index);
  // Only a descriptor with a preset key counts as live. Unknown indices are never live.
  return d != nullptr && d->presetKey != nullptr;
}

int SoundMapSupportBase::getParameterMorphKind(int index) {
  const ParameterDescriptor* d = soundMapParameterTable().find(index);
  // Gives 1 for a descriptor that does not blend when morphing. Gives 0 for one that does, and for
  // unknown indices.
  return d != nullptr && !d->morphBlend ? 1 : 0;
}

ISoundMapSupport::ProgramRecord SoundMapSupportBase::getDefaultProgram() {
  ProgramRecord record;
  // The whole record is zeroed before setDefaults, so any field the defaults leave alone starts at
  // 0.
  std::memset(&record, 0, sizeof record);
  record.setDefaults();
  return record;
}

void SoundMapSupportBase::sanitizeProgram(ProgramRecord& record) { record.normalizeSwitches(); }

void SoundMapSupportBase::getParameterFeatures(std::vector<float>& out, const ProgramRecord& record) {
  // Appends one weighted value per table entry, in table order, after whatever out already holds.
  for (int index = getNextParameterIndex(-1); index >= 0; index = getNextParameterIndex(index))
    out.push_back(getParameterWeight(index) * getParameterValue(index, record));
}

float SoundMapSupportBase::getParameterValue(int index, const ProgramRecord& record) {
  return soundMapParameterTable().getValue(index, record);
}

void SoundMapSupportBase::setParameterValue(int index, ProgramRecord* record, float value) {
  if (record != nullptr)
    soundMapParameterTable().setValue(index, value, *record);
  else
    setLiveParameter(index, value);
}

// ---- Library ----

int32_t SoundMapSupportBase::nextPresetIndex(int32_t id) {
  LibraryReading reading(*this);
  const BankLibrary* library = reading.library();
  if (library == nullptr) return -1;
  // A negative id starts at the first preset. Any other id resumes at the position after the
  // unpacked one.
  if (id < 0) return firstPresetFrom(*library, 0, 0, 0);
  const PresetPosition p = unpackPresetId(id);
  return firstPresetFrom(*library, p.bank, p.subBank, p.preset + 1);
}

std::string SoundMapSupportBase::presetNameAt(int32_t id) {
  LibraryReading reading(*this);
  const PresetPosition p = unpackPresetId(id);
  return reading.library() ? reading.library()->getPresetName(p.bank, p.subBank, p.preset) : kErrorName;
}

int32_t SoundMapSupportBase::originPresetId(int32_t id) {
  LibraryReading reading(*this);
  const BankLibrary* library = reading.library();
  // An id below the smallest packed identifier comes back unchanged.
  if (library == nullptr || id < packPresetId(0, 0, 0)) return id;
  const PresetPosition p = unpackPresetId(id);
  // Only a preset in the bank numbered realBankCount is translated to the origin bank, sub-bank
  // and preset that its record stores.
  if (p.bank != library->realBankCount()) return id;
  const lumo::presets::PresetRecord* record = library->presetRecordAt(p.bank, p.subBank, p.preset);
  return record != nullptr ? packPresetId(record->originBank, record->originSubBank, record->originPreset) : id;
}

std::string SoundMapSupportBase::getPresetAuthor(int32_t id) {
  LibraryReading reading(*this);
  const PresetPosition p = unpackPresetId(id);
  // The bank's name serves as the preset's author.
  return reading.library() ? reading.library()->getBankName(p.bank) : kErrorName;
}

int16_t SoundMapSupportBase::getPresetCategory(int32_t id) {
  LibraryReading reading(*this);
  const PresetPosition p = unpackPresetId(id);
  // The category comes from the sub-bank's name. For example, a sub-bank named "Pads" gives 1.
  const std::string subBank = reading.library() ? reading.library()->getSubBankName(p.bank, p.subBank) : kErrorName;
  return static_cast<int16_t>(lumo::soundmap::categoryOfSubBank(subBank));
}

bool SoundMapSupportBase::readPresetProgram(int32_t id, ProgramRecord& record) {
  // The record is reset first, so a failed open leaves the default sound in it and returns false.
  record = getDefaultProgram();
  const auto file = openPresetSound(id);
  if (!file) return false;
  readPresetSound(*file, record);
  return true;
}

std::unique_ptr<lumo::presets::CCPFileIO> SoundMapSupportBase::openPresetSound(int32_t id) {
  LibraryReading reading(*this);
  BankLibrary* library = reading.library();
  const PresetPosition p = unpackPresetId(id);
  // No library, a negative id, or a bank at or past realBankCount gives null, which stands for the
  // default sound.
  if (library == nullptr || id < 0 || p.bank >= library->realBankCount()) return nullptr;
  return library->openPresetFileForRead(p.bank, p.subBank, p.preset);
}

void SoundMapSupportBase::readPresetSound(lumo::presets::CCPFileIO& file, ProgramRecord& record) {
  // Attributes go to a scratch record: the library's own entry stays as it
  // is, and the file is read exactly as a load reads it.
  lumo::presets::PresetRecord attributes;
  int32_t freqEcout = 0;
  lumo::presets::readPresetText(file, soundMapParameterTable(), record, freqEcout, &attributes);
  // The file is closed right after the text is read.
  file.close();
  record.upgradeLfoWave();
}

// ---- Files ----

std::string SoundMapSupportBase::getPresetCachePath() {
  const lumo::presets::PresetFileSettings* settings = getPresetFileSettings();
  // The file name is joined to the save folder with the settings' separator. Unlike the absolute
  // background path, this path has no data-folder prefix.
  return settings->saveFolder() + settings->separator() + kPresetCacheFileName;
}

std::string SoundMapSupportBase::getMapBackgroundPath(bool absolute) {
  const lumo::presets::PresetFileSettings* settings = getPresetFileSettings();
  const std::string relative = settings->saveFolder() + settings->separator() + kMapBackgroundFileName;
  if (!absolute) return relative;
  std::string dataFolder;
  // The absolute form prefixes the data folder reported by a CCPFileIO created for the same
  // settings.
  lumo::presets::CCPFileIO::create(settings)->getDataFolder(dataFolder);
  return dataFolder + settings->separator() + relative;
}
