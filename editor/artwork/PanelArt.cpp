// The main panel's pictures: the full editor backgrounds of both pages for
// each skin (sections and captions placed around the controls of the
// panel tables) and the page-flip frames between them.

#include <cmath>

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/ArtPalette.h"
#include "editor/artwork/PanelCaptions.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"

namespace lumo::artwork {

namespace tables = lumo::editor::tables;

namespace {

// Pseudo parameters for controls without one, so sections can name them.
constexpr int kTrackButtons = -2;
constexpr int kCurveView = -3;

struct Placed {
  juce::Rectangle<int> rect;  // in panel coordinates
  int parameter;
  tables::Widget widget;
  bool captioned;
};

juce::Rectangle<int> rectOf(const tables::Placement& p) {
  int w = p.width, h = p.height;
  if (w == 0 || h == 0) {
    switch (p.widget) {
      case tables::Widget::Knob:
      case tables::Widget::DoubleKnob:
        w = tables::kKnobLooks[static_cast<std::size_t>(p.look)].frameWidth;
        h = tables::kKnobLooks[static_cast<std::size_t>(p.look)].frameHeight;
        break;
      case tables::Widget::Switch:
      case tables::Widget::Lamp:
      case tables::Widget::FormantGrid:
        w = tables::kSwitchLooks[static_cast<std::size_t>(p.look)].frameWidth;
        h = tables::kSwitchLooks[static_cast<std::size_t>(p.look)].frameHeight;
        break;
      case tables::Widget::Slider:
        w = tables::kSliderLook.width;
        h = tables::kSliderLook.height;
        break;
      case tables::Widget::Button:
        w = tables::kButtonLooks[static_cast<std::size_t>(p.look)].width;
        h = tables::kButtonLooks[static_cast<std::size_t>(p.look)].height;
        break;
      default: break;
    }
  }
  return {p.x, p.y, w, h};
}

Placed placed(const tables::Placement& p, bool captioned = true) {
  return Placed{rectOf(p), p.parameter, p.widget, captioned};
}

std::vector<Placed> closedControls() {
  std::vector<Placed> v;
  for (const auto& p : tables::kClosedPanel) v.push_back(placed(p));
  return v;
}

std::vector<Placed> openControls() {
  std::vector<Placed> v;
  v.push_back(placed(tables::kOpenFormantGrid, false));
  for (std::size_t i = 0; i < tables::kOpenKnobs.size(); ++i) v.push_back(placed(tables::kOpenKnobs[i], i < 27 || i > 34));
  for (const auto& p : tables::kOpenSwitches) v.push_back(placed(p));
  v.push_back(placed(tables::kOpenLamp));
  for (const auto& p : tables::kOpenSliders) v.push_back(placed(p));
  for (int j = 0; j < 8; ++j) {
    v.push_back(placed(tables::matrixSource(j), false));
    v.push_back(placed(tables::matrixDestination(j), false));
  }
  v.push_back(placed(tables::kOpenPageFlip, false));
  Placed view = placed(tables::kOpenCurveView, false);
  view.parameter = kCurveView;
  v.push_back(view);
  for (const auto& p : tables::kOpenTrackButtons) {
    Placed b = placed(p, false);
    b.parameter = kTrackButtons;
    v.push_back(b);
  }
  for (const auto& p : tables::kOpenTrackDestinations) v.push_back(placed(p, false));
  v.push_back(placed(tables::trackQuantise(0)));
  v.push_back(placed(tables::trackLoop(0)));
  v.push_back(placed(tables::trackAmount(0)));
  v.push_back(placed(tables::trackSpeed(0)));
  return v;
}

std::vector<Placed> keyboardControls() {
  std::vector<Placed> v;
  for (const auto& p : tables::kKeyboardPanel) v.push_back(placed(p));
  return v;
}

// ---- drawing ----

void ground(juce::Graphics& g, const SkinColours& skin) {
  const float w = tables::kEditorWidth, h = tables::kEditorHeight, top = tables::kToolBarHeight;
  g.setColour(kToolBarBottom);
  g.fillRect(0.0f, 0.0f, w, top);
  g.setGradientFill(juce::ColourGradient(skin.panelTop, 0.0f, top, skin.panelBottom, 0.0f, h, false));
  g.fillRect(0.0f, top, w, h - top);
  // A faint brushed grain, the same at every drawing.
  juce::Random grain(1234);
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

juce::Rectangle<int> boundsOf(const std::vector<Placed>& controls, const std::vector<int>& parameters) {
  juce::Rectangle<int> box;
  for (const auto& c : controls) {
    if (std::find(parameters.begin(), parameters.end(), c.parameter) == parameters.end()) continue;
    box = box.isEmpty() ? c.rect : box.getUnion(c.rect);
  }
  return box;
}

bool inSection(const Placed& c, const Section& section) {
  return std::find(section.parameters.begin(), section.parameters.end(), c.parameter) != section.parameters.end();
}

// A section's name printed between two rules across its controls: above
// them when the space there is free of other controls, else below.
void sectionTitle(juce::Graphics& g, const SkinColours& skin, const Section& section, juce::Rectangle<int> span,
                  const std::vector<Placed>& controls) {
  juce::Rectangle<int> title(span.getX(), span.getY() - 15, span.getWidth(), 11);
  for (const auto& c : controls) {
    if (!inSection(c, section) && c.widget != tables::Widget::PageFlip && c.rect.intersects(title.expanded(0, 2))) {
      title.setY(span.getBottom() + 13);
      break;
    }
  }
  const juce::Font font = artFont(10.0f);
  const int textWidth = static_cast<int>(font.getStringWidthFloat(section.title)) + 12;
  g.setColour(skin.title);
  g.setFont(font);
  g.drawText(section.title, title, juce::Justification::centred, false);
  g.setColour(skin.title.withAlpha(0.45f));
  const int middle = title.getCentreY();
  g.drawHorizontalLine(middle, static_cast<float>(title.getX()), static_cast<float>(title.getCentreX() - textWidth / 2));
  g.drawHorizontalLine(middle, static_cast<float>(title.getCentreX() + textWidth / 2), static_cast<float>(title.getRight()));
}

// Draws the sections of a page whose panel starts at `top` (editor
// coordinates) and the controls' captions, wells and marks.
void drawPage(juce::Graphics& g, const SkinColours& skin, int top, const std::vector<Placed>& controls,
              const std::vector<const std::vector<Section>*>& sectionLists) {
  g.saveState();
  g.setOrigin(0, top);
  // Plates of one colour behind the controls of each section; where two
  // meet they merge into one.
  auto plateOf = [](juce::Rectangle<int> span) {
    auto plate = span.expanded(7, 5).withTrimmedBottom(-10).toFloat();
    return plate.withLeft(std::max(plate.getX(), 12.0f)).withRight(std::min(plate.getRight(), 1004.0f));
  };
  for (const bool shadow : {true, false}) {
    for (const auto* list : sectionLists) {
      for (const auto& section : *list) {
        const auto span = boundsOf(controls, section.parameters);
        if (span.isEmpty()) continue;
        g.setColour(shadow ? juce::Colours::black.withAlpha(0.18f) : skin.box);
        g.fillRoundedRectangle(plateOf(span).translated(0.0f, shadow ? 2.0f : 0.0f), 6.0f);
      }
    }
  }
  for (const auto* list : sectionLists) {
    for (const auto& section : *list) {
      const auto span = boundsOf(controls, section.parameters);
      if (!span.isEmpty() && section.title[0] != '\0') sectionTitle(g, skin, section, span, controls);
    }
  }
  for (const auto& c : controls) {
    if (c.widget == tables::Widget::Slider) {  // the slot the handle runs in, with its five stops
      const auto r = c.rect.toFloat();
      g.setColour(kSlotDark);
      g.fillRoundedRectangle(r.getCentreX() - 2.0f, r.getY() + 4.0f, 4.0f, r.getHeight() - 8.0f, 2.0f);
      g.setColour(skin.caption.withAlpha(0.6f));
      for (int i = 0; i < tables::kSliderLook.steps; ++i) {
        const float y = r.getY() + 5.0f + (r.getHeight() - 10.0f) * static_cast<float>(i) / (tables::kSliderLook.steps - 1);
        g.drawLine(r.getX() + 1.0f, y, r.getX() + 4.0f, y, 1.0f);
        g.drawLine(r.getRight() - 4.0f, y, r.getRight() - 1.0f, y, 1.0f);
      }
    }
    if (c.widget == tables::Widget::Choice) {  // a sunken field for the choice's text
      bevelBox(g, c.rect.toFloat().expanded(1.0f), 2.0f, juce::Colour(0xff101214), true);
    }
    if (c.widget == tables::Widget::FormantGrid || c.parameter == kCurveView) {
      g.setColour(juce::Colours::black.withAlpha(0.6f));
      g.drawRect(c.rect.expanded(2), 2);
    }
  }
  // Captions: below a control when that space is free, else beside it, so
  // they stay clear of other controls and of each other.
  // Knobs choose first: their captions belong right under them.
  std::vector<const Placed*> order;
  for (const auto& c : controls) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
    const auto isKnob = [](const Placed* p) {
      return p->widget == tables::Widget::Knob || p->widget == tables::Widget::DoubleKnob;
    };
    return isKnob(a) && !isKnob(b);
  });
  std::vector<juce::Rectangle<int>> taken;
  for (const Placed* placedControl : order) {
    const Placed& c = *placedControl;
    if (!c.captioned || c.parameter < 0) continue;
    const std::string caption = captionFor(c.parameter);
    if (caption.empty()) continue;
    const auto r = c.rect;
    const int width = r.getWidth() + (r.getWidth() < 30 ? 1 : 6);
    const int sideWidth = static_cast<int>(artFont(8.0f).getStringWidthFloat(caption)) + 2;
    const juce::Rectangle<int> candidates[] = {
        {r.getCentreX() - width / 2, r.getBottom() + 1, width, 10},
        {r.getX() - sideWidth - 2, r.getCentreY() - 5, sideWidth, 10},
        {r.getRight() + 2, r.getCentreY() - 5, sideWidth, 10},
        {r.getCentreX() - width / 2, r.getY() - 11, width, 10},
    };
    juce::Rectangle<int> chosen = candidates[0];
    for (const auto& candidate : candidates) {
      bool clear = true;
      // Touching a neighbour's edge by a pixel or two is fine.
      const auto core = candidate.reduced(3, 0);
      for (const auto& other : controls) {
        if (&other != &c && other.widget != tables::Widget::PageFlip && other.rect.intersects(core)) clear = false;
      }
      for (const auto& t : taken) clear = clear && !t.intersects(candidate);
      if (clear) {
        chosen = candidate;
        break;
      }
    }
    taken.push_back(chosen);
    centredText(g, caption, chosen.toFloat().reduced(1.0f, 0.0f), skin.caption, 8.0f, true, 0.5f);
  }
  g.restoreState();
}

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
  centredText(g, label, r.withSizeKeepingCentre(170.0f, r.getHeight()), skin.title, 11.0f);
}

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
  g.setFont(artFont(13.0f, false));
  g.drawText("POLYPHONIC ANALOGUE MODELLING SYNTHESIZER", plate.withTrimmedLeft(380.0f).withTrimmedRight(30.0f),
             juce::Justification::centredLeft, false);
}

