/*
 * Builds and runs the editor's tool bar: preset saving, naming, browsing, import and export, the
 * effect and mode switches, the MIDI lamp, the motion-record button and the MIDI-learn controls.
 * The constructor lays out every control from the ToolBarLayout tables and registers the bar as a
 * listener and receptor. User actions arrive in valueChanged, which forwards them to the
 * instrument or to the preset menus. Engine and host notices arrive in parameterChanged and the
 * preset listeners. Work that must touch the menus or names is mostly flagged through atomics
 * (rebuild_, namesPending_, switchOn_) and carried out by idle, which also runs the lamp timer,
 * the record-button blink and the engine message queue.
 */
#include "editor/toolbar/LumoBrakVBar.h"

#include "editor/toolbar/NameField.h"

#include <algorithm>

#include "editor/LumoBrakVInterface.h"
#include "editor/tables/ToolBarLayout.h"
#include "editor/toolbar/NameRules.h"
#include "editor/toolbar/RecordedParameterMap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CKickButton.h"
#include "platform/gui/CMovieBitmap.h"
#include "platform/gui/COnOffButton.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTooltipSupport.h"
#include "platform/gui/GuiPresenter.h"
#include "widgets/AComponent.h"
#include "widgets/BitmapCache.h"

namespace {
namespace tables = lumo::editor::tables;
using lumo::editor::NameCheck;

// Tags of the tool bar's own controls.
enum Tag : long {
  kSave = 5000,
  kBankName = 5001,
  kSubBankName = 5002,
  kPresetName = 5003,
  kPrevious = 5006,
  kNext = 5007,
  kPage = 5008,
  kLamp = 5012,
  kImport = 5013,
  kExport = 5014,
  kChorus = 113,
  kDelay = 115,
  kMatrix = 119,
  kMode = 143,
  kPolyphony = 147,
  kMidiChannel = 148,
  kVocalFilter = 166,
  kMotionRecorder = 167,
  kRecord = 242,
  kSoundMap = 243,
};

// The switch-on requests 244-248, in the order the idle serves them: the id
// each switches on.
constexpr int kFirstSwitchOnRequest = 244;
// Indexed by request id minus 244: request 246 is index 2 and switches on kMatrix (119), request
// 248 switches on kDelay.
constexpr long kSwitchedOnBy[5] = {kVocalFilter, kMotionRecorder, kMatrix, kChorus, kDelay};

// Motion tracks 0-3 keep their parameters 12 ids apart.
constexpr int kTrackStride = 12;
// Parameter ids of motion track 0; track k adds k * kTrackStride, so track 1's read flag is 196 +
// 12 = 208.
constexpr int kCurveDestination = 188;
constexpr int kCurveStop = 190;
constexpr int kCurveRead = 196;
constexpr int kCurveRecordArm = 197;

// Size of each zero-filled buffer that copyCurrentNames writes the bank, sub-bank and preset names
// into.
constexpr int kNameCapacity = ILumoBrakVServices::kCurrentNameCapacity;

// Linear search of the layout table; a tag that is not in the table falls back to entry 0, the
// Save button's row, so callers always get a valid reference.
const tables::ToolBarControl& spec(long tag) {
  for (const auto& c : tables::kToolBarControls) {
    if (c.tag == tag) return c;
  }
  return tables::kToolBarControls[0];
}

CRect rectOf(long tag) {
  const auto& c = spec(tag);
  return CRect(c.left, c.top, c.right, c.bottom);
}

CColor color(const int (&rgb)[3]) { return CColor(rgb[0], rgb[1], rgb[2]); }

void refuseRename(const char* message) {
  lumo::gui::presenter().showMessage(lumo::gui::AlertIcon::Warning, lumo::editor::kRenameRefusedTitle, message, "OK");
}

// Strictly above one half: a value of exactly 0.5 counts as off.
bool on(float value) { return value > 0.5f; }
}  // namespace

