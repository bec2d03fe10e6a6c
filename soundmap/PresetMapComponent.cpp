/*
 * Builds the map view from the cached entries and the stored background and routes its input. Each
 * entry gets one PresetMapButton, placed by buttonCorner both here and in setZoom, and the buttons
 * are spread over ButtonLayer children. A click on a button reaches the selector through
 * buttonClicked. A left click on the empty map runs morphAt, which finds the nearest visible
 * buttons, records their loaded programs and hands the point to the morpher. A popup-menu click
 * leads through showRebuildMenu, confirmRebuild, startRebuild and rebuildEnded to
 * closeAfterRebuild. Each asynchronous step holds a SafePointer, so a map deleted in the meantime
 * gets no call.
 */
#include "soundmap/PresetMapComponent.h"

#include <algorithm>
#include <cstring>

#include "soundmap/MapBackground.h"
#include "soundmap/PresetMapBuilder.h"

namespace lumo::soundmap {
namespace {

// Caps the button side. At 16 pixels per unit of zoom the cap is reached at zoom 2, so zoom 3
// still gives 32 pixels, not 48.
constexpr int kLargestButton = 32;
// Example: 1000 entries fill four layers of 256, 256, 256 and 232 buttons.
constexpr std::size_t kButtonsPerLayer = 256;

// A layer of buttons: it lets every click not on one of its buttons through
// to the map below.
class ButtonLayer : public juce::Component {
 public:
  // False for the layer itself, so clicks between buttons reach the map's mouseDown; true for its
  // children, so the buttons still get their own clicks.
  ButtonLayer() { setInterceptsMouseClicks(false, true); }
};
const juce::Colour kMapFill(218, 218, 225);
// Must not be 0, because showMenuAsync reports 0 for a dismissed menu.
constexpr int kRebuildItem = 1;

// A button's corner on one axis: its preset's place at the zoom, kept
// inside the map, so that a preset on the map's far edge (the scaling puts
// one there on each axis) is seen and can be clicked whole.
int buttonCorner(float place, float zoom, int buttonSize) {
  // Example: at zoom 1.5 with 24-pixel buttons the map is 1536 pixels wide, so a preset at 1023
  // gives int(1534.5) = 1534, which is clamped to 1512.
  const int mapSize = int(float(CPresetMapComponent::kMapSize) * zoom);
  return std::max(0, std::min(int(zoom * place), mapSize - buttonSize));
}

const char* const kRebuildTitle = "Rebuild Preset Map";
const char* const kRebuildQuestion =
    "This will recalculate the preset locations on the map, and is the only way to see recently added "
    "preset.This operation may take a long time (10-30 min.), are you sure you want to proceed now ?";
const char* const kRebuildDoneTitle = "Rebuild complete";
const char* const kRebuildDoneText =
    "The Preset Map window will close now, and the updated map will be available next time you open the "
    "Preset Map.";
const char* const kRebuildFailedTitle = "Rebuild failed";
const char* const kRebuildFailedText =
    "The preset map could not be written to the data folder; the Preset Map window will close now.";

}  // namespace

CPresetMapComponent::CPresetMapComponent(ISoundMapSupport& support)
    : mapSupport_(support), entries_(readSoundMapEntries(support)) {
  buttons_.reserve(entries_.size());
  // Each button keeps the address of its entry, which is why entries_ must never be resized after
  // this loop.
  for (PresetMapEntry& entry : entries_) {
    // A layer opens at 0, 256, 512 and so on; the first pass always opens one, so layers_.back()
    // below is valid.
    if (buttons_.size() % kButtonsPerLayer == 0) {
      layers_.push_back(std::make_unique<ButtonLayer>());
      addAndMakeVisible(*layers_.back());
    }
    // The category passed here is ignored, because the entry supplies it.
    auto button = std::make_unique<PresetMapButton>(&entry, 0);
    button->setTopLeftPosition(buttonCorner(entry.x, 1.0f, kPresetButtonSize), buttonCorner(entry.y, 1.0f, kPresetButtonSize));
    button->addListener(this);
    layers_.back()->addAndMakeVisible(*button);
    buttons_.push_back(std::move(button));
  }
  attach(this, &support);
  // Changing the size from zero calls resized, which gives the layers created above their full-map
  // bounds.
  setSize(kMapSize, kMapSize);
  background_ = readMapBackground(support);
}

CPresetMapComponent::~CPresetMapComponent() {
  // The builder goes first, while the buttons and the rest of the map still exist.
  builder_.reset();
  for (auto& button : buttons_) button->removeListener(this);
}

PresetMapButton* CPresetMapComponent::buttonFor(const PresetMapEntry* entry) const {
  // A linear scan, which returns null for an entry that does not belong to this map.
  for (const auto& button : buttons_)
    if (button->entry() == entry) return button.get();
  return nullptr;
}

void CPresetMapComponent::highlightEntries(PresetMapEntry* const* entries, int count, bool makeVisible) {
  // Every button is set first, then those that turned on report a click:
  // the browser that answers a click by highlighting again finds the map
  // already in its final state, and a button turning off selects nothing.
  std::vector<PresetMapButton*> turnedOn;
  for (const auto& button : buttons_) {
    // A negative count acts as an empty list and turns every button off. The search costs one pass
    // over the list per button.
    const bool on = std::find(entries, entries + std::max(0, count), button->entry()) != entries + std::max(0, count);
    // Only buttons that were off before are collected, so a button that is already highlighted is
    // not reported again.
    if (on && !button->getToggleState()) turnedOn.push_back(button.get());
    button->setToggleState(on, juce::dontSendNotification);
    // This only ever shows buttons; a button hidden by the category filter reappears, and nothing
    // is hidden here.
    if (on && makeVisible) button->setVisible(true);
  }
  for (PresetMapButton* button : turnedOn) buttonClicked(button);
}

void CPresetMapComponent::applyCategoryFilter(int mask) {
  // Example: mask 0b101 shows categories 0 and 2 and hides the rest; toggle states are left as
  // they are.
  for (const auto& button : buttons_) button->setVisible((mask & (1 << button->category())) != 0);
}

void CPresetMapComponent::setZoom(float zoom) {
  // The comparison rejects zero, negative values and NaN.
  if (!(zoom > 0.0f)) return;
  // Example: zoom 0.5 gives 8 pixels, zoom 1.5 gives 24, and zoom 3 gives 32.
  const int size = std::min(kLargestButton, int(float(kPresetButtonSize) * zoom));
  for (const auto& button : buttons_) {
    button->setZoom(zoom);
    const PresetMapEntry* entry = button->entry();
    button->setBounds(buttonCorner(entry->x, zoom, size), buttonCorner(entry->y, zoom, size), size, size);
  }
  // zoom_ is set only after the buttons move; findNearestVisible divides by it.
  zoom_ = zoom;
  setSize(int(float(kMapSize) * zoom), int(float(kMapSize) * zoom));
  repaint();
}

int CPresetMapComponent::findNearestVisible(float x, float y, PresetMapEntry* slots[kMorphSlots],
                                            juce::Point<float> positions[kMorphSlots]) const {
  float distance[kMorphSlots] = {};
  for (int k = 0; k < kMorphSlots; ++k) slots[k] = nullptr;
  // Distances are measured in map units, so the choice of buttons does not depend on the zoom; the
  // returned centres are still in pixels.
  const float mx = x / zoom_;
  const float my = y / zoom_;
  int half = -1;
  int found = 0;
  for (const auto& button : buttons_) {
    if (button == nullptr || !button->isVisible() || button->entry() == nullptr) continue;
    if (half < 0) {
      // Taken from the first visible button, since setZoom gives every button the same size.
      half = std::max(1, button->getWidth() / 2);
    }
    // The distance to the button's centre, in map units.
    const juce::Point<float> centre(float(half + button->getX()), float(half + button->getY()));
    const float dy = centre.y / zoom_ - my;
    const float dx = centre.x / zoom_ - mx;
    // The squared distance is enough for comparing, so no square root is taken.
    const float d = dy * dy + dx * dx;
    int target = -1;
    if (found < kMorphSlots) {
      // The first kMorphSlots candidates simply fill the slots in order.
      target = found++;
    } else {
      for (int k = 0; k < kMorphSlots; ++k)
        if (distance[k] > d && (target < 0 || distance[k] > distance[target])) target = k;
      // The button is not nearer than any slot; on a tie, the earlier button is kept.
      if (target < 0) continue;
    }
    slots[target] = button->entry();
    positions[target] = centre;
    distance[target] = d;
  }
  return found;
}

void CPresetMapComponent::paint(juce::Graphics& g) {
  g.fillAll(kMapFill);
  if (background_.isValid()) {
    g.setOpacity(1.0f);
    // The picture is stretched to the current bounds, so it follows the zoom.
    g.drawImage(background_, getLocalBounds().toFloat());
  }
  paintTrace(g);
}

void CPresetMapComponent::resized() {
  // Each layer covers the whole map, so button positions in map pixels land on the right spot.
  for (auto& layer : layers_) layer->setBounds(getLocalBounds());
}

void CPresetMapComponent::mouseDown(const juce::MouseEvent& e) {
  juce::Component::mouseDown(e);
  // A popup click only offers the rebuild and never starts a morph.
  if (e.mods.isPopupMenu()) {
    showRebuildMenu();
    return;
  }
  morphAt(e.position);
}

void CPresetMapComponent::morphAt(juce::Point<float> point) {
  PresetMapEntry* nearest[kMorphSlots];
  juce::Point<float> centres[kMorphSlots];
  const int found = findNearestVisible(point.x, point.y, nearest, centres);
  // The old slots are cleared first, so a morph that stops early leaves no stale entries behind.
  for (auto& entry : slotEntries_) entry = nullptr;
  if (found < 2) return;
  // Each slot takes its preset's sound as the instrument plays it after a
  // load by the entry's identifier; a preset that does not load (gone from
  // the library since the map was built) takes no slot.
  int filled = 0;
  for (int k = 0; k < kMorphSlots; ++k) {
    // A nonzero result counts as a failed load. Each load changes the instrument's current
    // program, so getCurrentProgram right after it returns that preset's sound.
    if (nearest[k] == nullptr || mapSupport_.loadPresetAt(nearest[k]->presetId) != 0) continue;
    slotEntries_[k] = nearest[k];
    slotPositions_[k] = centres[k];
    slotRecords_[k] = mapSupport_.getCurrentProgram();
    ++filled;
  }
  // Slots of failed loads stay null, and highlightEntries matches no button for them.
  if (filled < 2) return;
  highlightEntries(slotEntries_, kMorphSlots, true);
  morphMouseDown(point);
}

void CPresetMapComponent::mouseDrag(const juce::MouseEvent& e) {
  juce::Component::mouseDrag(e);
  // Forwarded whether or not mouseDown started a morph.
  morphMouseDrag(e.position);
}

void CPresetMapComponent::mouseUp(const juce::MouseEvent& e) {
  juce::Component::mouseUp(e);
  morphMouseUp();
}

void CPresetMapComponent::buttonClicked(juce::Button* button) {
  // Without a selector, clicks on buttons do nothing.
  if (selector_ == nullptr) return;
  for (const auto& own : buttons_) {
    if (own.get() == button) {
      selector_->selectEntry(own->entry());
      return;
    }
  }
}

void CPresetMapComponent::showRebuildMenu() {
  juce::PopupMenu menu;
  menu.addItem(kRebuildItem, "Rebuild map...");
  menu.showMenuAsync(juce::PopupMenu::Options(), [safe = SafePointer<CPresetMapComponent>(this)](int chosen) {
    // chosen is 0 when the menu is dismissed, and safe is null once the map has been deleted.
    if (chosen == kRebuildItem && safe != nullptr) safe->confirmRebuild();
  });
}

void CPresetMapComponent::confirmRebuild() {
  juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, kRebuildTitle, kRebuildQuestion, "OK", "Cancel",
                                     nullptr,
                                     juce::ModalCallbackFunction::create([safe = SafePointer<CPresetMapComponent>(this)](int ok) {
                                       // ok is 0 for Cancel or when the box is closed.
                                       if (ok != 0 && safe != nullptr) safe->startRebuild();
                                     }));
}

