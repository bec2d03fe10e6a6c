#include "editor/LumoBrakVInterface.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/learn/AMidiLearnPanel.h"
#include "editor/learn/AMidiLearnWindow.h"
#include "platform/gui/AEffGUIEditor.h"
#include "plugin/api/VstInstInterface.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetBank.h"
#include "presets/PresetFileSettings.h"
#include "widgets/AAssignableComponent.h"
#include "widgets/APanel.h"

namespace {
// Parameter ids of the vocal filter pad's items: 0 repaint only, 1..10 the
// vowels' x and y, 11 and 12 the listener, 13 the pad's cursor.
constexpr int kFormantItemIds[14] = {186, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 44, 45, 244};
}  // namespace

LumoBrakVInterface::LumoBrakVInterface(ILumoBrakVServices* plugin) : InstrumentInterface(plugin), services_(plugin) {}

LumoBrakVInterface::~LumoBrakVInterface() { releaseLearnWindows(); }

LumoBrakVGuiInterface* LumoBrakVInterface::lumoGui() const {
  return static_cast<LumoBrakVGuiInterface*>(getGuiInterface());
}

// ---- parameters ----

void LumoBrakVInterface::setParameter(int id, float value) {
  // The editor's own notices (the curve editor's and the switch-on requests)
  // have no place in the plug-in's parameters: they go to the widgets.
  if (id >= LumoBrakVGuiInterface::kFirstEditorOnlyId && id != kLearnMinimumId && id != kLearnMaximumId) {
    if (GuiInterface* gui = getGuiInterface()) gui->dispatchParameterChange(id, value);
    return;
  }
  InstrumentInterface::setParameter(id, value);
  if (services_ == nullptr) return;
  if (id == kLearnMinimumId) setAssignmentMin(value);
  if (id == kLearnMaximumId) setAssignmentMax(value);
}

float LumoBrakVInterface::getParameter(int id) {
  if (services_ != nullptr && (id == kLearnMinimumId || id == kLearnMaximumId)) {
    IControlManager& maps = services_->controlManager();
    const int p = maps.editedParameter();
    const int type = maps.controllerTypeForParameter(p);
    const int controller = maps.controllerForParameter(p);
    return id == kLearnMinimumId ? maps.getAssignmentMin(type, controller, p) : maps.getAssignmentMax(type, controller, p);
  }
  return InstrumentInterface::getParameter(id);
}

void LumoBrakVInterface::getParameterWithFlag(int id, float* value, bool* flag) {
  if (flag != nullptr) *flag = false;
  if (value != nullptr) *value = InstrumentInterface::getParameter(id);
}

void LumoBrakVInterface::noteOn(int note, int velocity, int channel) {
  InstrumentInterface::noteOn(note, velocity, -1);
}

int LumoBrakVInterface::getKnobMode() {
  if (services_ != nullptr) {
    for (HostFamily family : {HostFamily::LinearKnobVendor, HostFamily::OtherFormatHost, HostFamily::FrameKeepingHost}) {
      if (services_->isHostOfFamily(family)) return kLinearKnobs;
    }
    if (services_->hostNeedsExtraHeight() || services_->isHostOfFamily(HostFamily::ProductPrefixHost) ||
        services_->isHostOfFamily(HostFamily::OwnAudioUnitWrapper)) {
      return kLinearKnobs;
    }
  }
  return static_cast<int>(AEffGUIEditor::knobMode());
}

// ---- MIDI learn ----

void LumoBrakVInterface::assignController(int type, int controller, int id) {
  if (services_ != nullptr) services_->assignControl(type, controller, id);
}
void LumoBrakVInterface::removeAssignment(int id) {
  if (services_ != nullptr) services_->unassignParameter(id);
}
int LumoBrakVInterface::getAssignedControllerType(int id) {
  return services_ != nullptr ? services_->controlManager().controllerTypeForParameter(id) : 0;
}
int LumoBrakVInterface::getAssignedController(int id) {
  return services_ != nullptr ? services_->controlManager().controllerForParameter(id) : -1;
}
void LumoBrakVInterface::setAssignmentMin(float value) {
  if (services_ == nullptr) return;
  try {
    services_->controlManager().setEditedMin(value);
  } catch (...) {
    // A refused range leaves the assignment as it was.
  }
}
void LumoBrakVInterface::setAssignmentMax(float value) {
  if (services_ == nullptr) return;
  try {
    services_->controlManager().setEditedMax(value);
  } catch (...) {
  }
}
float LumoBrakVInterface::getAssignmentMin(int type, int controller, int id) {
  return services_ != nullptr ? services_->controlManager().getAssignmentMin(type, controller, id) : 0.0f;
}
float LumoBrakVInterface::getAssignmentMax(int type, int controller, int id) {
  return services_ != nullptr ? services_->controlManager().getAssignmentMax(type, controller, id) : 1.0f;
}
bool LumoBrakVInterface::isLearning() { return services_ != nullptr && services_->controlManager().isLearnModeOn(); }
void LumoBrakVInterface::startLearning(int id) {
  if (services_ == nullptr) return;
  services_->controlManager().setEditedParameter(id);
  services_->controlManager().setLearnMode(true);
}
void LumoBrakVInterface::stopLearning() {
  if (services_ != nullptr) services_->controlManager().setLearnMode(false);
}

