/*
 * Holds the look tables that every panel builds its controls from, plus the instrument-specific
 * parameter delivery and page switching. The tables live in one function-local static shared by
 * all GUI interfaces of the process. A constructor bumps a live-instance count, and the destructor
 * that brings it to zero releases the tables. Each getter builds its table whole on its first
 * request, so the tables appear lazily after any instance exists and vanish with the last.
 * Parameter changes pass through the base delivery first, then through the preset-modified filter
 * to the tool bar's listener.
 */
#include "editor/LumoBrakVGuiInterface.h"

#include <array>
#include <cstdio>
#include <memory>

#include "editor/panels/LumoBrakVpanel.h"
#include "editor/tables/ChoiceTables.h"
#include "editor/tables/LookTables.h"
#include "platform/gui/CFontDesc.h"
#include "widgets/BitmapCache.h"

namespace {

using lumo::editor::tables::kButtonLooks;
using lumo::editor::tables::kKnobLooks;
using lumo::editor::tables::kSliderLook;
using lumo::editor::tables::kSwitchLooks;

// The shared tables; they live from the first request until the last GUI
// interface of the process goes. GUI thread only.
struct SharedLooks {
  // Sized by the class constants, while the builders read row tables; each table must hold at
  // least as many rows as its array has slots.
  std::array<std::unique_ptr<ChoiceDescriptor>, LumoBrakVGuiInterface::kChoiceLooks> choices;
  std::array<std::unique_ptr<KnobDescriptor>, LumoBrakVGuiInterface::kKnobLooks> knobs;
  std::unique_ptr<SliderDescriptor> slider;
  std::array<std::unique_ptr<SwitchDescriptor>, LumoBrakVGuiInterface::kSwitchLooks> switches;
  // One flag per array table, so each is built in a single pass on first request; the slider uses
  // its null pointer instead.
  bool choicesBuilt = false;
  bool knobsBuilt = false;
  bool switchesBuilt = false;
};

// Reset by the last destructor, after which tablesBuilt reports false and the next getter call
// rebuilds from scratch.
std::unique_ptr<SharedLooks>& sharedLooks() {
  static std::unique_ptr<SharedLooks> looks;
  return looks;
}

// Creates the empty holder on demand; the tables inside are still built separately by each getter.
SharedLooks& looks() {
  auto& shared = sharedLooks();
  if (!shared) shared = std::make_unique<SharedLooks>();
  return *shared;
}

// Live GUI interfaces of the process, changed only on the GUI thread like the tables themselves.
int& instances() {
  static int count = 0;
  return count;
}

void buildChoices(SharedLooks& shared) {
  using namespace lumo::editor::tables;
  for (int i = 0; i < LumoBrakVGuiInterface::kChoiceLooks; ++i) {
    const ChoiceLook& look = kChoiceLookRows[static_cast<std::size_t>(i)];
    const CColor enabled(look.enabled[0], look.enabled[1], look.enabled[2]);
    const CColor disabled(look.disabled[0], look.disabled[1], look.disabled[2]);
    std::unique_ptr<ChoiceDescriptor> choice;
    // Label looks get a fixed count of text slots filled from the row; the other looks take their
    // items from the content's item list.
    if (look.content == ChoiceContent::Labels) {
      choice = std::make_unique<ChoiceDescriptor>(look.labelCount, kNormalFont, look.fontSize, 0, enabled, disabled,
                                                  nullptr);
      for (int k = 0; k < look.labelCount; ++k) {
        // The %s format copies at most kLabelSize - 1 characters and always terminates, so a long
        // label is cut rather than overrunning the slot.
        std::snprintf(choice->labels()[k], ChoiceDescriptor::kLabelSize, "%s", look.labels[k]);
      }
    } else {
      choice = std::make_unique<ChoiceDescriptor>(kNormalFont, look.fontSize, 0, enabled, disabled, nullptr);
      for (const lumo::editor::tables::ChoiceItem& item : itemsOf(look.content)) choice->addItem(item.label, item.value);
    }
    shared.choices[static_cast<std::size_t>(i)] = std::move(choice);
  }
  shared.choicesBuilt = true;
}

void buildKnobs(SharedLooks& shared) {
  // Iterates the row table's own size but writes into an array of kKnobLooks slots, so the row
  // count must not exceed that constant.
  for (std::size_t i = 0; i < kKnobLooks.size(); ++i) {
    const auto& row = kKnobLooks[i];
    CBitmap* strip = row.transparent ? BitmapCache::getTransparentBitmap(row.strip) : BitmapCache::getBitmap(row.strip);
    auto knob = std::make_unique<KnobDescriptor>(strip, row.frameWidth, row.frameHeight, row.frames, row.transparent);
    knob->wrapAllowed = row.wrapAllowed;
    knob->circularAllowed = row.circularAllowed;
    knob->doubleClickTime = row.doubleClickTime;
    knob->doubleClickValue = row.doubleClickValue;
    shared.knobs[i] = std::move(knob);
  }
  shared.knobsBuilt = true;
}

void buildSwitches(SharedLooks& shared) {
  for (std::size_t i = 0; i < kSwitchLooks.size(); ++i) {
    const auto& row = kSwitchLooks[i];
    CBitmap* strip =
        row.loadedTransparent ? BitmapCache::getTransparentBitmap(row.strip) : BitmapCache::getBitmap(row.strip);
    // Every switch passes true here; the row's loadedTransparent only chooses which cached bitmap
    // is loaded.
    auto look = std::make_unique<SwitchDescriptor>(strip, row.frameWidth, row.frameHeight, row.positions, true);
    look->reversed = row.reversed;
    look->clickMode = row.clickMode;
    shared.switches[i] = std::move(look);
  }
  shared.switchesBuilt = true;
}

}  // namespace