// services_ is taken from the instrument once, so a null instrument also leaves every
// services-dependent feature (preset menus, names, learn menu, idle) inactive.
LumoBrakVBar::LumoBrakVBar(const CRect& size, CFrame* frame, CBitmap* background, LumoBrakVInterface* instrument,
                           LumoBrakVGuiInterface* gui)
    : CViewContainer(size, frame, background),
      instrument_(instrument),
      gui_(gui),
      services_(instrument != nullptr ? instrument->services() : nullptr),
      learn_(this) {
  setBackground(BitmapCache::getBitmap(tables::kToolBarBackground));
  buildControls(frame);
  if (services_ != nullptr) services_->addPresetTreeListener(this);
  if (gui_ != nullptr) {
    gui_->setPresetModifListener(this);
    gui_->setPageChangedListener(this);
  }
}

// Listeners are detached first so that no preset or page notice reaches a half-destroyed bar. The
// tooltip support is removed from the frame only while the frame still holds this bar's own
// instance.
LumoBrakVBar::~LumoBrakVBar() {
  if (services_ != nullptr) services_->removePresetTreeListener(this);
  if (gui_ != nullptr) {
    gui_->setPresetModifListener(nullptr);
    gui_->setPageChangedListener(nullptr);
  }
  destroyWindow();
  setSoundMapButton(nullptr);
  menus_.clear(this);
  removeAll(true);
  if (tooltips_ != nullptr) {
    if (CFrame* frame = tooltipFrame_; frame != nullptr && frame->getTooltipSupport() == tooltips_)
      frame->setTooltipSupport(nullptr);
    tooltips_->forget();
  }
}

// ---- building ----

template <typename Control>
Control* LumoBrakVBar::addControl(Control* control, const char* tooltip) {
  // An empty tooltip string is treated like null, so table rows with "" get no tooltip.
  if (tooltip != nullptr && tooltip[0] != '\0') control->setTooltipText(tooltip);
  addView(control);
  return control;
}

void LumoBrakVBar::addPicture(int picture, int left, int top, int right, int bottom) {
  // A one-frame movie bitmap whose frame height equals the rectangle's height, so the whole
  // picture is shown at the given place.
  auto* image = new CMovieBitmap(CRect(left, top, right, bottom), nullptr, 0, 1, bottom - top,
                                 BitmapCache::getBitmap(picture));
  // Static pictures ignore the mouse, so clicks reach the controls laid over or next to them.
  image->setMouseEnabled(false);
  addView(image);
}