void LumoBrakVInterface::openLearnWindow(AAssignableComponent* widget, int id) {
  closeLearnWindow();
  closedLearnWindow_.reset();
  auto window = std::make_unique<AMidiLearnWindow>(this, id, kLearnMinimumId, kLearnMaximumId);
  if (widget != nullptr) {
    // Beside the widget: right of it in the left half of the editor, else
    // left of it; below it near the top, else above it.
    const int x = widget->getAbsoluteX(true) <= 500 ? widget->getX() + widget->getWidth()
                                                   : widget->getX() - window->getWidth();
    const int y = widget->getAbsoluteY(true) <= 160 ? widget->getY() + widget->getHeight()
                                                   : widget->getY() - window->getHeight();
    window->setPosition(x, y);
    if (APanel* panel = widget->getParent()) panel->showPopup(window.get());
    // The mouse-up that ends this click takes no click step.
    widget->setMoved(true);
  }
  learnParameter_ = id;
  learnWindow_ = std::move(window);
}

void LumoBrakVInterface::closeLearnWindow() {
  learnParameter_ = -1;
  if (learnWindow_ == nullptr) return;
  // Its close box may be on the stack: the window is kept, closed, until the next call.
  closedLearnWindow_ = std::move(learnWindow_);
  if (APanel* root = closedLearnWindow_->getParent()) root->closePopup(closedLearnWindow_.get());
  closedLearnWindow_->panel()->finish();
}

void LumoBrakVInterface::releaseLearnWindows() {
  closeLearnWindow();
  closedLearnWindow_.reset();
}

// ---- vocal filter pad ----

bool LumoBrakVInterface::getPointPosition(int index, float* x, float* y) {
  return services_ != nullptr && x != nullptr && y != nullptr && services_->getFormantPoint(index, *x, *y);
}

bool LumoBrakVInterface::getCursorAmount(float* radius) {
  return services_ != nullptr && radius != nullptr && services_->getFormantCursorRadius(*radius);
}

int LumoBrakVInterface::parameterIdFor(int item) {
  return item >= 0 && item < 14 ? kFormantItemIds[item] : -1;
}

// ---- editor state ----

int LumoBrakVInterface::getPanelPage() { return services_ != nullptr ? services_->getPanelPage() : 0; }
void LumoBrakVInterface::setPanelPage(int page) {
  if (services_ != nullptr) services_->setPanelPage(page);
}
bool LumoBrakVInterface::takeMidiActivity() { return services_ != nullptr && services_->takeMidiActivity() != 0; }
bool LumoBrakVInterface::takeExternalInputOverload() {
  return services_ != nullptr && services_->takeExternalInputOverload();
}

// ---- composite preset operations ----

void LumoBrakVInterface::markSaved() {
  if (LumoBrakVGuiInterface* gui = lumoGui()) gui->notifyPresetUnmodified();
}

void LumoBrakVInterface::selectPreset(int32_t bank, int32_t subBank, int32_t preset) {
  if (services_ == nullptr) return;
  services_->selectPreset(bank, subBank, preset);
  markSaved();
}

void LumoBrakVInterface::selectPreviousPreset() {
  if (services_ == nullptr) return;
  const int32_t p = services_->currentPresetIndex();
  if (p <= 0) return;
  services_->selectPresetInSubBank(p - 1);
  markSaved();
}

void LumoBrakVInterface::selectNextPreset() {
  if (services_ == nullptr) return;
  const int32_t p = services_->currentPresetIndex();
  if (p + 1 >= services_->cachedPresetCount()) return;
  services_->selectPresetInSubBank(p + 1);
  markSaved();
}

int32_t LumoBrakVInterface::saveCurrentPreset() {
  if (services_ == nullptr) return 1;
  const int32_t result = services_->savePresetText();
  if (result == 0) markSaved();
  return result;
}

void LumoBrakVInterface::saveCurrentPresetAndMark() {
  if (services_ == nullptr) return;
  services_->savePresetText();
  markSaved();
}

// A save that failed (the user was told) leaves the sound marked as not saved.
int32_t LumoBrakVInterface::saveAsNewBank() {
  if (services_ == nullptr) return 1;
  const int32_t result = services_->saveAsNewBank();
  if (result == 0) markSaved();
  return result;
}

