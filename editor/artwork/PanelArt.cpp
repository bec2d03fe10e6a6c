// The main panel's pictures: the full editor backgrounds of both pages for
// each skin (sections and captions placed around the controls of the
// panel tables) and the page-flip frames between them.

#include <cmath>

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/ArtPalette.h"
#include "editor/artwork/PanelCaptions.h"
#include "editor/artwork/PanelLayout.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"

namespace lumo::artwork {

namespace tables = lumo::editor::tables;

namespace {

// ---- drawing ----

void ground(juce::Graphics& g, const SkinColours& skin) {
  // The toolbar strip is flat; the panel below it takes the skin's vertical gradient down to the
  // editor's bottom.
  const float w = tables::kEditorWidth, h = tables::kEditorHeight, top = tables::kToolBarHeight;
  g.setColour(kToolBarBottom);
  g.fillRect(0.0f, 0.0f, w, top);
  g.setGradientFill(juce::ColourGradient(skin.panelTop, 0.0f, top, skin.panelBottom, 0.0f, h, false));
  g.fillRect(0.0f, top, w, h - top);
  // A faint brushed grain, the same at every drawing.
  juce::Random grain(1234);
  // Every second row below the toolbar gets a white line of alpha between 0.012 and 0.032.
  for (int y = tables::kToolBarHeight; y < tables::kEditorHeight; y += 2) {
    g.setColour(juce::Colours::white.withAlpha(0.012f + 0.02f * grain.nextFloat()));
    g.drawHorizontalLine(y, 0.0f, w);
  }
  // Wooden-looking end cheeks.
  for (const float x : {0.0f, w - 8.0f}) {
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a3620), x, 0.0f, juce::Colour(0xff2e1b10), x + 8.0f, 0.0f, false));
    g.fillRect(x, top, 8.0f, h - top);
  }
}

// Draws a page whose panel starts at `top` (editor coordinates): its
// plates, titles, the wells and marks of its controls and its captions.
void drawPage(juce::Graphics& g, const SkinColours& skin, int top, const PageLayout& page) {
  // Page coordinates start at `top`; the matching restoreState at the end undoes the origin.
  g.saveState();
  g.setOrigin(0, top);
  // All shadows are drawn in a first pass and all plates in a second, so no shadow, offset 2 px
  // down, falls on a neighbouring plate.
  for (const bool shadow : {true, false}) {
    for (const auto& box : page.boxes) {
      // Untitled boxes under 40 px high are the hinge strips of the section tables (28 and 32 px
      // high); hinge() paints those.
      if (box.title.empty() && box.area.getHeight() < 40) continue;  // the hinge draws itself
      g.setColour(shadow ? juce::Colours::black.withAlpha(0.18f) : skin.box);
      g.fillRoundedRectangle(box.area.toFloat().translated(0.0f, shadow ? 2.0f : 0.0f), 6.0f);
    }
  }
  for (const auto& box : page.boxes) {
    if (box.title.empty()) continue;
    const LaidText title{box.title, box.titleArea, 1.0f, true};
    drawLaidText(g, title, skin.title);
    // Rules from the box's edges to the title.
    g.setColour(skin.title.withAlpha(0.45f));
    // Each rule runs at the title's vertical centre, from 4 px inside the box edge to 6 px short
    // of the title.
    const float middle = box.titleArea.getCentreY();
    const auto area = box.area.toFloat();
    g.drawLine(area.getX() + 4.0f, middle, box.titleArea.getX() - 6.0f, middle, 1.0f);
    g.drawLine(box.titleArea.getRight() + 6.0f, middle, area.getRight() - 4.0f, middle, 1.0f);
  }
  for (const auto& c : page.controls) {
    if (c.widget == tables::Widget::Slider) {  // the slot the handle runs in, with its five stops
      const auto r = c.rect.toFloat();
      g.setColour(kSlotDark);
      g.fillRoundedRectangle(r.getCentreX() - 2.0f, r.getY() + 4.0f, 4.0f, r.getHeight() - 8.0f, 2.0f);
      g.setColour(skin.caption.withAlpha(0.6f));
      for (int i = 0; i < tables::kSliderLook.steps; ++i) {
        // Ticks are spread evenly from 5 px below the top to 5 px above the bottom. With five
        // steps and a 90 px slot they fall at 5, 25, 45, 65 and 85.
        const float y = r.getY() + 5.0f + (r.getHeight() - 10.0f) * static_cast<float>(i) / (tables::kSliderLook.steps - 1);
        g.drawLine(r.getX() + 1.0f, y, r.getX() + 4.0f, y, 1.0f);
        g.drawLine(r.getRight() - 4.0f, y, r.getRight() - 1.0f, y, 1.0f);
      }
    }
    if (c.widget == tables::Widget::Choice) {  // a sunken field for the choice's text
      bevelBox(g, c.rect.toFloat().expanded(1.0f), 2.0f, juce::Colour(0xff101214), true);
    }
    // The curve view's rect was already widened by one pixel in openPageLayout, so only the
    // formant grid is expanded here.
    if (c.widget == tables::Widget::FormantGrid || c.parameter == kCurveViewParameter) {
      g.setColour(juce::Colours::black.withAlpha(0.6f));
      g.drawRect(c.widget == tables::Widget::FormantGrid ? c.rect.expanded(1) : c.rect, 1);
    }
  }
  // Captions come last so they sit on top of the plates and wells.
  for (const auto& label : page.labels) drawLaidText(g, label, skin.caption);
  g.restoreState();
}

