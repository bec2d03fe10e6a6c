// The plug-in's side of the sound map: its live program and its editor.
// Library walks, names, categories, feature vectors and paths come from
// SoundMapSupportBase (the walk, load and name by identifier are shared with
// the test interface, LumoBrakVVendor.cpp); the map builder reads presets
// through it apart from the live program, so a build changes nothing the
// user hears and calls back neither host nor editor.

#include "plugin/LumoBrakV.h"
#include "plugin/ProcessWideState.h"
#include "presets/LibraryLock.h"
#include "soundmap/SoundMapWindow.h"

BankLibrary* LumoBrakV::soundMapLibrary() const { return lumo::plugin::processWideState().theBankLibrary; }

ISoundMapSupport::ProgramRecord LumoBrakV::getCurrentProgram() {
  if (!live_.hasRecord()) return getDefaultProgram();
  const lumo::plugin::RecordLock owner = live_.lockRecord();
  return live_.record();
}

void LumoBrakV::setCurrentProgram(const ProgramRecord& record) {
  if (!live_.hasRecord()) return;
  const lumo::presets::LibraryLock libraryLock;  // the order of RecordLock.h
  const LiveProgram::RecordRewrite rewrite(live_);
  live_.record() = record;
  setProgram(curProgram);
}

void LumoBrakV::notifyPresetChanged() {
  if (auto* edit = getEditorInterface()) edit->presetChanged();
}

void LumoBrakV::closeSoundMap() {
  if (auto* edit = getEditorInterface()) edit->closeSoundMap();
}

std::unique_ptr<ISoundMapWindow> LumoBrakV::createSoundMapWindow() {
  return std::make_unique<lumo::soundmap::SoundMapWindow>(*this);
}