void keyboardPanel(juce::Graphics& g, const SkinColours& skin) {
  const int top = tables::kToolBarHeight + tables::kKeyboardPanelTop;
  const auto controls = keyboardControls();
  drawPage(g, skin, top, controls, {&keyboardSections()});
  g.saveState();
  g.setOrigin(0, top);
  // The keyboard's well, with a felt strip above the keys.
  const auto& keys = tables::kKeyboardPanel[9];
  const juce::Rectangle<float> well(static_cast<float>(keys.x) - 6.0f, static_cast<float>(keys.y) - 12.0f,
                                    static_cast<float>(keys.width) + 12.0f, static_cast<float>(keys.height) + 16.0f);
  g.setColour(juce::Colour(0xff0a0a0b));
  g.fillRoundedRectangle(well, 4.0f);
  g.setColour(juce::Colour(0xff7a1a1a));
  g.fillRect(well.getX() + 4.0f, well.getY() + 6.0f, well.getWidth() - 8.0f, 5.0f);
  // The badge that answers a click with the about box.
  const auto& zone = tables::kKeyboardPanel[10];
  const auto badge = juce::Rectangle<float>(static_cast<float>(zone.x), static_cast<float>(zone.y),
                                            static_cast<float>(zone.width), static_cast<float>(zone.height)).reduced(2.0f);
  bevelBox(g, badge, 6.0f, skin.box, false);
  centredText(g, "LUMO V2", badge.withTrimmedBottom(badge.getHeight() * 0.4f), skin.accent, 18.0f);
  centredText(g, "about", badge.withTrimmedTop(badge.getHeight() * 0.6f), skin.caption, 9.0f, false);
  g.restoreState();
}

}  // namespace

