/*
 * Gives JUCE's V3 look the map's two-colour scheme and redraws toggle buttons and table headers.
 * The constructor maps colour IDs onto kMapDark and kMapLight once, so any component using this
 * look and feel picks them up unless it overrides those IDs. drawToggleButton lays out a square
 * box and the text. It hands the box to the float drawTickBox overload, which rounds to whole
 * pixels and passes it to the int overload that does the drawing. The table-header work is split
 * in two: the background draws the bottom rule and the column separators, and each column draws
 * its hover fill, sort triangle and bold name.
 */
#include "soundmap/MapLookAndFeel.h"

#include <algorithm>

namespace lumo::soundmap {

MapLookAndFeel::MapLookAndFeel() {
  // The dimmed dark colour serves as the pressed button fill, the text selection and the menu
  // highlight, so all three look alike.
  const juce::Colour dimDark = kMapDark.withAlpha(0.4f);
  // A local table of ID and colour pairs keeps the constructor to one loop, so adding a colour
  // means adding one row.
  const struct {
    int id;
    juce::Colour colour;
  } colours[] = {
      {juce::TextButton::buttonColourId, juce::Colours::transparentBlack},
      {juce::TextButton::buttonOnColourId, dimDark},
      {juce::TextButton::textColourOnId, kMapLight.withAlpha(0.4f)},
      {juce::TextButton::textColourOffId, kMapLight},
      {juce::TextEditor::highlightColourId, dimDark},
      {juce::TooltipWindow::backgroundColourId, juce::Colour(119, 119, 121)},
      {juce::TooltipWindow::textColourId, kMapLight},
      {juce::ScrollBar::thumbColourId, kMapLight},
      {juce::ScrollBar::backgroundColourId, kMapDark},
      {juce::ComboBox::backgroundColourId, kMapDark},
      {juce::ComboBox::outlineColourId, kMapLight},
      {juce::ComboBox::buttonColourId, kMapLight},
      {juce::ComboBox::textColourId, kMapLight},
      {juce::ListBox::backgroundColourId, kMapDark},
      {juce::ListBox::outlineColourId, kMapLight},
      {juce::ListBox::textColourId, kMapLight},
      {juce::PopupMenu::textColourId, kMapLight},
      {juce::PopupMenu::backgroundColourId, kMapDark},
      {juce::PopupMenu::highlightedTextColourId, kMapLight},
      {juce::PopupMenu::highlightedBackgroundColourId, dimDark},
      {juce::AlertWindow::backgroundColourId, kMapDark},
      {juce::AlertWindow::textColourId, kMapLight},
      {juce::AlertWindow::outlineColourId, kMapLight},
      {juce::Slider::trackColourId, juce::Colour(128, 128, 128)},
  };
  for (const auto& c : colours) setColour(c.id, c.colour);
}

void MapLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver,
                                      bool buttonDown) {
  const int w = button.getWidth();
  const int h = button.getHeight();
  // hasKeyboardFocus(true) also counts focus held by a child, so the 1-pixel focus rectangle shows
  // while any part of the button has focus.
  if (button.hasKeyboardFocus(true)) {
    g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
    g.drawRect(0, 0, w, h, 1);
  }
  // The box is 12 pixels shorter than the button, capped at 15. For example, a 24-pixel button
  // gets a 12-pixel box at y 6, and a 40-pixel one gets a 15-pixel box at y 12 (integer division).
  // Buttons 12 pixels high or less give a side of zero or less.
  const int side = std::min(h - 12, 15);
  const int y = (h - side) / 2;
  drawTickBox(g, button, 4, y, side, side, button.getToggleState(), button.isEnabled(), mouseOver, buttonDown);

  g.setColour(button.findColour(juce::ToggleButton::textColourId));
  // The font is 60% of the button height, up to 15; a 24-pixel button gets 14.4.
  g.setFont(std::min(float(h) * 0.6f, 15.0f));
  // The opacity is set after the tick box is drawn, so only the text is dimmed for a disabled
  // button.
  if (!button.isEnabled()) g.setOpacity(0.5f);
  // The text starts 5 pixels past the box (4 inset plus side plus 5) and leaves 2 pixels on the
  // right. It may take up to 10 lines and may be squeezed to 70% width before being truncated.
  g.drawFittedText(button.getButtonText(), side + 9, 4, w - side - 11, h - 8, juce::Justification::centredLeft, 10,
                   0.7f);
}

