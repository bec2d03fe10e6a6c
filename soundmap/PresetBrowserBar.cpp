/*
 * Builds the browser bar from kLayout: thirteen image keys and a read-only preset-name field over
 * a background picture. Each snapshot memory has a store key and a recall key at the same place.
 * The recall keys start hidden, and setRecallButtonVisible shows one over its store key once that
 * memory is filled. A click sends the key's identifier through the action broadcaster, or its
 * lower-case store identifier when Shift was down. Store and recall keys share identifiers, so
 * keyFor tells them apart by index range.
 */
#include "soundmap/PresetBrowserBar.h"

#include "soundmap/BrowserArtwork.h"

namespace lumo::soundmap {
namespace {

constexpr int kStoreKeys = 0;   // keys 0-3: store W, N, S, E
constexpr int kRecallKeys = 4;  // keys 4-7: recall W, N, S, E
// Number of snapshot memories, and so of store keys and of recall keys.
constexpr int kSnapshotKeys = 4;

struct KeyLayout {
  const char* name;
  const char* tooltip;
  const char* identifier;
  const char* shiftIdentifier;
  int x;
  BrowserPicture picture;
  int number;
};

// The snapshot memories in bar order W, N, S, E are numbered 1-4.
constexpr KeyLayout kLayout[] = {
    {"snap W", "Save current preset to snapshot memory #1", "FW", "fw", 262, BrowserPicture::StoreSnapshot, 1},
    {"snap N", "Save current preset to snapshot memory #2", "FN", "fn", 299, BrowserPicture::StoreSnapshot, 2},
    {"snap S", "Save current preset to snapshot memory #3", "FS", "fs", 336, BrowserPicture::StoreSnapshot, 3},
    {"snap E", "Save current preset to snapshot memory #4", "FE", "fe", 373, BrowserPicture::StoreSnapshot, 4},
    {"snap W", "Load preset from snapshot memory #1 (press \"Shift\" key to save)", "FW", "fw", 262,
     BrowserPicture::RecallSnapshot, 1},
    {"snap N", "Load preset from snapshot memory #2 (press \"Shift\" key to save)", "FN", "fn", 299,
     BrowserPicture::RecallSnapshot, 2},
    {"snap S", "Load preset from snapshot memory #3 (press \"Shift\" key to save)", "FS", "fs", 336,
     BrowserPicture::RecallSnapshot, 3},
    {"snap E", "Load preset from snapshot memory #4 (press \"Shift\" key to save)", "FE", "fe", 373,
     BrowserPicture::RecallSnapshot, 4},
    {"prev", "Load previous preset from navigation history", "<", nullptr, 7, BrowserPicture::Previous, 0},
    {"next", "Load next preset in navigation history", ">", nullptr, 44, BrowserPicture::Next, 0},
    {"show map", "Show presets using a map", "SM", nullptr, 521, BrowserPicture::ShowMap, 0},
    {"show list", "Show presets using a traditional list", "SL", nullptr, 558, BrowserPicture::ShowList, 0},
    {"show morpher", "Show preset morpher view", "SMo", nullptr, 595, BrowserPicture::ShowMorpher, 0},
};
// The constructor indexes kLayout by key number, and the index ranges above assume this order and
// count.
static_assert(std::size(kLayout) == 13);

constexpr float kHoverOpacity = 0.8428f;
// Hover state: the normal picture at reduced opacity under this accent tint, as on the browser's
// zoom keys.
const juce::Colour kHoverOverlay = kBrowserAccent.withAlpha(uint8_t(0x6C));

}  // namespace

PresetBrowserBar::PresetBrowserBar() : background_(browserBarBackground()) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const KeyLayout& layout = kLayout[i];
    Key& key = keys_[i];
    key.identifier = layout.identifier;
    // Keys without a Shift variant get an empty text, which buttonClicked takes to mean no
    // variant.
    key.shiftIdentifier = layout.shiftIdentifier != nullptr ? layout.shiftIdentifier : "";
    // Every key is 38 by 23 at y 5; only x comes from the table.
    key.bounds = {layout.x, 5, 38, 23};
    key.button.setName(layout.name);
    key.button.setTooltip(layout.tooltip);
    const juce::Image normal = browserButtonPicture(layout.picture, false, layout.number);
    // A recall key shows a filled memory, and goes down as its store key does.
    const juce::Image pressed = browserButtonPicture(
        layout.picture == BrowserPicture::RecallSnapshot ? BrowserPicture::StoreSnapshot : layout.picture, true,
        layout.number);
    // The list picture is the one stretched to the button's shape.
    const bool keepProportions = layout.picture != BrowserPicture::ShowList;
    key.button.setImages(false, true, keepProportions, normal, 1.0f, juce::Colours::transparentBlack, normal,
                         kHoverOpacity, kHoverOverlay, pressed, 1.0f, juce::Colours::transparentBlack);
    key.button.addListener(this);
    addAndMakeVisible(key.button);
  }
  // Recall keys start hidden, so the store keys at those places stay clickable until a memory is
  // filled.
  for (int i = 0; i < kSnapshotKeys; ++i) keys_[std::size_t(kRecallKeys + i)].button.setVisible(false);

  presetName_.setName("preset");
  presetName_.setTooltip("Current preset name");
  presetName_.setMultiLine(false);
  presetName_.setReadOnly(true);
  presetName_.setScrollbarsShown(false);
  presetName_.setCaretVisible(false);
  presetName_.setPopupMenuEnabled(false);
  presetName_.setColour(juce::TextEditor::textColourId, juce::Colour(0, 255, 0));
  presetName_.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
  presetName_.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
  presetName_.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
  presetName_.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
  presetName_.setText("<preset>", false);
  addAndMakeVisible(presetName_);

  // Nothing is in the history yet.
  setButtonEnabled("<", false);
  setButtonEnabled(">", false);
  setSize(kWidth, kHeight);
}