// Controls are added in the order that fixes their drawing order. Each background picture is added
// before the field or buttons that stand on it: picture 3 behind the preceding/next buttons goes
// in before picture 2 under the preset name.
void LumoBrakVBar::buildControls(CFrame* frame) {
  if (frame != nullptr) {
    tooltips_ = new CTooltipSupport(frame, kTooltipDelayMs);
    tooltipFrame_ = frame;
    frame->setTooltipSupport(tooltips_);
  }
  const auto kick = [this](long tag) {
    return addControl(new CKickButton(rectOf(tag), this, tag, BitmapCache::getBitmap(spec(tag).picture)),
                      spec(tag).tooltip);
  };
  const auto onOff = [this](long tag, float value) {
    auto* button = new COnOffButton(rectOf(tag), this, tag, BitmapCache::getBitmap(spec(tag).picture));
    button->setValue(on(value) ? 1.0f : 0.0f);
    return addControl(button, spec(tag).tooltip);
  };
  const auto menu = [this](long tag, std::initializer_list<const char*> items) {
    const auto& c = spec(tag);
    auto* m = new COptionMenu(rectOf(tag), this, tag, BitmapCache::getBitmap(c.picture),
                              c.secondPicture != 0 ? BitmapCache::getBitmap(c.secondPicture) : nullptr, c.menuStyle);
    m->setFontColor(color(tables::kMenuTextColor));
    for (const char* item : items) m->addEntry(item);
    return addControl(m, c.tooltip);
  };
  const auto nameField = [this](long tag) {
    auto* field = new lumo::editor::NameField(rectOf(tag), this, tag);
    field->setTransparency(true);
    field->setFontColor(color(tables::kNameTextColor));
    return addControl(field, spec(tag).tooltip);
  };
  // Without an instrument every initial switch and menu value reads as 0.
  const auto parameter = [this](int id) { return instrument_ != nullptr ? instrument_->getParameter(id) : 0.0f; };
  const auto picture = [this](int index) {
    const auto& p = tables::kToolBarPictures[static_cast<std::size_t>(index)];
    addPicture(p.picture, p.left, p.top, p.right, p.bottom);
  };

  kick(kSave);
  picture(0);
  bankField_ = nameField(kBankName);
  picture(1);
  subBankField_ = nameField(kSubBankName);
  picture(3);
  picture(2);
  presetField_ = nameField(kPresetName);
  // The preset menus and names need services_; both return at once without it.
  rebuildPresetMenus();
  showPresetNames();
  kick(kPrevious);
  kick(kNext);
  // The MIDI lamp is a two-frame movie bitmap 24 pixels per frame: value 0 shows the dark frame, 1
  // the lit one. idle drives it.
  lamp_ = addControl(new CMovieBitmap(rectOf(kLamp), this, kLamp, 2, 24, BitmapCache::getBitmap(spec(kLamp).picture)),
                     nullptr);
  const float matrix = parameter(kMatrix), chorus = parameter(kChorus), delay = parameter(kDelay);
  onOff(kDelay, delay);
  onOff(kChorus, chorus);
  onOff(kMatrix, matrix);
  onOff(kVocalFilter, parameter(kVocalFilter));
  motionButton_ = onOff(kMotionRecorder, parameter(kMotionRecorder));
  // The record and sound-map buttons always start off, whatever the instrument's parameters hold.
  recordButton_ = onOff(kRecord, 0.0f);
  soundMapButton_ = onOff(kSoundMap, 0.0f);
  setSoundMapButton(soundMapButton_);
  const int page = gui_ != nullptr ? gui_->getPage() : 0;
  pageButton_ = kick(kPage);
  // The page button's picture tells which page is showing: page 0 gets kPageButtonClosed, any
  // other page kPageButtonOpen.
  pageButton_->setBackground(BitmapCache::getBitmap(page == 0 ? tables::kPageButtonClosed : tables::kPageButtonOpen));
  kick(kImport);
  menu(kExport, {"Bank", "Subbank", "Preset"});
  picture(4);
  // Entry 0 is "All", entries 1 to 16 the channels, so the parameter is clamped to 0..16 before
  // selecting.
  menu(kMidiChannel, {"All", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12", "13", "14",
                      "15", "16"})
      ->setCurrent(std::clamp(static_cast<long>(parameter(kMidiChannel)), 0L, 16L));
  picture(5);
  // The parameter is the entry index, not the voice count: index 8 selects "16" and 9 selects
  // "32".
  menu(kPolyphony, {"1", "2", "3", "4", "5", "6", "7", "8", "16", "32"})
      ->setCurrent(static_cast<long>(parameter(kPolyphony)));
  const auto& mode = tables::kToolBarModePicture;
  addPicture(mode.picture, mode.left, mode.top, mode.right, mode.bottom);
  menu(kMode, {"Low", "High", "Last"})->setCurrent(static_cast<long>(parameter(kMode)));
  // The MIDI-learn button and menu take their rectangles from the layout rows tagged 99000 and
  // 99001.
  if (services_ != nullptr)
    learn_.build(this, rectOf(LearnMenuSupport::kMenuTag), rectOf(LearnMenuSupport::kLearnButtonTag), this,
                 services_->controlManager());
  for (int x : tables::kSeparatorX)
    addPicture(tables::kSeparatorPicture, x, 0, x + tables::kSeparatorWidth, tables::kSeparatorHeight);

  if (gui_ != nullptr) {
    // Registration makes the GUI pass these ids to parameterChanged, which keeps the buttons and
    // menus in step with the instrument.
    for (int id : {kMatrix, kDelay, kChorus, kVocalFilter, kMotionRecorder, kRecord, kSoundMap, kMidiChannel,
                   kPolyphony, kMode})
      gui_->registerReceptor(id, this);
    // The five switch-on requests 244..248 arrive through the same path and are only flagged
    // there; idle serves them.
    for (int id = kFirstSwitchOnRequest; id < kFirstSwitchOnRequest + 5; ++id) gui_->registerReceptor(id, this);
  }
}