int32_t LumoBrakVInterface::saveAsNewSubBank(int32_t bank) {
  if (services_ == nullptr) return 1;
  const int32_t result = services_->saveAsNewSubBank(bank);
  if (result == 0) markSaved();
  return result;
}

int32_t LumoBrakVInterface::saveAsNewPreset(int32_t bank, int32_t subBank) {
  if (services_ == nullptr) return 1;
  const int32_t result = services_->saveAsNewPreset(bank, subBank);
  if (result == 0) markSaved();
  return result;
}

void LumoBrakVInterface::saveToSlot(int32_t bank, int32_t subBank, int32_t preset) {
  if (services_ == nullptr) return;
  // Each answers for itself and tells the user what went wrong. A new
  // entry is stored once, by the save that made it: a second save, made
  // after the library was let go, would land wherever another program
  // meanwhile put (or removed and the save made again) that entry.
  if (bank >= services_->bankCount()) {
    saveAsNewBank();
  } else if (subBank >= services_->subBankCount(bank)) {
    saveAsNewSubBank(bank);
  } else if (preset >= services_->presetCount(bank, subBank)) {
    saveAsNewPreset(bank, subBank);
  } else if (services_->savePresetTextAt(bank, subBank, preset) == 0) {
    // An existing preset: the sound as it is now is written over it (nothing
    // is loaded first), and the mark is cleared only when it was written.
    markSaved();
  }
}

void LumoBrakVInterface::deleteBankIfAllowed(int32_t bank) {
  if (services_ == nullptr || !services_->isUserBank(bank)) return;
  int userBanks = 0;
  const int32_t banks = services_->bankCount();
  for (int32_t b = 0; b < banks && userBanks < 2; ++b) {
    if (services_->isUserBank(b)) ++userBanks;
  }
  if (userBanks < 2) return;
  services_->deleteBank(bank);
  markSaved();
}

void LumoBrakVInterface::deleteSubBankIfAllowed(int32_t bank, int32_t subBank) {
  if (services_ == nullptr || !services_->isUserBank(bank) || services_->subBankCount(bank) <= 1) return;
  services_->deleteSubBank(bank, subBank);
  markSaved();
}

void LumoBrakVInterface::deletePresetIfAllowed(int32_t bank, int32_t subBank, int32_t preset) {
  if (services_ == nullptr || !services_->isUserBank(bank) || services_->presetCount(bank, subBank) <= 1) return;
  services_->deletePreset(bank, subBank, preset);
  markSaved();
}

void LumoBrakVInterface::exportCurrent(ExportKind kind) {
  if (services_ == nullptr) return;
  char name[32] = {};
  const int32_t bank = services_->currentBankIndex();
  const int32_t subBank = services_->currentSubBankIndex();
  switch (kind) {
    case ExportKind::Bank: services_->copyBankName(name, bank); break;
    case ExportKind::SubBank: services_->copySubBankName(name, subBank, bank); break;
    case ExportKind::Preset: services_->copyPresetName(name, services_->currentPresetIndex(), bank, subBank); break;
  }
  name[sizeof name - 1] = '\0';
  lumo::presets::PresetFileSettings* settings = services_->getPresetFileSettings();
  std::unique_ptr<lumo::presets::CCPFileIO> file = lumo::presets::CCPFileIO::create(settings);
  const std::string extension = settings != nullptr ? settings->bankFileExtension() : std::string();
  const int32_t opened = file->openWithExportDialog(name, extension.c_str());
  if (opened == 0) {
    // The export tells the user itself when the file could not be stored whole.
    switch (kind) {
      case ExportKind::Bank: services_->exportBank(file.get()); break;
      case ExportKind::SubBank: services_->exportSubBank(file.get()); break;
      case ExportKind::Preset: services_->exportPreset(file.get()); break;
    }
  } else if (opened != lumo::presets::fileio::kFailed) {
    // A chosen file that cannot be made (a cancelled dialog answers kFailed).
    const char* entry = kind == ExportKind::Bank ? "bank" : kind == ExportKind::SubBank ? "sub-bank" : "preset";
    lumo::presets::showExportFailedMessage(entry, lumo::presets::ExportStep::OpenFile, opened);
  }
  file->close();
}

void LumoBrakVInterface::exportBank() { exportCurrent(ExportKind::Bank); }
void LumoBrakVInterface::exportSubBank() { exportCurrent(ExportKind::SubBank); }
void LumoBrakVInterface::exportPreset() { exportCurrent(ExportKind::Preset); }

void LumoBrakVInterface::importBank() {
  if (services_ == nullptr) return;
  std::unique_ptr<lumo::presets::CCPFileIO> file = lumo::presets::CCPFileIO::create(services_->getPresetFileSettings());
  if (file->openWithImportDialog(nullptr, nullptr, nullptr) == 0) {
    services_->importBankFileFromEditor(file.get());
    markSaved();
  }
  file->close();
}