PresetBrowserBar::~PresetBrowserBar() {
  for (Key& key : keys_) key.button.removeListener(this);
}

PresetBrowserBar::Key* PresetBrowserBar::keyFor(const juce::String& identifier, bool recall) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // Indices 4 to 7 are recall keys; with recall false, a search for "FN" finds store key 1 and
    // never recall key 5.
    const bool isRecall = i >= std::size_t(kRecallKeys) && i < std::size_t(kRecallKeys + kSnapshotKeys);
    if (isRecall == recall && keys_[i].identifier == identifier) return &keys_[i];
  }
  return nullptr;
}

void PresetBrowserBar::setButtonEnabled(const juce::String& identifier, bool enabled) {
  if (Key* key = keyFor(identifier, false)) key->button.setEnabled(enabled);
}

void PresetBrowserBar::setRecallButtonVisible(const juce::String& identifier, bool visible) {
  // Only snapshot identifiers have recall keys.
  if (!identifier.startsWith("F")) return;
  if (Key* key = keyFor(identifier, true)) key->button.setVisible(visible);
}

void PresetBrowserBar::showPresetName(const juce::String& name) { presetName_.setText(name, false); }

juce::Button* PresetBrowserBar::buttonFor(const juce::String& identifier) {
  Key* recall = keyFor(identifier, true);
  // A shown recall key covers its store key, so it is the button the user sees.
  if (recall != nullptr && recall->button.isVisible()) return &recall->button;
  Key* key = keyFor(identifier, false);
  return key != nullptr ? &key->button : nullptr;
}

void PresetBrowserBar::buttonClicked(juce::Button* button) {
  for (const Key& key : keys_) {
    if (&key.button != button) continue;
    // Shift only changes keys with a store text: a Shift-click on the N recall key sends "fn" and
    // stores instead of recalling, while prev, next and the view keys always send their plain
    // text.
    sendActionMessage(key.button.shiftWasDown() && key.shiftIdentifier.isNotEmpty() ? key.shiftIdentifier : key.identifier);
    return;
  }
}

void PresetBrowserBar::paint(juce::Graphics& g) {
  g.fillAll(juce::Colour(140, 140, 140));
  // The picture is scaled to the bar's full size over the grey fill.
  g.drawImage(background_, 0, 0, kWidth, kHeight, 0, 0, background_.getWidth(), background_.getHeight());
}

void PresetBrowserBar::resized() {
  // Bounds were fixed in the constructor; a recall key and its store key get the same rectangle.
  for (Key& key : keys_) key.button.setBounds(key.bounds);
  presetName_.setBounds(87, 7, 137, 19);
}

}  // namespace lumo::soundmap