void LumoBrakVBar::rebuildPresetMenus() {
  if (services_ == nullptr) return;
  // Rebuilding changes the menus' contents, so the bar is invalidated to repaint them.
  menus_.rebuild(*this, this, *services_);
  invalid();
}

void LumoBrakVBar::showPresetNames() {
  if (services_ == nullptr) return;
  char bank[kNameCapacity] = {}, subBank[kNameCapacity] = {}, preset[kNameCapacity] = {};
  services_->copyCurrentNames(bank, subBank, preset);
  bankName_ = bank;
  subBankName_ = subBank;
  // A modified preset is shown with a "* " prefix: "Pad" becomes "* Pad".
  presetName_ = modified_ ? std::string("* ") + preset : std::string(preset);
  if (bankField_ != nullptr) bankField_->setText(bankName_);
  if (subBankField_ != nullptr) subBankField_->setText(subBankName_);
  if (presetField_ != nullptr) presetField_->setText(presetName_);
  setPendingPreset(services_->currentBankIndex(), services_->currentSubBankIndex(), services_->currentPresetIndex());
}

// ---- drawing ----

void LumoBrakVBar::draw(CDrawContext* context) {
  // While a rebuild is pending the bar skips drawing, so stale menus and names are not painted;
  // idle clears the flag and refreshes them.
  if (!rebuild_) CViewContainer::draw(context);
}

void LumoBrakVBar::drawRect(CDrawContext* context, const CRect& updateRect) {
  if (!rebuild_) CViewContainer::drawRect(context, updateRect);
}

// ---- commands ----

