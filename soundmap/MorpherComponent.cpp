/*
 * Builds the morph pad: a drawn background and, for each slot, a caption label and a hidden button
 * placed from a fixed layout table. setSnapshot fills a slot from a map entry. It shows the
 * entry's name and category and stores the current program record when support is set. Presses,
 * drags and releases on the pad go to the base handlers first, then to morphMouseDown,
 * morphMouseDrag and morphMouseUp. Clicking a slot's button broadcasts that slot's action string.
 */
#include "soundmap/MorpherComponent.h"

#include "soundmap/MapLookAndFeel.h"

#include <cmath>

namespace lumo::soundmap {
namespace {

// Each row describes one slot: its point on the pad, the names and bounds of its caption, button
// and painted title, and the action its button sends.
struct SlotLayout {
  juce::Point<float> position;
  const char* captionName;
  juce::Rectangle<int> captionBounds;
  const char* buttonName;
  juce::Rectangle<int> buttonBounds;
  const char* action;
  const char* title;
  juce::Rectangle<int> titleBounds;
};

// Rows run clockwise from the top (north, east, south, west), and the row index is the slot number
// used everywhere else.
const SlotLayout kSlots[kMorphSlots] = {
    {{256, 32}, "snap2", {272, 72, 104, 16}, "Preset Map btn2", {240, 33, 32, 32}, "FN", "Snap #2", {295, 55, 57, 14}},
    {{480, 256}, "snap1", {360, 296, 104, 16}, "Preset Map btn4", {447, 240, 32, 32}, "FE", "Snap #4", {403, 276, 57, 14}},
    {{256, 480}, "snap3", {128, 440, 104, 16}, "Preset Map btn3", {240, 447, 32, 32}, "FS", "Snap #3", {151, 424, 57, 14}},
    {{32, 256}, "snap1", {40, 224, 104, 16}, "Preset Map btn1", {34, 240, 32, 32}, "FW", "Snap #1", {59, 204, 57, 14}},
};

constexpr float kCaptionHeight = 15.0f;

}  // namespace

juce::Image drawMorphPadBackground() {
  constexpr int size = CMorpherComponent::kSize;
  constexpr float centre = size / 2.0f;
  constexpr float radius = 224.0f;  // the slots lie on this circle
  juce::Image picture(juce::Image::RGB, size, size, false);
  juce::Graphics g(picture);
  g.fillAll(juce::Colour(22, 24, 28));
  g.setColour(juce::Colour(40, 44, 50));
  // Grid lines are drawn every 32 pixels, including both edges, since i runs up to size.
  for (int i = 0; i <= size; i += 32) {
    g.drawLine(float(i), 0.0f, float(i), float(size), 1.0f);
    g.drawLine(0.0f, float(i), float(size), float(i), 1.0f);
  }
  g.setColour(juce::Colour(90, 110, 120));
  for (int ring = 1; ring <= 4; ++ring) {
    // The four rings sit at a quarter, a half, three quarters and the full radius, and the outer
    // ring is thicker.
    const float r = radius * float(ring) / 4.0f;
    g.drawEllipse(centre - r, centre - r, 2 * r, 2 * r, ring == 4 ? 1.5f : 1.0f);
  }
  g.setFont(11.0f);
  for (int angle = 0; angle < 360; angle += 45) {
    // 0 degrees points north, angles grow clockwise.
    const float a = juce::degreesToRadians(float(angle));
    // y grows downwards, so -cos makes 0 degrees point up; 90 degrees gives (1, 0), to the right.
    const juce::Point<float> direction(std::sin(a), -std::cos(a));
    g.setColour(juce::Colour(90, 110, 120));
    g.drawLine(juce::Line<float>({centre, centre}, juce::Point<float>(centre, centre) + direction * radius), 1.0f);
    // Labels sit 12 pixels beyond the outer ring.
    const auto label = juce::Point<float>(centre, centre) + direction * (radius + 12.0f);
    g.setColour(juce::Colour(150, 170, 180));
    g.drawText(juce::String(angle) + juce::String(juce::CharPointer_UTF8("\xc2\xb0")),
               juce::Rectangle<float>(36, 14).withCentre(label), juce::Justification::centred);
  }
  // The marks 0 to 100 are drawn just right of the centre, each just above the height of its ring,
  // so 100 sits at the top of the outer circle.
  for (int mark = 0; mark <= 100; mark += 25) {
    const float r = radius * float(mark) / 100.0f;
    g.drawText(juce::String(mark), juce::Rectangle<float>(28, 12).withPosition(centre + 3, centre - r - 12),
               juce::Justification::left);
  }
  return picture;
}

CMorpherComponent::CMorpherComponent(ISoundMapSupport& support) {
  for (int k = 0; k < kMorphSlots; ++k) {
    const SlotLayout& slot = kSlots[k];
    auto caption = std::make_unique<juce::Label>(slot.captionName, "<no preset loaded>");
    caption->setFont(juce::Font(kCaptionHeight, juce::Font::plain));
    caption->setJustificationType(juce::Justification::centredLeft);
    caption->setEditable(false, false, false);
    caption->setColour(juce::Label::textColourId, kMapLight);
    caption->setColour(juce::TextEditor::textColourId, juce::Colours::black);
    caption->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    caption->setInterceptsMouseClicks(false, false);  // a press on a caption morphs too
    addAndMakeVisible(*caption);
    captions_[std::size_t(k)] = std::move(caption);

    auto button = std::make_unique<PresetMapButton>(juce::String(slot.buttonName));
    button->setButtonText("new button");
    button->addListener(this);
    // Buttons start hidden and appear once setSnapshot fills their slot.
    addChildComponent(*button);
    buttons_[std::size_t(k)] = std::move(button);
    // slotPositions_ takes the pad points in slot order.
    slotPositions_[k] = slot.position;
  }
  // The background is drawn once here and reused by every paint.
  background_ = drawMorphPadBackground();
  attach(this, &support);
  // Changing the size from zero triggers resized, which places the captions and buttons from the
  // table.
  setSize(kSize, kSize);
}

CMorpherComponent::~CMorpherComponent() {
  // Listeners are removed here, before the member pointers destroy the buttons.
  for (auto& button : buttons_) button->removeListener(this);
}

void CMorpherComponent::setSnapshot(PresetMapEntry* entry, int slot) {
  // Out-of-range slots and null entries are ignored and leave the slot as it was.
  if (slot < 0 || slot >= kMorphSlots || entry == nullptr) return;
  slotEntries_[slot] = entry;
  // The name is read as UTF-8, and the label's change notice is sent asynchronously.
  captions_[std::size_t(slot)]->setText(juce::String::fromUTF8(entry->name), juce::sendNotificationAsync);
  PresetMapButton& button = *buttons_[std::size_t(slot)];
  button.setCategory(entry->category);
  button.setTooltip(juce::String::fromUTF8(entry->name));
  button.setVisible(true);
  // The stored record is whatever program is current at the call, not one read from the entry.
  // Without support, the slot's record is not updated.
  if (support_ != nullptr) slotRecords_[slot] = support_->getCurrentProgram();
}

void CMorpherComponent::paint(juce::Graphics& g) {
  g.fillAll(juce::Colours::white);
  g.setOpacity(1.0f);
  g.drawImage(background_, juce::Rectangle<float>(0, 0, kSize, kSize));
  g.setColour(kMapLight);
  g.setFont(kCaptionHeight);
  // Titles are painted, not made into components, so they take no mouse events; one that overflows
  // its bounds is shortened with an ellipsis.
  for (const SlotLayout& slot : kSlots) g.drawText(slot.title, slot.titleBounds, juce::Justification::centred, true);
  paintTrace(g);
}

void CMorpherComponent::resized() {
  for (int k = 0; k < kMorphSlots; ++k) {
    captions_[std::size_t(k)]->setBounds(kSlots[k].captionBounds);
    buttons_[std::size_t(k)]->setBounds(kSlots[k].buttonBounds);
  }
}

void CMorpherComponent::mouseDown(const juce::MouseEvent& e) {
  // For each event the base handler runs before the morph handler.
  juce::Component::mouseDown(e);
  morphMouseDown(e.position);
}

void CMorpherComponent::mouseDrag(const juce::MouseEvent& e) {
  juce::Component::mouseDrag(e);
  morphMouseDrag(e.position);
}

void CMorpherComponent::mouseUp(const juce::MouseEvent& e) {
  juce::Component::mouseUp(e);
  morphMouseUp();
}

void CMorpherComponent::buttonClicked(juce::Button* button) {
  for (int k = 0; k < kMorphSlots; ++k)
    if (button == buttons_[std::size_t(k)].get()) sendActionMessage(kSlots[k].action);
}

}  // namespace lumo::soundmap