// The float box is rounded to whole pixels so the 1-pixel outline and the inset fill land on pixel
// boundaries; an x of 4.4 becomes 4.
void MapLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool enabled, bool mouseOver, bool buttonDown) {
  drawTickBox(g, component, juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(w), juce::roundToInt(h),
              ticked, enabled, mouseOver, buttonDown);
}

// The enabled, hover and press flags are ignored, so the box looks the same in every state.
void MapLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, int x, int y, int width, int height,
                                 bool ticked, bool, bool, bool) {
  g.setColour(component.findColour(juce::ToggleButton::textColourId));
  g.drawRect(x, y, width, height, 1);
  // The fill is inset 3 pixels on each side, so a 15-pixel box gets a 9-pixel square. Boxes of 6
  // pixels or less give no inner square of positive size.
  if (ticked) g.fillRect(x + 3, y + 3, width - 6, height - 6);
}

void MapLookAndFeel::drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) {
  const int w = header.getWidth();
  const int h = header.getHeight();
  g.fillAll(kMapDark);
  // One faint white (alpha 0x33) serves for both the bottom rule and the column separators.
  g.setColour(juce::Colours::white.withAlpha(uint8_t(0x33)));
  g.fillRect(0, h - 1, w, 1);
  // getNumColumns(true) counts only visible columns, and getColumnPosition takes an index among
  // those, so hidden columns get no separator.
  for (int i = header.getNumColumns(true); --i >= 0;) {
    const juce::Rectangle<int> column = header.getColumnPosition(i);
    // Each separator is the column's rightmost pixel column and stops just above the bottom rule.
    g.fillRect(column.getRight() - 1, 0, 1, h - 1);
  }
}

void MapLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                           const juce::String& columnName, int, int width, int height,
                                           bool mouseOver, bool mouseDown, int columnFlags) {
  // A pressed column gets the solid dark fill and a hovered one a 40% version; otherwise the
  // header background shows through.
  if (mouseDown)
    g.fillAll(kMapDark);
  else if (mouseOver)
    g.fillAll(kMapDark.withAlpha(0.4f));

  // Four pixels are kept free at the right, and the text starts 4 in, so an unsorted column's name
  // has width - 8.
  int textWidth = width - 4;
  const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
  const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
  if (forwards || backwards) {
    // A triangle at the right end: up for ascending, down for descending.
    const float k = forwards ? 0.35f : 0.65f;
    const float h = float(height);
    const float half = h * 0.5f;
    // The triangle is half the height wide and ends a quarter height before textWidth. With width
    // 100 and height 20, textWidth is 96, half is 10, and the triangle spans 83.5 to 93.5.
    const float left = float(textWidth) - half * 1.25f;
    juce::Path triangle;
    triangle.addTriangle(left, h - k * h, left + half * 0.5f, k * h, left + half, h - k * h);
    g.setColour(juce::Colour(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0x99)));
    g.fillPath(triangle);
    // The name then stops where the triangle starts; its width becomes int(left) - 4, which is 79
    // in that example.
    textWidth = int(left);
  }
  g.setColour(kMapLight);
  // The bold name is half the row height and sits on one line, squeezed to 70% before being
  // truncated.
  g.setFont(juce::Font(float(height) * 0.5f, juce::Font::bold));
  g.drawFittedText(columnName, 4, 0, textWidth - 4, height, juce::Justification::centredLeft, 1, 0.7f);
}

}  // namespace lumo::soundmap
