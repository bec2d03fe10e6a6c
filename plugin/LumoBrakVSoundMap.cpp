// The plug-in's side of the sound map: its live program and its editor.
// Library walks, names, categories, feature vectors and paths come from
// SoundMapSupportBase (the walk, load and name by identifier are shared with
// the vendor calls' test interface, below); the map builder reads presets
// through it apart from the live program, so a build changes nothing the
// user hears and calls back neither host nor editor.

#include "plugin/LumoBrakV.h"
#include "plugin/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "soundmap/PresetId.h"

BankLibrary* LumoBrakV::soundMapLibrary() const { return lumo::plugin::processWideState().theBankLibrary; }

ISoundMapSupport::ProgramRecord LumoBrakV::getCurrentProgram() {
  if (!live_.hasRecord()) return getDefaultProgram();
  const lumo::plugin::RecordLock owner = live_.lockRecord();
  return live_.record();
}

void LumoBrakV::setCurrentProgram(const ProgramRecord& record) {
  if (!live_.hasRecord()) return;
  const lumo::presets::LibraryLock libraryLock;  // the order of RecordLock.h
  const lumo::plugin::LiveProgram::RecordRewrite rewrite(live_);
  live_.record() = record;
  setProgram(curProgram);
}

void LumoBrakV::notifyPresetChanged() {
  if (auto* edit = getEditorInterface()) edit->presetChanged();
}

void LumoBrakV::closeSoundMap() {
  if (auto* edit = getEditorInterface()) edit->closeSoundMap();
}

namespace {
// The position an identifier names when a preset is listed there.
std::optional<PresetPosition> listedPreset(int32_t id) {
  if (id < packPresetId(0, 0, 0)) return std::nullopt;
  const PresetPosition p = unpackPresetId(id);
  BankLibrary* library = lumo::plugin::processWideState().theBankLibrary;
  if (library == nullptr || library->presetRecordAt(p.bank, p.subBank, p.preset) == nullptr) return std::nullopt;
  return p;
}
}  // namespace

int32_t LumoBrakV::loadPresetAt(int32_t index) {
  const lumo::presets::LibraryLock lock;
  // An identifier that names no preset would otherwise wrap round to another.
  const std::optional<PresetPosition> p = listedPreset(index);
  if (!p) return 1;
  return session_.selectPreset(p->bank, p->subBank, p->preset);
}

std::string LumoBrakV::presetNameAt(int32_t index) {
  const lumo::presets::LibraryLock lock;
  const std::optional<PresetPosition> p = listedPreset(index);
  return p ? session_.presetName(p->bank, p->subBank, p->preset) : std::string();
}
