// The popup windows' pictures: the MIDI-learn window, the motion-curve
// editor window and the shade laid over the curve outside its loop.

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/ArtPalette.h"
#include "editor/tables/PopupLayouts.h"

namespace lumo::artwork {

namespace tables = lumo::editor::tables;

namespace {

// The body is one pixel short on the right and the bottom, so the 0.5-inset outline lies fully
// inside the frame. Pixels outside the rounded corners are never painted.
void paintLearnWindow(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  // Painted onto transparency: the corners become the picture's colour key.
  const auto body = juce::Rectangle<float>(0.0f, 0.0f, w - 1.0f, h - 1.0f);
  g.setColour(juce::Colour(0xff101114));
  g.fillRoundedRectangle(body, 6.0f);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a4a66), 0.0f, 0.0f, juce::Colour(0xff1e2636), 0.0f, 16.0f, false));
  // The title band is inset by 1 pixel with a radius of 5, so it sits inside the body's 6-pixel
  // rounded outline.
  g.fillRoundedRectangle(body.withHeight(16.0f).reduced(1.0f, 1.0f), 5.0f);
  const auto panel = juce::Rectangle<float>(tables::kLearnPanelX, tables::kLearnPanelY, tables::kLearnPanelWidth,
                                            tables::kLearnPanelHeight);
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2d33), 0.0f, panel.getY(), juce::Colour(0xff1c1e22), 0.0f,
                                         panel.getBottom(), false));
  g.fillRoundedRectangle(panel, 3.0f);
  g.setColour(juce::Colour(0xff4a4f58));
  g.drawRoundedRectangle(panel.reduced(0.5f), 3.0f, 1.0f);
  // The outline is drawn last, so it covers the title band's edge.
  g.drawRoundedRectangle(body.reduced(0.5f), 6.0f, 1.0f);
}

