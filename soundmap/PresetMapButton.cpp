/*
 * Gives each category a shape, a palette colour and a saturated colour, and draws preset buttons
 * from them. The six shapes are built once and shared by the twelve categories, and every lookup
 * goes through validCategory first. A button takes its category from its entry when it has one,
 * otherwise from category_. It paints that shape scaled into its bounds, with a radial fill and an
 * outline.
 */
#include "soundmap/PresetMapButton.h"

#include <algorithm>
#include <array>

#include "soundmap/MapBackground.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {
namespace {

constexpr int kShapeCount = 6;
constexpr float kBox = float(kPresetButtonSize);
constexpr float kPaletteAlpha = 0.7f;
const juce::Colour kOutline(76, 76, 76);

std::array<juce::Path, kShapeCount> makeShapes() {
  std::array<juce::Path, kShapeCount> shapes;
  shapes[0].addEllipse(0, 0, kBox, kBox);
  shapes[1].addRectangle(0, 0, kBox, kBox);
  shapes[2].addTriangle(0, 0, kBox, 0, kBox / 2, kBox);
  shapes[3].addTriangle(0, kBox, kBox, kBox, kBox / 2, 0);
  shapes[4].startNewSubPath(kBox / 2, 0);
  shapes[4].lineTo(kBox, kBox / 2);
  shapes[4].lineTo(kBox / 2, kBox);
  shapes[4].lineTo(0, kBox / 2);
  shapes[4].closeSubPath();
  // The flat rectangle keeps its place in the box: two empty sub-paths at
  // the box's corners make its bounds the whole box, as for the others.
  shapes[5].startNewSubPath(0, 0);
  shapes[5].startNewSubPath(kBox, kBox);
  shapes[5].addRectangle(0, 5, kBox, 6);
  return shapes;
}

}  // namespace

const juce::Path& categoryShape(int category) {
  static const std::array<juce::Path, kShapeCount> shapes = makeShapes();
  // Categories six apart share a shape: 1 and 7 both get the square, and colour tells them apart.
  return shapes[std::size_t(validCategory(category) % kShapeCount)];
}

juce::Colour categoryColour(int category) {
  return categoryBackgroundColour(validCategory(category)).withAlpha(kPaletteAlpha);
}

juce::Colour categorySaturatedColour(int category) {
  static constexpr uint8_t kSaturated[kCategoryCount][3] = {
      {50, 50, 50},  {0, 255, 0},   {0, 0, 255},   {255, 0, 0}, {0, 255, 255}, {0, 255, 128},
      {0, 128, 255}, {255, 255, 0}, {255, 128, 0}, {128, 255, 0}, {25, 0, 255}, {25, 0, 128},
  };
  const auto* c = kSaturated[validCategory(category)];
  return juce::Colour(c[0], c[1], c[2]).withAlpha(kPaletteAlpha);
}

PresetMapButton::PresetMapButton(const juce::String& name)
    : juce::ShapeButton(name, juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                        juce::Colours::transparentBlack) {
  setup();
}

PresetMapButton::PresetMapButton(PresetMapEntry* entry, int category)
    : juce::ShapeButton({}, juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                        juce::Colours::transparentBlack),
      entry_(entry),
      category_(category) {
  setup();
}

int PresetMapButton::category() const {
  return validCategory(entry_ != nullptr ? entry_->category : category_);
}

// Only changes a button without an entry, since category() reads the entry first; the list's icon
// uses it for each cell.
void PresetMapButton::setCategory(int category) {
  category_ = category;
  const int c = this->category();
  // The bounds are kept across setShape, so the button stays at its place and size.
  const auto bounds = getBounds();
  setShape(categoryShape(c), false, true, false);
  setColours(categoryColour(c), juce::Colours::white, categoryColour(c));
  setBounds(bounds);
  repaint();
}

void PresetMapButton::setup() {
  if (entry_ != nullptr) setTooltip(juce::String::fromUTF8(entry_->name));
  const int c = category();
  setShape(categoryShape(c), false, true, false);
  setOutline(kOutline, 2.0f);
  setColours(categoryColour(c), juce::Colours::white, categoryColour(c));
  setSize(kPresetButtonSize, kPresetButtonSize);
}

void PresetMapButton::paintButton(juce::Graphics& g, bool mouseOver, bool pressed) {
  // A disabled button never shows hover or press.
  if (!isEnabled()) mouseOver = pressed = false;
  const float w = float(getWidth());
  const float h = float(getHeight());
  const int c = category();

  if (mouseOver) {
    g.setColour(juce::Colours::white);
  } else if (w > 0.0f) {
    g.setGradientFill(juce::ColourGradient(categorySaturatedColour(c), w / 2, h / 2, categoryColour(c),
                                           1.1f * w, 1.1f * h, true));
  } else {
    g.setColour(categoryColour(c));
  }

  // The outline is an eighth of the width, at most 2. The list's 12-pixel icon gets t 1.5 and o
  // 0.75, so the shape fits (0.75, 0.75, 9.75, 9.75).
  const float t = std::min(2.0f, w * 0.125f);
  // Pressing moves the left and top edges in by 1.5 while the right and bottom edges stay put, so
  // the shape shrinks toward the lower right.
  const float o = t / 2 + (pressed ? 1.5f : 0.0f);
  const juce::Path& shape = categoryShape(c);
  const auto fit = shape.getTransformToScaleToFit(o, o, w - o - t, h - o - t, true);
  juce::Path placed(shape);
  placed.applyTransform(fit);
  g.fillPath(placed);

  if (t > 0.0f) {
    // Red marks a toggled-on button, as the list does for the shown preset.
    g.setColour(getToggleState() ? juce::Colours::red : kOutline);
    g.strokePath(placed, juce::PathStrokeType(t, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
  }
}

}  // namespace lumo::soundmap
