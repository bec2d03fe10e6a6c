/*
 * Draws the preset browser's button pictures and bar background into images by code.
 * browserButtonPicture paints a gradient key with a dark rim, then drawSymbol draws the picture's
 * symbol in the light map colour at the key's centre. Pressing swaps the gradient's ends, darkens
 * the rim and symbol, and shifts the symbol one pixel down and right. browserBarBackground paints
 * an opaque gradient strip with edge lines, a sunk name field and two grooves.
 */
#include "soundmap/BrowserArtwork.h"

#include "soundmap/MapLookAndFeel.h"

namespace lumo::soundmap {
namespace {

constexpr int kKeyWidth = 38;
constexpr int kKeyHeight = 23;

// Every symbol is placed by offsets from the area's centre, so it stays centred in whatever
// rectangle it gets; only the snapshot pictures draw number.
void drawSymbol(juce::Graphics& g, BrowserPicture picture, juce::Rectangle<float> area, int number) {
  const float cx = area.getCentreX();
  const float cy = area.getCentreY();
  juce::Path path;
  switch (picture) {
    case BrowserPicture::Previous:
      path.addTriangle(cx - 6, cy, cx + 4, cy - 6, cx + 4, cy + 6);
      g.fillPath(path);
      break;
    case BrowserPicture::Next:
      path.addTriangle(cx + 6, cy, cx - 4, cy - 6, cx - 4, cy + 6);
      g.fillPath(path);
      break;
    case BrowserPicture::StoreSnapshot:
    case BrowserPicture::RecallSnapshot:
      g.setFont(juce::Font(13.0f, juce::Font::bold));
      g.drawText("#" + juce::String(number), area, juce::Justification::centred, false);
      break;
    case BrowserPicture::ShowMap: {
      // Scattered marks, as presets on the map.
      const float points[][2] = {{-8, -4}, {-3, 3}, {2, -5}, {7, 1}, {-6, 5}, {4, 5}};
      for (const auto& p : points) g.fillEllipse(cx + p[0] - 2, cy + p[1] - 2, 4, 4);
      break;
    }
    case BrowserPicture::ShowList:
      for (int row = -1; row <= 1; ++row) g.fillRect(cx - 9, cy + row * 5 - 1, 18.0f, 2.0f);
      break;
    case BrowserPicture::ShowMorpher:
      // Four corners pulled together in the middle.
      for (const auto& p : {juce::Point<float>(-8, -6), {8, -6}, {-8, 6}, {8, 6}}) {
        g.drawLine(cx + p.x, cy + p.y, cx, cy, 1.2f);
        g.fillEllipse(cx + p.x - 2, cy + p.y - 2, 4, 4);
      }
      g.fillEllipse(cx - 2.5f, cy - 2.5f, 5, 5);
      break;
    case BrowserPicture::ZoomOut:
    // Both zooms draw a lens with a handle and a horizontal bar; ZoomIn adds the vertical bar that
    // makes it a plus.
    case BrowserPicture::ZoomIn:
      g.drawEllipse(cx - 7, cy - 7, 11, 11, 1.5f);
      g.drawLine(cx + 2.5f, cy + 2.5f, cx + 7, cy + 7, 2.0f);
      g.fillRect(cx - 4.5f, cy - 2.2f, 6.0f, 1.4f);
      if (picture == BrowserPicture::ZoomIn) g.fillRect(cx - 2.2f, cy - 4.5f, 1.4f, 6.0f);
      break;
    case BrowserPicture::ZoomActual:
      g.setFont(juce::Font(11.0f, juce::Font::bold));
      g.drawText("1:1", area, juce::Justification::centred, false);
      break;
    case BrowserPicture::ZoomFit:
      g.drawRect(juce::Rectangle<float>(cx - 8, cy - 6, 16, 12), 1.2f);
      // Two arrows run from near the centre out toward opposite corners of the frame.
      path.addArrow({cx - 3, cy - 2, cx - 6, cy - 4}, 1.0f, 4.0f, 3.0f);
      path.addArrow({cx + 3, cy + 2, cx + 6, cy + 4}, 1.0f, 4.0f, 3.0f);
      g.fillPath(path);
      break;
  }
}

}  // namespace

juce::Image browserButtonPicture(BrowserPicture picture, bool pressed, int number) {
  // Cleared to transparent, so the area outside the rounded key shows what lies beneath.
  juce::Image image(juce::Image::ARGB, kKeyWidth, kKeyHeight, true);
  juce::Graphics g(image);
  // The key is inset by 1.5 pixels, 35 x 20 at (1.5, 1.5), so its 1-pixel outline stays inside the
  // image.
  const auto key = juce::Rectangle<float>(0, 0, kKeyWidth, kKeyHeight).reduced(1.5f);
  const bool filled = picture == BrowserPicture::RecallSnapshot;
  const juce::Colour top = filled ? kBrowserAccent.darker(0.6f) : juce::Colour(88, 91, 90);
  const juce::Colour bottom = filled ? kBrowserAccent.darker(1.4f) : juce::Colour(52, 54, 53);
  // Unpressed, the gradient runs from top to bottom. Pressed, the bottom colour sits at the top
  // and fades to a darkened top colour, so the key looks sunk.
  g.setGradientFill(juce::ColourGradient(pressed ? bottom : top, 0, 0, pressed ? top.darker(0.5f) : bottom, 0,
                                         float(kKeyHeight), false));
  g.fillRoundedRectangle(key, 3.0f);
  g.setColour(pressed ? juce::Colours::black.withAlpha(0.7f) : juce::Colour(24, 25, 25));
  g.drawRoundedRectangle(key, 3.0f, 1.0f);
  g.setColour(pressed ? kMapLight.darker(0.3f) : kMapLight);
  drawSymbol(g, picture, key.translated(pressed ? 1.0f : 0.0f, pressed ? 1.0f : 0.0f), number);
  return image;
}

juce::Image browserBarBackground() {
  constexpr int kWidth = 640;
  constexpr int kHeight = 30;
  // RGB and not cleared, since the gradient fills every pixel.
  juce::Image image(juce::Image::RGB, kWidth, kHeight, false);
  juce::Graphics g(image);
  g.setGradientFill(juce::ColourGradient(juce::Colour(74, 77, 76), 0, 0, kMapDark, 0, float(kHeight), false));
  g.fillAll();
  g.setColour(juce::Colour(110, 114, 113));
  g.fillRect(0, 0, kWidth, 1);
  g.setColour(juce::Colours::black);
  g.fillRect(0, kHeight - 1, kWidth, 1);
  // A sunk field under the preset's name, and grooves between the groups.
  g.setColour(juce::Colour(18, 19, 19));
  // The sunk field spans x 85 to 226 and y 5 to 28.
  g.fillRoundedRectangle(85.0f, 5.0f, 141.0f, 23.0f, 3.0f);
  g.setColour(juce::Colour(24, 25, 25));
  for (int x : {254, 513}) g.fillRect(x, 5, 1, 23);
  return image;
}

}  // namespace lumo::soundmap