void LumoBrakVBar::valueChanged(CControl* control) {
  // Without an instrument and services no command can be carried out, and the names at the end are
  // not refreshed either.
  if (control == nullptr || instrument_ == nullptr || services_ == nullptr) return;
  const long tag = control->getTag();
  const float value = control->getValue();
  switch (tag) {
    case kSave:
      // Saving over the current preset happens only in a user bank; in a factory bank the press is
      // ignored.
      if (on(value) && services_->isUserBank(services_->currentBankIndex())) instrument_->saveCurrentPresetAndMark();
      break;
    case kBankName:
    case kSubBankName:
    case kPresetName:
      // The name fields are CTextEdit subclasses, so the cast gives their edited text.
      renameCurrent(tag, static_cast<CTextEdit*>(control)->getText());
      break;
    case kPrevious:
      if (on(value)) {
        instrument_->selectPreviousPreset();
        // The menus and names are not refreshed here; rebuild_ defers that to the next idle.
        rebuild_ = true;
      }
      break;
    case kNext:
      if (on(value)) {
        instrument_->selectNextPreset();
        rebuild_ = true;
      }
      break;
    case kPage:
      // The page toggles between 0 and 1; a release (value below 0.5) does nothing.
      if (value >= 0.5f && gui_ != nullptr) gui_->setPage(gui_->getPage() == 0 ? 1 : 0);
      break;
    case kImport:
      if (on(value)) {
        instrument_->importBank();
        rebuild_ = true;
      }
      break;
    case kExport:
      // The entry index picks the scope: 0 bank, 1 sub-bank, 2 preset, in the order the menu was
      // filled.
      switch (static_cast<COptionMenu*>(control)->getCurrent()) {
        case 0: instrument_->exportBank(); break;
        case 1: instrument_->exportSubBank(); break;
        case 2: instrument_->exportPreset(); break;
        default: break;
      }
      break;
    case PresetMenus::kBankMenuTag:
    case PresetMenus::kSubBankMenuTag:
    case PresetMenus::kPresetMenuTag:
    case PresetMenus::kSaveAsMenuTag:
    case PresetMenus::kSaveAsSubBankMenuTag:
    case PresetMenus::kSaveAsPresetMenuTag:
      presetMenuChosen(static_cast<COptionMenu*>(control));
      break;
    case kChorus:
    case kDelay:
    case kMatrix:
    case kVocalFilter:
    case kMotionRecorder:
    case kSoundMap:
    case kMode:
    case kPolyphony:
    case kMidiChannel:
      // These tags equal the parameter ids, so the control's value goes to the instrument
      // unchanged.
      instrument_->setParameter(static_cast<int>(tag), value);
      break;
    case kRecord:
      // A press while idle arms recording and starts the blink. A press while recording only
      // returns the button to idle without a parameter change. A press while armed disarms.
      if (recordState_ == kRecordIdle) {
        instrument_->setParameter(kRecord, 1.0f);
        setRecordButtonState(kRecordArmedLit);
      } else if (recordState_ == kRecording) {
        setRecordButtonState(kRecordIdle);
      } else {
        instrument_->setParameter(kRecord, 0.0f);
        setRecordButtonState(kRecordIdle);
      }
      break;
    default:
      // Every tag not handled above goes to the MIDI-learn support.
      learn_.valueChanged(control, services_->controlManager());
      break;
  }
  // Every command ends by rewriting the names, so the "* " prefix and indices reflect the new
  // state.
  showPresetNames();
}

// Reads the current bank, sub-bank and preset before acting, so delete and reselect decisions use
// the selection that was in force when the menu was chosen.
void LumoBrakVBar::presetMenuChosen(COptionMenu* menu) {
  const long index = menu->getCurrent();
  const int bank = services_->currentBankIndex();
  const int subBank = services_->currentSubBankIndex();
  const int preset = services_->currentPresetIndex();
  switch (menu->getTag()) {
    case PresetMenus::kBankMenuTag:
      if (index == menus_.newBankEntry()) {
        instrument_->saveAsNewBank();
        rebuild_ = true;
      } else if (index >= 0 && index == menus_.deleteBankEntry()) {
        instrument_->deleteBankIfAllowed(bank);
        rebuild_ = true;
      }
      break;
    case PresetMenus::kSubBankMenuTag:
      if (const auto* r = menus_.subBankMenu(menu)) {
        if (index == r->newEntry) {
          instrument_->saveAsNewSubBank(r->bank);
          rebuild_ = true;
        } else if (index >= 0 && index == r->deleteEntry) {
          instrument_->deleteSubBankIfAllowed(r->bank, subBank);
          rebuild_ = true;
        }
      }
      break;
    case PresetMenus::kPresetMenuTag:
      if (const auto* r = menus_.presetMenu(menu)) {
        if (index >= 0 && index < r->presets) {
          // Choosing the preset that is already current does nothing.
          if (r->bank != bank || r->subBank != subBank || index != preset) {
            instrument_->selectPreset(r->bank, r->subBank, static_cast<int32_t>(index));
            rebuild_ = true;
          }
        } else if (index == r->newEntry) {
          instrument_->saveAsNewPreset(r->bank, r->subBank);
          rebuild_ = true;
        } else if (index >= 0 && index == r->deleteEntry) {
          instrument_->deletePresetIfAllowed(r->bank, r->subBank, preset);
          rebuild_ = true;
        }
      }
      break;
    case PresetMenus::kSaveAsMenuTag:
      if (index == menus_.saveAsNewBankEntry()) {
        // Saving to a new bank targets index bankCount, one past the last existing bank.
        instrument_->saveToSlot(menus_.bankCount(), 0, 0);
        rebuild_ = true;
      }
      break;
    case PresetMenus::kSaveAsSubBankMenuTag:
      if (const auto* r = menus_.saveAsSubBankMenu(menu); r != nullptr && index == r->newEntry) {
        // The new sub-bank slot is index subBanks, one past the last sub-bank of that bank.
        instrument_->saveToSlot(r->bank, r->subBanks, 0);
        rebuild_ = true;
      }
      break;
    case PresetMenus::kSaveAsPresetMenuTag:
      if (const auto* r = menus_.saveAsPresetMenu(menu)) {
        // The new entry appends at index presets; choosing an existing entry overwrites that
        // preset's slot.
        if (index == r->newEntry) {
          instrument_->saveToSlot(r->bank, r->subBank, r->presets);
          rebuild_ = true;
        } else if (index >= 0 && index < r->presets) {
          instrument_->saveToSlot(r->bank, r->subBank, static_cast<int32_t>(index));
          rebuild_ = true;
        }
      }
      break;
    default:
      break;
  }
}