// The strip loses 8 px at top and bottom. Grooves every 6 px stay clear of the middle 180 px,
// where the 170 px label goes.
void hinge(juce::Graphics& g, const SkinColours& skin, juce::Rectangle<int> strip, const char* label) {
  const auto r = strip.toFloat().reduced(0.0f, 8.0f);
  g.setGradientFill(juce::ColourGradient(skin.boxEdge.brighter(0.3f), 0.0f, r.getY(), skin.boxEdge.darker(0.8f), 0.0f,
                                         r.getBottom(), false));
  g.fillRoundedRectangle(r, 4.0f);
  g.setColour(juce::Colours::black.withAlpha(0.5f));
  g.drawRoundedRectangle(r.reduced(0.5f), 4.0f, 1.0f);
  g.setColour(juce::Colours::black.withAlpha(0.25f));
  for (float x = r.getX() + 12.0f; x < r.getRight() - 12.0f; x += 6.0f) {
    if (std::abs(x - r.getCentreX()) < 90.0f) continue;
    g.drawVerticalLine(static_cast<int>(x), r.getY() + 4.0f, r.getBottom() - 4.0f);
  }
  g.setColour(skin.title);
  g.setFont(labelFont());
  g.drawText(label, r.withSizeKeepingCentre(170.0f, r.getHeight()), juce::Justification::centred, false);
}

// The plate's position is fixed in editor x, 26 px below `top`. It is drawn before drawPage, so
// any plate of the page would paint over it.
void nameplate(juce::Graphics& g, const SkinColours& skin, int top) {
  const juce::Rectangle<float> plate(60.0f, static_cast<float>(top) + 26.0f, 896.0f, 92.0f);
  g.setColour(juce::Colours::black.withAlpha(0.3f));
  g.fillRoundedRectangle(plate.translated(2.0f, 3.0f), 8.0f);
  g.setGradientFill(juce::ColourGradient(skin.box.brighter(0.1f), 0.0f, plate.getY(), skin.box.darker(0.2f), 0.0f,
                                         plate.getBottom(), false));
  g.fillRoundedRectangle(plate, 8.0f);
  g.setColour(skin.boxEdge);
  g.drawRoundedRectangle(plate.reduced(0.5f), 8.0f, 1.5f);
  g.setColour(skin.accent);
  g.setFont(artFont(46.0f));
  g.drawText("LUMO V2", plate.withTrimmedLeft(40.0f).withWidth(320.0f), juce::Justification::centredLeft, false);
  g.setColour(skin.caption);
  g.setFont(labelFont(false));
  g.drawText("POLYPHONIC ANALOGUE MODELLING SYNTHESIZER", plate.withTrimmedLeft(380.0f).withTrimmedRight(30.0f),
             juce::Justification::centredLeft, false);
}