void CPresetMapComponent::startRebuild() {
  // A request made while a build is running is ignored.
  if (builder_ != nullptr) return;
  builder_ = std::make_unique<PresetMapBuilder>(mapSupport_);
  builder_->launch([safe = SafePointer<CPresetMapComponent>(this)](const MapBuildResult& result) {
    if (safe != nullptr) safe->rebuildEnded(result);
  });
}

void CPresetMapComponent::rebuildEnded(const MapBuildResult& result) {
  // One callback serves both boxes, so the map closes after any outcome once the box is dismissed.
  auto close = juce::ModalCallbackFunction::create([safe = SafePointer<CPresetMapComponent>(this)](int) {
    if (safe != nullptr) safe->closeAfterRebuild();
  });
  switch (result.outcome) {
    case MapBuildOutcome::Completed:
      juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, kRebuildDoneTitle, kRebuildDoneText,
                                             "OK", nullptr, close);
      break;
    case MapBuildOutcome::CacheNotWritten:
    case MapBuildOutcome::BackgroundNotWritten:
      juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, kRebuildFailedTitle,
                                             kRebuildFailedText, "OK", nullptr, close);
      break;
    case MapBuildOutcome::Cancelled:
      // The builder is still inside its completion call here.
      juce::MessageManager::callAsync([safe = SafePointer<CPresetMapComponent>(this)] {
        if (safe != nullptr) safe->closeAfterRebuild();
      });
      break;
  }
}

void CPresetMapComponent::closeAfterRebuild() {
  builder_.reset();
  // The last thing: the browser may delete this map before the call returns.
  if (selector_ != nullptr) selector_->closeBrowser();
}

}  // namespace lumo::soundmap
