/*
 * Implements the editor's services mostly by forwarding: parameters and edit gestures go to the
 * plug-in object, learn-window calls to the control manager, preset calls to the preset session,
 * and meters and formant points to the engine link. Errors from the learn window's range setters
 * and getters are caught here, while an assignment passes its errors on. It also keeps what the
 * editor needs across reopenings, the view position, and the formant points last reported, so
 * getFormantPoint can tell whether a point moved.
 */
#include "plugin/EditorServices.h"

#include <algorithm>

#include "editor/LumoBrakVEdit.h"
#include "plugin/HostDetection.h"
#include "plugin/LumoBrakV.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "soundmap/SoundMapWindow.h"

namespace lumo::plugin {

// Starts false; a test sets it to make one createEditor fail.
std::atomic<bool> EditorServices::failNextCreation_{false};

LumoBrakVEdit* EditorServices::createEditor() {
  // exchange reads and clears the flag in one step, so only the next creation fails, even with two
  // threads calling.
  if (failNextCreation_.exchange(false)) return nullptr;
  // Any exception from building the editor becomes a null editor instead of leaving this call.
  try {
    return new LumoBrakVEdit(&plugin_, this);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// Host vendor and product texts are read into buffers of this size.
constexpr int kHostTextSize = 128;

// Example: 1.3 gives 1 and -0.2 gives 0; a NaN fails value > 0 and gives 0 as well.
float clampUnit(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

}  // namespace

// Holds references only, so the plug-in and every collaborator must outlive this object.
EditorServices::EditorServices(LumoBrakV& plugin, const Collaborators& collaborators)
    : plugin_(plugin),
      program_(collaborators.program),
      link_(collaborators.link),
      midi_(collaborators.midi),
      motion_(collaborators.motion),
      controls_(collaborators.controls),
      presets_(collaborators.presets),
      soundMap_(collaborators.soundMap) {}

// ---- Parameters and the host's edit gestures, as the host's own ----

void EditorServices::setParameter(int32_t index, float value) { plugin_.setParameter(index, value); }
void EditorServices::setParameterAutomated(int32_t index, float value) { plugin_.setParameterAutomated(index, value); }
float EditorServices::getParameter(int32_t index) { return plugin_.getParameter(index); }
bool EditorServices::beginEdit(int32_t index) { return plugin_.beginEdit(index); }
bool EditorServices::endEdit(int32_t index) { return plugin_.endEdit(index); }
bool EditorServices::sizeWindow(int32_t width, int32_t height) { return plugin_.sizeWindow(width, height); }
bool EditorServices::getVendorString(char* text) { return plugin_.getVendorString(text); }
bool EditorServices::getHostVendorString(char* text) { return plugin_.getHostVendorString(text); }
lumo::presets::PresetFileSettings* EditorServices::getPresetFileSettings() { return plugin_.presetFileSettings(); }

// ---- MIDI learn: the range setters' errors stop here; an assignment's go
// on to the learn window, which shows them ----

void EditorServices::assignControl(int32_t type, int32_t controller, int32_t parameter) {
  controls_.assignControl(type, controller, parameter);
}

// A value the control manager refuses is dropped here without a word to the editor.
void EditorServices::setAssignmentMin(float value) {
  try {
    controls_.setEditedMin(value);
  } catch (...) {
  }
}

void EditorServices::setAssignmentMax(float value) {
  try {
    controls_.setEditedMax(value);
  } catch (...) {
  }
}

// When the control manager throws, the answer is 0.
float EditorServices::getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) {
  try {
    return controls_.getAssignmentMin(type, controller, parameter);
  } catch (...) {
    return 0.0f;
  }
}

float EditorServices::getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) {
  try {
    return controls_.getAssignmentMax(type, controller, parameter);
  } catch (...) {
    return 0.0f;
  }
}

// ---- Host detection ----

bool EditorServices::isHostOfFamily(HostFamily family) {
  // Asked afresh every time: a wrapper may change what it says.
  char vendor[kHostTextSize] = {};
  // Zero-filled, so both texts end with a null even when the plug-in writes nothing into them.
  char product[kHostTextSize] = {};
  plugin_.getHostVendorString(vendor);
  plugin_.getHostProductString(product);
  // Several table entries may name one family; any one that matches is enough.
  for (std::size_t i = 0; i < kHostMatchCount; ++i)
    if (kHostMatches[i].family == family && matchesHost(kHostMatches[i], vendor, product)) return true;
  return false;
}

// ---- Meters and the formant grid ----

bool EditorServices::getFormantPoint(int index, float& x, float& y) {
  // An out-of-range index uses the nearest point: -3 asks for point 0, and anything past the end
  // asks for kFormantListenerPoint. This also keeps formantShown_ in bounds.
  const int point = std::clamp(index, 0, ParameterDispatch::kFormantListenerPoint);
  // Where the formant filter holds the point (the cursor also where its rotation took it).
  float heldX = 0.5f, heldY = 0.5f;
  // heldX and heldY start at the grid's centre, so a point the engine leaves unwritten reads as
  // 0.5, 0.5.
  link_.engine().getFormantPoint(point, heldX, heldY);
  x = clampUnit(heldX);
  y = clampUnit(heldY);
  // Changed since this point was last asked for (the first answer counts as a change).
  FormantShown& shown = formantShown_[point];
  // An exact float compare: any movement, however small, counts as a change, and the clamped
  // values are what is remembered.
  const bool changed = !shown.valid || shown.x != x || shown.y != y;
  shown = FormantShown{true, x, y};
  return changed;
}

bool EditorServices::takeEngineMessage(int32_t message[4]) {
  // A null buffer answers false without taking a message from the queue.
  return message != nullptr && link_.engine().editorQueue().pop(message);
}

// ---- Editor state ----

void EditorServices::getViewPosition(int32_t& x, int32_t& y) {
  x = viewX_;
  y = viewY_;
}

bool EditorServices::setViewPosition(int32_t x, int32_t y) {
  // Kept here rather than in the editor, so a reopened window gets the last position back.
  viewX_ = x;
  viewY_ = y;
  return true;
}

// ---- Preset library ----

void EditorServices::synchronisePresetLibrary() {
  // Does nothing when the process-wide library does not exist.
  if (BankLibrary* library = processWideState().theBankLibrary) library->syncWithOtherInstances();
}

// This call and the preset calls below pass straight to the preset session, which holds the
// indices and names.
bool EditorServices::hasBankNamed(const char* name) { return presets_.hasBankNamed(name); }
int32_t EditorServices::currentBankIndex() const { return presets_.currentBankIndex(); }
int32_t EditorServices::currentSubBankIndex() const { return presets_.currentSubBankIndex(); }
int32_t EditorServices::currentPresetIndex() const { return presets_.currentPresetIndex(); }
int32_t EditorServices::cachedPresetCount() const { return presets_.cachedPresetCount(); }
int32_t EditorServices::bankCount() const { return presets_.bankCount(); }
int32_t EditorServices::subBankCount(int32_t bank) const { return presets_.subBankCount(bank); }
int32_t EditorServices::presetCount(int32_t bank, int32_t subBank) const { return presets_.presetCount(bank, subBank); }
bool EditorServices::isUserBank(int32_t bank) const { return presets_.isUserBank(bank); }

void EditorServices::copyBankName(char* buffer, int32_t bank) const { presets_.copyBankName(buffer, bank); }

void EditorServices::copySubBankName(char* buffer, int32_t subBank, int32_t bank) const {
  presets_.copySubBankName(buffer, subBank, bank);
}

void EditorServices::copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const {
  presets_.copyPresetName(buffer, preset, bank, subBank);
}

void EditorServices::selectPresetInSubBank(int32_t preset) { presets_.selectPresetInSubBank(preset); }

int32_t EditorServices::selectPreset(int32_t bank, int32_t subBank, int32_t preset) {
  return presets_.selectPreset(bank, subBank, preset);
}

int32_t EditorServices::savePresetText() { return presets_.savePresetText(); }
int32_t EditorServices::saveAsNewBank() { return presets_.saveAsNewBank(); }
int32_t EditorServices::saveAsNewSubBank(int32_t bank) { return presets_.saveAsNewSubBank(bank); }
int32_t EditorServices::saveAsNewPreset(int32_t bank, int32_t subBank) {
  return presets_.saveAsNewPreset(bank, subBank);
}
int32_t EditorServices::deleteBank(int32_t bank) { return presets_.deleteBank(bank); }
int32_t EditorServices::deleteSubBank(int32_t bank, int32_t subBank) { return presets_.deleteSubBank(bank, subBank); }

int32_t EditorServices::deletePreset(int32_t bank, int32_t subBank, int32_t preset) {
  return presets_.deletePreset(bank, subBank, preset);
}

int32_t EditorServices::exportBank(lumo::presets::CCPFileIO* file) { return presets_.exportBank(file); }
int32_t EditorServices::exportSubBank(lumo::presets::CCPFileIO* file) { return presets_.exportSubBank(file); }
int32_t EditorServices::exportPreset(lumo::presets::CCPFileIO* file) { return presets_.exportPreset(file); }
// Reaches the preset session's importBankFile.
int32_t EditorServices::importBankFileFromEditor(lumo::presets::CCPFileIO* file) {
  return presets_.importBankFile(file);
}

void EditorServices::copyCurrentNames(char* bank, char* subBank, char* preset) const {
  presets_.copyCurrentNames(bank, subBank, preset);
}

void EditorServices::setCurrentNames(const char* bank, const char* subBank, const char* preset) {
  presets_.setCurrentNames(bank, subBank, preset);
}

bool EditorServices::bankHasSubBank(const char* name, int32_t bank) const {
  return presets_.bankHasSubBank(name, bank);
}

bool EditorServices::subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const {
  return presets_.subBankHasPreset(name, bank, subBank);
}

int32_t EditorServices::savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset) {
  return presets_.savePresetTextAt(bank, subBank, preset);
}

void EditorServices::addPresetTreeListener(PresetTreeListener* listener) { presets_.addPresetTreeListener(listener); }
void EditorServices::removePresetTreeListener(PresetTreeListener* listener) {
  presets_.removePresetTreeListener(listener);
}

// ---- The tool bar's "Sound MAP" window ----

std::unique_ptr<ISoundMapWindow> EditorServices::createSoundMapWindow() {
  // Each call makes a new window over the same sound-map support, and the caller owns it.
  return std::make_unique<lumo::soundmap::SoundMapWindow>(soundMap_);
}

}  // namespace lumo::plugin
