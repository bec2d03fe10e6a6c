/*
 * Builds the instrument filter panel: an image button pair for "all" and "none", and one caption
 * toggle plus one shape icon for each category. Every click reaches buttonClicked, which changes
 * mask_ and then sends one change message. setToggles brings the toggles into line with a mask,
 * and toggleCategory applies Shift and the single-bit edits. The "none" button lies on top of
 * "all" and is shown or hidden, so the pair works as one switch: while "none" is visible it takes
 * the click, and once hidden it leaves "all" exposed.
 */
#include "soundmap/InstSelectorComponent.h"

#include "soundmap/MapLookAndFeel.h"

namespace lumo::soundmap {
namespace {

struct CategoryToggle {
  const char* name;
  const char* text;
  const char* tooltip;
  const char* iconName;
};

// Row k belongs to category k, which is also bit k of the mask: "Other" is bit 0 and "Keyboard" is
// bit 11.
const CategoryToggle kToggles[kCategoryCount] = {
    {"none button", "Other", "Hide/Show Other Presets", "icn non"},
    {"pad button", "Pad", "Hide/Show Pad Presets", "icn pad"},
    {"bass button", "Bass", "Hide/Show Bass Presets", "icn bass"},
    {"lead button", "Lead", "Hide/Show Lead Presets", "icn lead"},
    {"EFX button", "EFX", "Hide/Show EFX Presets", "icn efx"},
    {"FM button", "FM", "Hide/Show FM Presets", "icn fm"},
    {"brass button", "Brass", "Hide/Show Brass Presets", "icn brass"},
    {"percussive button", "Percussive", "Hide/Show Percussive Presets", "icn perc"},
    {"sequence button", "Sequence", "Hide/Show Sequence/Arp Presets", "icn seq"},
    {"strings button", "Strings", "Hide/Show Strings Presets", "icn strings"},
    {"guitar button", "Guitar", "Hide/Show Guitar Presets", "icn guitar"},
    {"kbd button", "Keyboard", "Hide/Show Keyboard Presets", "icn kbd"},
};

// Both buttons share these bounds, so which one takes a click depends only on whether "none" is
// visible.
const juce::Rectangle<int> kAllNoneBounds(42, 307, 38, 23);

// The over picture is left empty, and both pictures are rescaled to the button's bounds with their
// proportions kept.
std::unique_ptr<juce::ImageButton> makeAllNoneButton(const char* name, const char* tooltip, bool filledBox) {
  auto button = std::make_unique<juce::ImageButton>(name);
  button->setTooltip(tooltip);
  button->setButtonText("new button");
  const juce::Image normal = drawCategoryAllPicture(filledBox, false);
  const juce::Image pressed = drawCategoryAllPicture(filledBox, true);
  button->setImages(false, true, true, normal, 1.0f, juce::Colours::transparentBlack, juce::Image(), 1.0f,
                    juce::Colours::transparentBlack, pressed, 1.0f, juce::Colours::transparentBlack);
  return button;
}

}  // namespace

juce::Image drawCategoryAllPicture(bool filledBox, bool pressed) {
  // The canvas is cleared to transparent, so the corners outside the rounded face stay
  // see-through.
  juce::Image picture(juce::Image::ARGB, 38, 23, true);
  juce::Graphics g(picture);
  const juce::Colour face = pressed ? juce::Colour(110, 18, 18) : juce::Colour(64, 67, 66);
  g.setColour(face);
  g.fillRoundedRectangle(0.5f, 0.5f, 37.0f, 22.0f, 3.0f);
  g.setColour(kMapLight.withAlpha(0.8f));
  g.drawRoundedRectangle(0.5f, 0.5f, 37.0f, 22.0f, 3.0f, 1.0f);
  // The box sits left of the caption, whose text fills x 17 to 37 of the 38-pixel width.
  const juce::Rectangle<float> box(5.0f, 6.5f, 10.0f, 10.0f);
  g.setColour(kMapLight);
  g.drawRect(box, 1.0f);
  if (filledBox) g.fillRect(box.reduced(2.5f));
  g.setFont(juce::Font(11.0f, juce::Font::bold));
  g.drawText("ALL", juce::Rectangle<int>(17, 0, 20, 23), juce::Justification::centred, false);
  return picture;
}

CInstSelectorComponent::CInstSelectorComponent() {
  all_ = makeAllNoneButton("all", "Select all instrument types", false);
  none_ = makeAllNoneButton("none", "Unselect all instrument types", true);
  all_->addListener(this);
  none_->addListener(this);
  addAndMakeVisible(*all_);
  for (int k = 0; k < kCategoryCount; ++k) {
    const CategoryToggle& t = kToggles[k];
    auto toggle = std::make_unique<juce::ToggleButton>(t.text);
    toggle->setName(t.name);
    toggle->setTooltip(t.tooltip);
    // Every toggle starts on, to match mask_, which starts at kAllCategoriesMask.
    toggle->setToggleState(true, juce::dontSendNotification);
    toggle->setColour(juce::ToggleButton::textColourId, kMapLight);
    // Category 0 keeps the default focus order, and the others take their category number.
    if (k > 0) toggle->setExplicitFocusOrder(k);
    toggle->addListener(this);
    addAndMakeVisible(*toggle);
    toggles_[std::size_t(k)] = std::move(toggle);

    // Each icon is given no entry, only its category, and shows just that category's shape.
    auto icon = std::make_unique<PresetMapButton>(nullptr, k);
    icon->setName(t.iconName);
    addAndMakeVisible(*icon);
    icons_[std::size_t(k)] = std::move(icon);
  }
  // Added last, "none" lies over "all" at the same place.
  addAndMakeVisible(*none_);
  // This is only a starting size: resized places every child at fixed coordinates, whatever the
  // size.
  setSize(600, 400);
}

// Listeners are removed here because the buttons are members, and they are destroyed only after
// this body runs.
CInstSelectorComponent::~CInstSelectorComponent() {
  all_->removeListener(this);
  none_->removeListener(this);
  for (auto& toggle : toggles_) toggle->removeListener(this);
}

void CInstSelectorComponent::paint(juce::Graphics& g) { g.fillAll(kMapDark); }

void CInstSelectorComponent::resized() {
  all_->setBounds(kAllNoneBounds);
  none_->setBounds(kAllNoneBounds);
  for (int k = 0; k < kCategoryCount; ++k) {
    // Rows are 24 pixels apart. Toggle 11 spans y 272 to 296, and the all/none pair sits below it
    // at y 307. Each icon lies inside the right end of its toggle, 6 pixels below the row top.
    toggles_[std::size_t(k)]->setBounds(8, 8 + 24 * k, 112, 24);
    icons_[std::size_t(k)]->setBounds(107, 14 + 24 * k, 12, 12);
  }
}

void CInstSelectorComponent::buttonClicked(juce::Button* button) {
  if (button == all_.get()) {
    mask_ = kAllCategoriesMask;
    setToggles(mask_);
    // Showing "none" over "all" turns the next click on this place into "unselect all".
    none_->setVisible(true);
    sendChangeMessage();
    return;
  }
  if (button == none_.get()) {
    mask_ = 0;
    setToggles(mask_);
    // Hiding "none" exposes "all" underneath it.
    none_->setVisible(false);
    sendChangeMessage();
    return;
  }
  // A toggle's click has already flipped its state, so that new state is passed on as `on`.
  for (int k = 0; k < kCategoryCount; ++k)
    if (button == toggles_[std::size_t(k)].get()) toggleCategory(k, button->getToggleState());
}

void CInstSelectorComponent::toggleCategory(int category, bool on) {
  // A category outside 0 to 11 changes nothing and sends no message.
  if (category < 0 || category >= kCategoryCount) return;
  if (juce::ModifierKeys::currentModifiers.isShiftDown()) {
    // With Shift held, the clicked state is ignored. For example, Shift on category 3 gives mask 8
    // and turns toggle 3 back on, even if the click had just turned it off.
    mask_ = 1 << category;
    setToggles(mask_);
  } else if (on) {
    // Without Shift only this bit changes: mask 0b1111 with category 1 turned off becomes 0b1101.
    mask_ |= 1 << category;
  } else {
    mask_ &= ~(1 << category);
  }
  sendChangeMessage();
}

void CInstSelectorComponent::setToggles(int mask) {
  for (int k = 0; k < kCategoryCount; ++k)
    toggles_[std::size_t(k)]->setToggleState((mask & (1 << k)) != 0, juce::dontSendNotification);
}

}  // namespace lumo::soundmap
