/*
 * Wires the browser window together: the constructor creates and lays out the children, joins the
 * listeners and opens the map view at zoom 1. Bar keys, zoom keys and the morph pad's snapshot
 * buttons all arrive as text commands in actionListenerCallback, while map and list picks arrive
 * through the IPresetSelector calls. Every show passes through showEntry, which loads the preset,
 * makes it current and redraws every view. pickEntry and stepHistory wrap showEntry to keep the
 * back and forward stacks. The snapshot slots hold pointers into the map's entries; the list reads
 * them and the morph pad receives each stored one.
 */
#include "soundmap/PresetBrowser.h"

#include <algorithm>

#include "plugin/api/ISoundMapSupport.h"
#include "soundmap/BrowserArtwork.h"
#include "soundmap/MapLookAndFeel.h"

namespace lumo::soundmap {
namespace {

// The bar's identifiers of the snapshot memories N, E, S, W: recall or
// store, and store only (sent with Shift).
constexpr const char* kRecallCommand[PresetBrowser::kSlotCount] = {"FN", "FE", "FS", "FW"};
constexpr const char* kStoreCommand[PresetBrowser::kSlotCount] = {"fn", "fe", "fs", "fw"};

constexpr double kSmallestZoom = 0.5;  // the whole map in the 512-pixel view
constexpr double kLargestZoom = 5.0;
// Side of the map in pixels at zoom 1; sliderValueChanged scales it to find the map's size before
// and after a zoom change.
constexpr int kMapSize = 1024;

struct ZoomKey {
  const char* name;
  const char* tooltip;
  const char* command;
  BrowserPicture picture;
  int x;
};
// The zoom keys, in the order of zoomButtons_; buttonClicked turns a click on key i into its
// command, and x is the key's left edge, 32 pixels apart.
constexpr ZoomKey kZoomKeys[] = {
    {"zoom out", "Zoom out", "ZO", BrowserPicture::ZoomOut, 512},
    {"zoom in", "Zoom in", "ZI", BrowserPicture::ZoomIn, 544},
    {"zoom actual", "Actual size", "ZA", BrowserPicture::ZoomActual, 576},
    {"zoom fit", "Fit the whole map", "ZF", BrowserPicture::ZoomFit, 608},
};

}  // namespace

PresetBrowser::PresetBrowser(ISoundMapSupport& support)
    : juce::Component("Preset Browser"), support_(support), morpher_(support), map_(support) {
  // false: the viewport does not delete the map, which is a member destroyed with this browser.
  viewport_.setViewedComponent(&map_, false);
  navigator_.setName("navigator");
  categoryFilter_.setName("inst selector");
  zoomSlider_.setName("zoom slider");
  for (juce::Component* child : std::initializer_list<juce::Component*>{
           &list_, &morpher_, &viewport_, &categoryFilter_, &navigator_, &zoomSlider_, &bar_})
    addAndMakeVisible(child);

  zoomSlider_.setTooltip("Map Zoom Factor");
  // An interval of 0 lets the zoom take any value between 0.5 and 5.
  zoomSlider_.setRange(kSmallestZoom, kLargestZoom, 0.0);
  zoomSlider_.setSliderStyle(juce::Slider::LinearHorizontal);
  zoomSlider_.setTextBoxStyle(juce::Slider::TextBoxRight, true, 32, 20);
  zoomSlider_.setColour(juce::Slider::backgroundColourId, kMapDark);
  zoomSlider_.setColour(juce::Slider::textBoxTextColourId, kMapLight);
  zoomSlider_.setColour(juce::Slider::textBoxBackgroundColourId, kMapDark);
  zoomSlider_.addListener(this);

  const juce::Colour hoverOverlay = kBrowserAccent.withAlpha(uint8_t(0x6C));
  for (std::size_t i = 0; i < zoomButtons_.size(); ++i) {
    juce::ImageButton& button = zoomButtons_[i];
    button.setName(kZoomKeys[i].name);
    button.setTooltip(kZoomKeys[i].tooltip);
    const juce::Image normal = browserButtonPicture(kZoomKeys[i].picture, false);
    // Normal, hover and pressed images: the hover state reuses the normal picture, dimmed and
    // tinted with the accent colour.
    button.setImages(false, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 0.8428f, hoverOverlay,
                     browserButtonPicture(kZoomKeys[i].picture, true), 1.0f, juce::Colours::transparentBlack);
    button.addListener(this);
    addAndMakeVisible(button);
  }

  navigator_.setViewport(&viewport_);
  categoryFilter_.addChangeListener(this);
  bar_.addActionListener(this);
  morpher_.addActionListener(this);

  map_.setPresetSelector(this);
  // The list shows the same entries the map owns, so both views point at the same presets and
  // snapshots.
  list_.setEntries(&map_.entries());
  list_.setSelector(this);
  list_.setSnapshotSlots(&slots_);

  // The notification is asynchronous, so sliderValueChanged runs later from the message loop, not
  // during construction.
  zoomSlider_.setValue(1.0, juce::sendNotificationAsync);
  showView(View::Map);
  setSize(kWidth, kHeight);
}

PresetBrowser::~PresetBrowser() {
  // Every listener and back pointer set in the constructor is undone, so no child calls into a
  // browser that is being destroyed.
  categoryFilter_.removeChangeListener(this);
  bar_.removeActionListener(this);
  morpher_.removeActionListener(this);
  zoomSlider_.removeListener(this);
  for (juce::ImageButton& button : zoomButtons_) button.removeListener(this);
  list_.setSelector(nullptr);
  map_.setPresetSelector(nullptr);
  navigator_.setViewport(nullptr);
  // Detaches the map without deleting it.
  viewport_.setViewedComponent(nullptr, false);
}

bool PresetBrowser::showEntry(PresetMapEntry* entry, bool alreadyLoaded) {
  // showing_ guards against reentry: a pick that arrives while displayCurrent updates the views
  // gets false here, and the ScopedValueSetter puts showing_ back to 0 on every return.
  if (showing_ != 0 || entry == nullptr) return false;
  const juce::ScopedValueSetter<int> showing(showing_, 1);
  // The shown preset is the one the instrument plays: a preset that did not
  // load is not shown, and the views go back to the one still playing.
  if (!alreadyLoaded && support_.loadPresetAt(entry->presetId) != 0) {
    displayCurrent();
    return false;
  }
  current_ = entry;
  support_.notifyPresetChanged();
  displayCurrent();
  return true;
}

void PresetBrowser::displayCurrent() {
  // The map's buttons report their toggling as picks; they arrive while the
  // show is under way and are passed over.
  map_.highlightEntries(&current_, current_ != nullptr ? 1 : 0, true);
  // A newly shown preset wipes the morph arrow of the last gesture.
  if (map_.isTraceShown()) map_.clearTrace();
  navigator_.showEntry(current_);
  list_.highlightEntry(current_);
  bar_.showPresetName(current_ != nullptr ? juce::String::fromUTF8(current_->name) : juce::String("<preset>"));
}

void PresetBrowser::pickEntry(PresetMapEntry* entry, bool alreadyLoaded) {
  // Picking the preset already shown leaves both histories untouched.
  if (showing_ != 0 || entry == nullptr || entry == current_) return;
  PresetMapEntry* previous = current_;
  if (!showEntry(entry, alreadyLoaded)) return;
  // The first show, with nothing current before it, adds nothing to the back history.
  if (previous != nullptr) back_.push_back(previous);
  forward_.clear();
  updateHistoryButtons();
}

void PresetBrowser::selectEntry(PresetMapEntry* entry) { pickEntry(entry, false); }

void PresetBrowser::showLoadedEntry(PresetMapEntry* entry) { pickEntry(entry, true); }

void PresetBrowser::showPresetById(int32_t presetId) {
  // The instrument may play a preset chosen in "All": the map knows it by
  // its place in its own bank.
  if (PresetMapEntry* entry = findMapEntry(map_.entries(), support_.originPresetId(presetId))) showLoadedEntry(entry);
}

void PresetBrowser::closeBrowser() { support_.closeSoundMap(); }

void PresetBrowser::stepHistory(std::vector<PresetMapEntry*>& from, std::vector<PresetMapEntry*>& to) {
  // Example: back [A, B] with C shown; "<" shows B, leaving back [A] and forward [C]. A failed
  // load leaves both stacks as they were.
  if (from.empty()) return;
  PresetMapEntry* previous = current_;
  if (!showEntry(from.back(), false)) return;
  from.pop_back();
  if (previous != nullptr) to.push_back(previous);
}

void PresetBrowser::recallOrStoreSnapshot(Slot slot) {
  // A filled memory is recalled as a plain show, outside the history; an empty one stores the
  // preset now shown.
  if (PresetMapEntry* stored = slots_[std::size_t(slot)]) {
    showEntry(stored, false);
    return;
  }
  storeSnapshot(slot);
}

void PresetBrowser::storeSnapshot(Slot slot) {
  // With nothing shown there is nothing to store, and the slot stays empty.
  if (current_ == nullptr) return;
  slots_[std::size_t(slot)] = current_;
  bar_.setRecallButtonVisible(kRecallCommand[slot], true);
  // The pad keeps the sound the instrument plays now, the stored preset's.
  morpher_.setSnapshot(current_, int(slot));
  list_.refreshSnapshots();
}

int PresetBrowser::countSnapshots() const {
  // Counts the filled memories; the morph view needs at least two.
  return int(std::count_if(slots_.begin(), slots_.end(), [](const PresetMapEntry* e) { return e != nullptr; }));
}

void PresetBrowser::showView(View view) {
  view_ = view;
  // Exactly one of the three views, which share the same area, is visible at a time.
  viewport_.setVisible(view == View::Map);
  list_.setVisible(view == View::List);
  morpher_.setVisible(view == View::Morpher);
}

void PresetBrowser::updateHistoryButtons() {
  bar_.setButtonEnabled("<", !back_.empty());
  bar_.setButtonEnabled(">", !forward_.empty());
}

void PresetBrowser::actionListenerCallback(const juce::String& command) {
  if (command == "<") {
    stepHistory(back_, forward_);
  } else if (command == ">") {
    stepHistory(forward_, back_);
  } else if (command == "ZI" || command == "ZO") {
    // The slider keeps the value within its range.
    zoomSlider_.setValue(zoomSlider_.getValue() + (command == "ZI" ? 1.0 : -1.0), juce::sendNotificationAsync);
  } else if (command == "ZA") {
    zoomSlider_.setValue(1.0, juce::sendNotificationAsync);
  } else if (command == "ZF") {
    // Fit uses the smallest zoom, at which the 1024-pixel map fills the 512-pixel view.
    zoomSlider_.setValue(kSmallestZoom, juce::sendNotificationAsync);
  } else if (command == "SM") {
    showView(View::Map);
  } else if (command == "SL") {
    showView(View::List);
  } else if (command == "SMo") {
    if (countSnapshots() >= 2) {
      showView(View::Morpher);
    } else {
      // Not a modal loop, and not tied to this window: the window may be
      // closed while the box is up.
      juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, "Not Enough Snapshots",
                                             "You have to take at least two snapshots before entering the morphing "
                                             "view",
                                             "OK", nullptr);
    }
  } else {
    // Snapshot texts: the upper-case recall text recalls or stores, and the lower-case one, sent
    // with Shift, stores only.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (command == kRecallCommand[slot]) recallOrStoreSnapshot(Slot(slot));
      if (command == kStoreCommand[slot]) storeSnapshot(Slot(slot));
    }
  }
  // Runs after every command, since any of them may have moved the history.
  updateHistoryButtons();
}