void keyboardPanel(juce::Graphics& g, const SkinColours& skin) {
  // The keyboard panel lies below the pages at a fixed offset, whichever page is shown.
  const int top = tables::kToolBarHeight + tables::kKeyboardPanelTop;
  const PageLayout page = keyboardPanelLayout();
  g.saveState();
  g.setOrigin(0, top);
  // The keyboard's well, with a felt strip above the keys.
  const auto& keys = tables::kKeyboardPanel[9];
  // The well is 3 px wider on each side than the keys and starts 12 px above them. With the 16 px
  // added height it ends 4 px below them. The red strip is 5 px high, 6 px below the well's top.
  const juce::Rectangle<float> well(static_cast<float>(keys.x) - 3.0f, static_cast<float>(keys.y) - 12.0f,
                                    static_cast<float>(keys.width) + 6.0f, static_cast<float>(keys.height) + 16.0f);
  g.setColour(juce::Colour(0xff0a0a0b));
  g.fillRoundedRectangle(well, 4.0f);
  g.setColour(juce::Colour(0xff7a1a1a));
  g.fillRect(well.getX() + 4.0f, well.getY() + 6.0f, well.getWidth() - 8.0f, 5.0f);
  // The left plate under the wheels and switches.
  const auto& plate = keyboardSections()[1].area;
  g.setColour(juce::Colours::black.withAlpha(0.18f));
  g.fillRoundedRectangle(plate.toFloat().translated(0.0f, 2.0f), 6.0f);
  g.setColour(skin.box);
  g.fillRoundedRectangle(plate.toFloat(), 6.0f);
  // The badge that answers a click with the about box.
  const auto& zone = tables::kKeyboardPanel[10];
  const auto badge = juce::Rectangle<float>(static_cast<float>(zone.x), static_cast<float>(zone.y),
                                            static_cast<float>(zone.width), static_cast<float>(zone.height)).reduced(2.0f);
  bevelBox(g, badge, 6.0f, skin.box, false);
  centredText(g, "LUMO V2", badge.withTrimmedBottom(badge.getHeight() * 0.4f), skin.accent, 18.0f);
  for (const auto& label : page.labels) drawLaidText(g, label, skin.caption);
  g.restoreState();
}

}  // namespace

// The image is opaque RGB, cleared at creation. It is painted in layers: ground, then the chosen
// page and its hinge, then the keyboard panel last. The closed page takes its hinge strip from the
// last entry of kClosedPanel, the open page from kOpenPageFlip; both are shifted down by the
// toolbar height.
juce::Image paintPanelBackground(int skin, bool open) {
  juce::Image picture(juce::Image::RGB, tables::kEditorWidth, tables::kEditorHeight, true);
  juce::Graphics g(picture);
  const SkinColours colours = skinColours(skin);
  ground(g, colours);
  const int top = tables::kToolBarHeight;
  if (open) {
    drawPage(g, colours, top, openPageLayout());
    const auto& flip = tables::kOpenPageFlip;
    hinge(g, colours, juce::Rectangle<int>(flip.x, top + flip.y, flip.width, flip.height), "CLOSE PANEL");
  } else {
    nameplate(g, colours, top);
    drawPage(g, colours, top, closedPageLayout());
    const auto& flip = tables::kClosedPanel.back();
    hinge(g, colours, juce::Rectangle<int>(flip.x, top + flip.y, flip.width, flip.height), "OPEN PANEL");
  }
  keyboardPanel(g, colours);
  return picture;
}

juce::Image paintPageFlipFrame(const juce::Image& closed, const juce::Image& open, int index) {
  // Frame i shows the change (i + 1) / 11 of the way from the closed page
  // to the open one, over the rows the main panel draws it on.
  const int sourceTop = tables::kToolBarHeight + tables::kPageFlipFrameTop;
  juce::Image frame(juce::Image::RGB, tables::kEditorWidth, tables::kPageFlipFrameHeight, true);
  juce::Graphics g(frame);
  // The closed page is copied whole; the open page is then blended over the same rows. Index 4
  // blends at 5/11, about 0.45, and index 10 shows the open page alone.
  g.drawImage(closed, 0, 0, frame.getWidth(), frame.getHeight(), 0, sourceTop, frame.getWidth(), frame.getHeight());
  g.setOpacity(static_cast<float>(index + 1) / 11.0f);
  g.drawImage(open, 0, 0, frame.getWidth(), frame.getHeight(), 0, sourceTop, frame.getWidth(), frame.getHeight());
  return frame;
}

}  // namespace lumo::artwork