juce::Image paintPanelBackground(int skin, bool open) {
  juce::Image picture(juce::Image::RGB, tables::kEditorWidth, tables::kEditorHeight, true);
  juce::Graphics g(picture);
  const SkinColours colours = skinColours(skin);
  ground(g, colours);
  const int top = tables::kToolBarHeight;
  if (open) {
    const auto controls = openControls();
    drawPage(g, colours, top, controls, {&openUpperSections(), &openLowerSections()});
    g.saveState();
    g.setOrigin(0, top);
    // The motion tracks' numbers beside their buttons.
    for (int k = 0; k < 4; ++k) {
      const auto r = rectOf(tables::kOpenTrackButtons[static_cast<std::size_t>(k)]);
      centredText(g, juce::String(k + 1), juce::Rectangle<int>(r.getX() - 16, r.getY(), 14, r.getHeight()).toFloat(),
                  trackColour(k + 1), 11.0f);
    }
    // Column headings of the modulation matrix.
    g.setColour(colours.caption);
    g.setFont(artFont(8.0f));
    for (int c = 0; c < 4; ++c) {
      g.drawText("SOURCE", juce::Rectangle<int>(tables::kMatrixSourceX[c], tables::kMatrixTop - 11, 54, 10),
                 juce::Justification::centred, false);
      g.drawText("DESTINATION", juce::Rectangle<int>(tables::kMatrixDestinationX[c], tables::kMatrixTop - 11, 54, 10),
                 juce::Justification::centred, false);
    }
    g.restoreState();
    const auto& flip = tables::kOpenPageFlip;
    hinge(g, colours, juce::Rectangle<int>(flip.x, top + flip.y, flip.width, flip.height), "CLOSE PANEL");
  } else {
    nameplate(g, colours, top);
    drawPage(g, colours, top, closedControls(), {&closedSections()});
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
  g.drawImage(closed, 0, 0, frame.getWidth(), frame.getHeight(), 0, sourceTop, frame.getWidth(), frame.getHeight());
  g.setOpacity(static_cast<float>(index + 1) / 11.0f);
  g.drawImage(open, 0, 0, frame.getWidth(), frame.getHeight(), 0, sourceTop, frame.getWidth(), frame.getHeight());
  return frame;
}

}  // namespace lumo::artwork