void PresetBrowser::applyCategoryMask(int mask) {
  map_.applyCategoryFilter(mask);
  list_.setFilterMask(mask);
}

void PresetBrowser::changeListenerCallback(juce::ChangeBroadcaster* source) {
  if (source == &categoryFilter_) applyCategoryMask(categoryFilter_.mask());
}

void PresetBrowser::buttonClicked(juce::Button* button) {
  // A zoom key is handled exactly as if the bar had sent its command.
  for (std::size_t i = 0; i < zoomButtons_.size(); ++i)
    if (button == &zoomButtons_[i]) actionListenerCallback(kZoomKeys[i].command);
}

void PresetBrowser::sliderValueChanged(juce::Slider* slider) {
  if (slider != &zoomSlider_) return;
  // The point at the centre of the view stays at the centre.
  const juce::Rectangle<int> view = viewport_.getViewArea();
  const float z0 = map_.zoom();
  const float z1 = float(zoomSlider_.getValue());
  map_.setZoom(z1);
  // max(1, ...) keeps the divisor positive even if the old zoom was zero.
  const int s0 = std::max(1, int(kMapSize * z0));
  const int s1 = int(kMapSize * z1);
  const auto recentre = [&](int position, int visible) {
    // Example: view at x 256, width 512, zoom going from 1 to 2: s0 is 1024 and s1 is 2048, so the
    // centre 512 maps to 1024, and minus 256 gives 768, which lies within 0 to 1536.
    const int centred = int((position + visible * 0.5) / s0 * s1 - visible / 2);
    // The result is clamped so the view stays inside the map, and to 0 when the map is smaller
    // than the view.
    return std::max(0, std::min(centred, s1 - visible));
  };
  viewport_.setViewPosition(recentre(view.getX(), view.getWidth()), recentre(view.getY(), view.getHeight()));
}

void PresetBrowser::paint(juce::Graphics& g) { g.fillAll(juce::Colours::white); }

void PresetBrowser::resized() {
  bar_.setBounds(0, 0, PresetBrowserBar::kWidth, PresetBrowserBar::kHeight);
  for (juce::Component* view : std::initializer_list<juce::Component*>{&list_, &morpher_, &viewport_})
    view->setBounds(0, 30, 512, 512);
  // The right column, from x 512, stacks the navigator, the slider, the zoom keys and the category
  // filter.
  navigator_.setBounds(512, 30, 128, 128);
  zoomSlider_.setBounds(512, 158, 128, 24);
  for (std::size_t i = 0; i < zoomButtons_.size(); ++i) zoomButtons_[i].setBounds(kZoomKeys[i].x, 182, 34, 23);
  categoryFilter_.setBounds(512, 205, 128, 336);
}

}  // namespace lumo::soundmap