// Bank names are checked against all banks, sub-bank names within the current bank, and preset
// names within the current sub-bank.
bool LumoBrakVBar::nameIsTaken(long tag, const std::string& text) {
  const int bank = services_->currentBankIndex();
  if (tag == kBankName) return services_->hasBankNamed(text.c_str());
  if (tag == kSubBankName) return services_->bankHasSubBank(text.c_str(), bank);
  return services_->subBankHasPreset(text.c_str(), bank, services_->currentSubBankIndex());
}

// The checks run in a fixed order: a factory bank refuses first, then a name already taken, then
// bad characters. A name that is too long is dropped without any message.
void LumoBrakVBar::renameCurrent(long tag, const std::string& text) {
  if (!services_->isUserBank(services_->currentBankIndex())) {
    refuseRename(lumo::editor::kFactoryRenameMessage);
    return;
  }
  if (nameIsTaken(tag, text)) {
    refuseRename(lumo::editor::kNameTakenMessage);
    return;
  }
  switch (lumo::editor::checkName(text)) {
    case NameCheck::InvalidCharacters: refuseRename(lumo::editor::kInvalidNameMessage); return;
    case NameCheck::TooLong: return;
    case NameCheck::Valid: break;
  }
  char bank[kNameCapacity] = {}, subBank[kNameCapacity] = {}, preset[kNameCapacity] = {};
  services_->copyCurrentNames(bank, subBank, preset);
  // Only the edited name is replaced; the other two are written back as they were read.
  services_->setCurrentNames(tag == kBankName ? text.c_str() : bank, tag == kSubBankName ? text.c_str() : subBank,
                             tag == kPresetName ? text.c_str() : preset);
  instrument_->saveCurrentPreset();
  rebuild_ = true;
}

// ---- parameters and notices ----

void LumoBrakVBar::setControlValue(long tag, float value) {
  // Only the first view with the tag is set and marked dirty.
  for (int i = 0; i < getNbViews(); ++i) {
    auto* c = dynamic_cast<CControl*>(getView(i));
    if (c != nullptr && c->getTag() == tag) {
      c->setValue(value);
      c->setDirty();
      return;
    }
  }
}

CControl* LumoBrakVBar::control(long tag) const {
  for (int i = 0; i < getNbViews(); ++i) {
    auto* c = dynamic_cast<CControl*>(getView(i));
    if (c != nullptr && c->getTag() == tag) return c;
  }
  return nullptr;
}