// The variant picks the skin's colours. The frame gets a 2-pixel border, a title, and a close box
// whose X is inset 3 pixels from the corners of kCurveCloseBounds (x, y, width, height).
void paintCurveWindow(juce::Graphics& g, const ArtSpec& s) {
  const SkinColours skin = skinColours(s.variant);
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  g.setGradientFill(juce::ColourGradient(skin.panelTop, 0.0f, 0.0f, skin.panelBottom, 0.0f, h, false));
  g.fillAll();
  g.setColour(skin.boxEdge);
  g.drawRect(0.0f, 0.0f, w, h, 2.0f);
  g.setColour(skin.title);
  g.setFont(artFont(12.0f));
  g.drawText("MOTION CURVES", juce::Rectangle<float>(14.0f, 8.0f, 160.0f, 16.0f), juce::Justification::centredLeft, false);
  // The close box is part of the picture.
  const auto close = juce::Rectangle<float>(static_cast<float>(tables::kCurveCloseBounds[0]),
                                            static_cast<float>(tables::kCurveCloseBounds[1]),
                                            static_cast<float>(tables::kCurveCloseBounds[2]),
                                            static_cast<float>(tables::kCurveCloseBounds[3]));
  bevelBox(g, close, 2.0f, juce::Colour(0xff3a3c41), false);
  g.setColour(juce::Colour(0xffe6e6e6));
  g.drawLine(close.getX() + 3.0f, close.getY() + 3.0f, close.getRight() - 3.0f, close.getBottom() - 3.0f, 1.4f);
  g.drawLine(close.getRight() - 3.0f, close.getY() + 3.0f, close.getX() + 3.0f, close.getBottom() - 3.0f, 1.4f);
  // The tools' strip.
  const float toolsLeft = static_cast<float>(tables::kCurveToolX.front()) - 4.0f;
  const float toolsRight = static_cast<float>(tables::kCurveToolX.back()) + 19.0f + 4.0f;
  bevelBox(g, juce::Rectangle<float>(toolsLeft, tables::kCurveToolY - 3.0f, toolsRight - toolsLeft, 25.0f), 4.0f,
           skin.box, true);
  g.setColour(skin.caption);
  g.setFont(artFont(9.0f));
  // The caption is right-aligned in a 40-pixel box that ends 4 pixels left of the strip.
  g.drawText("TOOLS", juce::Rectangle<float>(toolsLeft - 44.0f, tables::kCurveToolY, 40.0f, 19.0f),
             juce::Justification::centredRight, false);
  // The curve's screen, with lines at -1, -0.5, 0, 0.5, 1 and every eighth of the range.
  const auto screen = juce::Rectangle<float>(static_cast<float>(tables::kCurveEditorBounds[0]),
                                             static_cast<float>(tables::kCurveEditorBounds[1]),
                                             static_cast<float>(tables::kCurveEditorBounds[2]),
                                             static_cast<float>(tables::kCurveEditorBounds[3]));
  g.setColour(juce::Colour(0xff0b0d10));
  // Filling the expanded rect and then the screen leaves a 2-pixel darker rim, which is later
  // edged in the skin's box colour.
  g.fillRect(screen.expanded(2.0f));
  g.setColour(juce::Colour(0xff090a0c));
  g.fillRect(screen);
  g.setColour(juce::Colour(0xff1d232b));
  // The loops draw only the inner lines: 7 verticals and 3 horizontals. For example, a screen 400
  // wide at x 20 gets verticals at 70, 120, and so on up to 370. The centre horizontal is then
  // redrawn brighter.
  for (int i = 1; i < 8; ++i) g.drawVerticalLine(static_cast<int>(screen.getX() + screen.getWidth() * i / 8.0f), screen.getY(), screen.getBottom());
  for (int i = 1; i < 4; ++i) g.drawHorizontalLine(static_cast<int>(screen.getY() + screen.getHeight() * i / 4.0f), screen.getX(), screen.getRight());
  g.setColour(juce::Colour(0xff33404e));
  g.drawHorizontalLine(static_cast<int>(screen.getCentreY()), screen.getX(), screen.getRight());
  g.setColour(skin.boxEdge);
  g.drawRect(screen.expanded(2.0f), 1.0f);
  g.setColour(skin.caption);
  g.setFont(artFont(9.0f, false));
  // Each value's 10-pixel box is centred on its screen row and ends 6 pixels left of the screen.
  const float lx = screen.getX() - 34.0f;
  g.drawText("+1", juce::Rectangle<float>(lx, screen.getY() - 5.0f, 28.0f, 10.0f), juce::Justification::centredRight, false);
  g.drawText("0", juce::Rectangle<float>(lx, screen.getCentreY() - 5.0f, 28.0f, 10.0f), juce::Justification::centredRight, false);
  g.drawText("-1", juce::Rectangle<float>(lx, screen.getBottom() - 5.0f, 28.0f, 10.0f), juce::Justification::centredRight, false);
}

// Each stroke runs at 45 degrees from (x, h) up to (x + h, 0), 6 pixels apart. Starting at x = -h
// lets the strokes that begin left of the frame still cover its bottom-left corner.
void paintShade(juce::Graphics& g, const ArtSpec& s) {
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.frameHeight);
  g.fillAll(juce::Colour(0xff15171c));
  g.setColour(juce::Colour(0xff2c3039));
  for (float x = -h; x < w; x += 6.0f) g.drawLine(x, h, x + h, 0.0f, 1.0f);
}

}  // namespace

// Kinds not handled here leave `g` untouched.
void paintWindowPicture(juce::Graphics& g, const ArtSpec& spec) {
  switch (spec.kind) {
    case ArtKind::LearnWindow: paintLearnWindow(g, spec); break;
    case ArtKind::CurveWindow: paintCurveWindow(g, spec); break;
    case ArtKind::Shade: paintShade(g, spec); break;
    default: break;
  }
}

}  // namespace lumo::artwork