LumoBrakVGuiInterface::LumoBrakVGuiInterface() { ++instances(); }

LumoBrakVGuiInterface::~LumoBrakVGuiInterface() {
  // Only the instance that takes the count to zero frees the tables; with two editors open,
  // closing one leaves them in place.
  if (--instances() == 0) sharedLooks().reset();
}

int LumoBrakVGuiInterface::instanceCount() { return instances(); }

bool LumoBrakVGuiInterface::tablesBuilt() { return sharedLooks() != nullptr; }

void LumoBrakVGuiInterface::fillButtonTable() {
  for (const auto& row : kButtonLooks) {
    buttonLooks_.emplace_back(BitmapCache::getBitmap(row.image), row.width, row.height, nullptr,
                              row.disabledImage != 0 ? BitmapCache::getBitmap(row.disabledImage) : nullptr);
  }
}

void LumoBrakVGuiInterface::deliverParameterChange(int id, float value) {
  // Parameters are registered under their full index (0-47 for the host's,
  // 100 and above for the others), so the id reaches its receptors as it is.
  GuiInterface::deliverParameterChange(id, value);
  notifyParameterEdited(id);
}

bool LumoBrakVGuiInterface::marksPresetModified(int id) {
  // Ids from 235 up never mark, whatever the switch says: 240 gives false, 13 gives true, 12 gives
  // false.
  if (id >= kFirstEditorOnlyId) return false;
  switch (id) {
    case 12:   // pitch wheel
    case 107:  // arpeggiator sync
    case 116:  // delay sync
    case 151:  // LFO sync
    case 166:  // vocal filter on
    case 167:  // motion recorder on
    case 186:  // the vocal pad's repaint id
    case 187: case 197:  // curve 1: recorder, record arm
    case 199: case 209:  // curve 2
    case 211: case 221:  // curve 3
    case 223: case 233:  // curve 4
      return false;
    default:
      return true;
  }
}

void LumoBrakVGuiInterface::notifyParameterEdited(int id) {
  // Without a listener the edit is dropped; a listener set later does not learn of earlier edits.
  if (modifListener_ != nullptr && marksPresetModified(id)) modifListener_->presetModified();
}

void LumoBrakVGuiInterface::notifyPresetUnmodified() {
  if (modifListener_ != nullptr) modifListener_->presetUnmodified();
}

void LumoBrakVGuiInterface::setPage(int page) {
  if (mainPanel_ != nullptr) mainPanel_->switchPage(page);
  if (pageListener_ != nullptr) pageListener_->pageChanged(page);
}

// Reports page 0, the closed page, while no main panel is attached.
int LumoBrakVGuiInterface::getPage() const { return mainPanel_ != nullptr ? mainPanel_->getPage() : 0; }

const ChoiceDescriptor* LumoBrakVGuiInterface::getChoiceDescriptor(int index) {
  SharedLooks& shared = looks();
  if (!shared.choicesBuilt) buildChoices(shared);
  return shared.choices[static_cast<std::size_t>(index)].get();
}

const KnobDescriptor* LumoBrakVGuiInterface::getKnobDescriptor(int index) {
  SharedLooks& shared = looks();
  if (!shared.knobsBuilt) buildKnobs(shared);
  return shared.knobs[static_cast<std::size_t>(index)].get();
}

// The index is not read: every caller gets the single slider look, and a zero background id gives
// it no background bitmap.
const SliderDescriptor* LumoBrakVGuiInterface::getSliderDescriptor(int index) {
  SharedLooks& shared = looks();
  if (!shared.slider) {
    const auto& row = kSliderLook;
    shared.slider = std::make_unique<SliderDescriptor>(
        row.background != 0 ? BitmapCache::getBitmap(row.background) : nullptr, BitmapCache::getBitmap(row.handle),
        row.width, row.height, row.handleWidth, row.handleHeight, row.handleX, row.handleY, row.travel, row.steps);
  }
  return shared.slider.get();
}

const SwitchDescriptor* LumoBrakVGuiInterface::getSwitchDescriptor(int index) {
  SharedLooks& shared = looks();
  if (!shared.switchesBuilt) buildSwitches(shared);
  return shared.switches[static_cast<std::size_t>(index)].get();
}