CTextEdit* LumoBrakVBar::nameField(long tag) const { return dynamic_cast<CTextEdit*>(control(tag)); }

// Effect switches are forced to exactly 0 or 1 so the on/off buttons show a clean state.
void LumoBrakVBar::parameterChanged(int id, float value) {
  switch (id) {
    case kChorus:
    case kDelay:
    case kMatrix:
    case kVocalFilter:
    case kMotionRecorder:
      setControlValue(id, on(value) ? 1.0f : 0.0f);
      break;
    case kMode:
      if (auto* menu = dynamic_cast<COptionMenu*>(control(kMode))) {
        // A negative mode value clears the menu's selection (current -1) instead of casting a
        // negative index.
        menu->setCurrent(value >= 0.0f ? static_cast<long>(value) : -1);
        menu->setDirty();
      }
      break;
    case kPolyphony:
    case kMidiChannel:
      if (auto* menu = dynamic_cast<COptionMenu*>(control(id))) {
        menu->setCurrent(static_cast<long>(value));
        menu->setDirty();
      }
      break;
    case kRecord:
      setControlValue(kRecord, on(value) ? 1.0f : 0.0f);
      // Arming from the engine side also switches the motion recorder on if its button is off,
      // then arms the first empty track.
      if (on(value) && services_ != nullptr) {
        if (motionButton_ != nullptr && motionButton_->getValue() < 0.5f) {
          instrument_->setParameter(kMotionRecorder, 1.0f);
          setControlValue(kMotionRecorder, 1.0f);
        }
        services_->armFirstEmptyMotionTrack();
      }
      break;
    case kSoundMap:
      // Every notice for kSoundMap toggles the sound-map window, creating it through services_
      // when it opens.
      toggleWindow([this] { return services_ != nullptr ? services_->createSoundMapWindow() : nullptr; });
      break;
    default:
      // Switch-on requests are stored as atomic flags and acted on later in idle; unknown ids fall
      // through silently.
      if (id >= kFirstSwitchOnRequest && id < kFirstSwitchOnRequest + 5) switchOn_[id - kFirstSwitchOnRequest] = true;
      break;
  }
}

void LumoBrakVBar::presetModified() {
  // exchange makes repeated notices cheap: only the change from unmodified to modified rewrites
  // the names. Off the GUI thread the rewrite is deferred to idle through namesPending_.
  if (modified_.exchange(true)) return;
  if (gui_ != nullptr && !gui_->onGuiThread()) namesPending_ = true;
  else showPresetNames();
}

void LumoBrakVBar::presetUnmodified() {
  if (!modified_.exchange(false)) return;
  if (gui_ != nullptr && !gui_->onGuiThread()) namesPending_ = true;
  else showPresetNames();
}

// A preset change clears the modified mark and lets idle rebuild menus and names.
void LumoBrakVBar::presetChanged() {
  modified_ = false;
  rebuild_ = true;
}

void LumoBrakVBar::pageChanged(int page) {
  // Pages other than 0 and 1 are ignored.
  if (pageButton_ == nullptr || (page != 0 && page != 1)) return;
  pageButton_->setBackground(BitmapCache::getBitmap(page == 0 ? tables::kPageButtonClosed : tables::kPageButtonOpen));
  pageButton_->setDirty();
}

void LumoBrakVBar::learnMenuClosing() {
  if (instrument_ != nullptr) instrument_->closeLearnWindow();
}

void LumoBrakVBar::closeWindow() { SMToolbarSupport::closeWindow(); }

// ---- idle ----

std::int64_t LumoBrakVBar::now() const {
  // The frame's clock is preferred; without a frame the system millisecond time is used.
  if (CFrame* frame = getFrame()) return frame->now();
  return currentTimeMs();
}

void LumoBrakVBar::setRecordButtonState(int state) {
  recordState_ = state;
  switch (state) {
    case kRecordArmedLit:
      // The armed states blink: each sets the time of its next toggle and idle swaps lit and dark
      // when that time passes.
      recordToggleAt_ = now() + kRecordLitMs;
      setControlValue(kRecord, 1.0f);
      break;
    case kRecording:
      setControlValue(kRecord, 1.0f);
      break;
    case kRecordArmedDark:
      recordToggleAt_ = now() + kRecordDarkMs;
      setControlValue(kRecord, 0.0f);
      break;
    default:
      setControlValue(kRecord, 0.0f);
      break;
  }
}

void LumoBrakVBar::handleEngineMessage(const int32_t message[4]) {
  if (message[0] == kRecordingStarted) {
    recordState_ = kRecording;
    setControlValue(kRecord, 1.0f);
  } else if (message[0] == kRecordingStopped) {
    // The track is masked to 0..3 and its parameters offset by 12 per track: track 2 gives offset
    // 24, so its read flag is 196 + 24 = 220.
    const int track = message[1] & 3;
    // The third word carries a 16-bit code of the recorded parameter; recordedParameterDestination
    // turns it into the track's destination, and an unknown code leaves the destination unchanged.
    const auto code = static_cast<int16_t>(message[2]);
    recordState_ = kRecordIdle;
    setControlValue(kRecord, 0.0f);
    const int offset = track * kTrackStride;
    instrument_->setParameter(kCurveRecordArm + offset, 0.0f);
    instrument_->setParameter(kCurveRead + offset, 1.0f);
    // The stop marker as the curve editor shows it (none while no editor registered its markers).
    if (const float* markers = services_->getMotionMarkers()) instrument_->setParameter(kCurveStop + offset, markers[4 + track]);
    if (const auto destination = lumo::editor::recordedParameterDestination(code))
      instrument_->setParameter(kCurveDestination + offset, static_cast<float>(*destination));
  }
}

void LumoBrakVBar::idle() {
  if (instrument_ == nullptr || services_ == nullptr) return;
  const std::int64_t time = now();
  // The lamp lights at the first activity and stays lit while activity continues. It goes dark at
  // the first idle without activity after kLampHoldMs from when it lit.
  if (instrument_->takeMidiActivity()) {
    if (!lampLit_) {
      lampLit_ = true;
      lampOffAt_ = time + kLampHoldMs;
      setControlValue(kLamp, 1.0f);
    }
  } else if (lampLit_ && time > lampOffAt_) {
    lampLit_ = false;
    setControlValue(kLamp, 0.0f);
  }
  // The flag is cleared before the rebuild, so a rebuild requested during it is served on the next
  // idle.
  if (rebuild_.exchange(false)) {
    rebuildPresetMenus();
    showPresetNames();
  }
  if (namesPending_.exchange(false)) showPresetNames();
  showPendingPreset();
  for (int i = 0; i < 5; ++i) {
    if (!switchOn_[i].exchange(false)) continue;
    CControl* button = control(kSwitchedOnBy[i]);
    // A request only switches on a button that is off; one already on is left alone and the flag
    // is still consumed.
    if (button != nullptr && button->getValue() < 0.5f) {
      instrument_->setParameter(static_cast<int>(kSwitchedOnBy[i]), 1.0f);
      button->setValue(1.0f);
      button->setDirty();
    }
  }
  if (recordState_ == kRecordArmedLit && time > recordToggleAt_) {
    recordState_ = kRecordArmedDark;
    recordToggleAt_ = time + kRecordDarkMs;
    setControlValue(kRecord, 0.0f);
  } else if (recordState_ == kRecordArmedDark && time > recordToggleAt_) {
    recordState_ = kRecordArmedLit;
    recordToggleAt_ = time + kRecordLitMs;
    setControlValue(kRecord, 1.0f);
  }
  int32_t message[4] = {};
  // At most one engine message is handled per idle call.
  if (services_->takeEngineMessage(message)) handleEngineMessage(message);
}
