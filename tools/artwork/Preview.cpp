/*
 * Paints previews of the editor from its artwork and layout tables. composeEditorPreview copies
 * the skin's page background and draws the tool bar. It then draws each placement of the open or
 * closed page and of the keyboard panel. drawPlacement picks a picture and frame for each widget
 * kind, and drawFrame crops that frame from the rendered strip. composeContactSheets lays small
 * pictures out as labelled, double-size cells on 1000 × 800 pages.
 */
#include "tools/artwork/Preview.h"

#include "editor/artwork/ArtCatalog.h"
#include "editor/artwork/Artwork.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ToolBarLayout.h"

namespace lumo::artwork {

namespace tables = lumo::editor::tables;

namespace {

// The output starts cleared, so fully transparent. Only pixels whose RGB differs from the key are
// copied, and alpha is not compared.
juce::Image keyedToAlpha(const juce::Image& picture, juce::Colour key) {
  juce::Image out(juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
  for (int y = 0; y < picture.getHeight(); ++y) {
    for (int x = 0; x < picture.getWidth(); ++x) {
      const juce::Colour c = picture.getPixelAt(x, y);
      if (c.getRed() != key.getRed() || c.getGreen() != key.getGreen() || c.getBlue() != key.getBlue())
        out.setPixelAt(x, y, c);
    }
  }
  return out;
}

// Draws frame `frame` of picture `id` at (x, y), with its colour key when it has one.
void drawFrame(juce::Graphics& g, int id, int frame, int x, int y) {
  // Ids are looked up and rendered by their low 16 bits. An id without a spec draws nothing.
  const ArtSpec* spec = findArt(id & 0xFFFF);
  if (spec == nullptr) return;
  juce::Image picture = renderArtwork(id & 0xFFFF);
  if (const auto key = keyOf(*spec)) picture = keyedToAlpha(picture, *key);
  // The source and destination are the same size, so the frame is drawn unscaled. For example,
  // frame 2 of a strip 40 pixels high is read from rows 80 to 119.
  g.drawImage(picture, x, y, spec->width, spec->frameHeight, 0, frame * spec->frameHeight, spec->width,
              spec->frameHeight);
}

void drawPlacement(juce::Graphics& g, const tables::Placement& p) {
  switch (p.widget) {
    case tables::Widget::Knob:
    case tables::Widget::DoubleKnob: {
      const auto& look = tables::kKnobLooks[static_cast<std::size_t>(p.look)];
      // Shows the middle frame, so 31 frames give frame 15.
      drawFrame(g, look.strip, look.frames / 2, p.x, p.y);
      break;
    }
    case tables::Widget::Switch:
    case tables::Widget::Lamp: {
      const auto& look = tables::kSwitchLooks[static_cast<std::size_t>(p.look)];
      drawFrame(g, look.strip, 0, p.x, p.y);
      break;
    }
    case tables::Widget::Slider: {
      const auto& s = tables::kSliderLook;
      // Only the handle is drawn, halfway along its travel.
      drawFrame(g, s.handle, 0, p.x + s.handleX, p.y + s.handleY + s.travel / 2);
      break;
    }
    case tables::Widget::Button:
      drawFrame(g, tables::kButtonLooks[static_cast<std::size_t>(p.look)].image, p.look == 14 ? 1 : 0, p.x, p.y);
      break;
    case tables::Widget::FormantGrid: {
      drawFrame(g, tables::kSwitchLooks[static_cast<std::size_t>(p.look)].strip, 0, p.x, p.y);
      // Each point's picture is placed 8 pixels up and left of its centre.
      const int centres[5][2] = {{20, 20}, {80, 25}, {55, 48}, {25, 75}, {85, 70}};
      for (int i = 0; i < 5; ++i)
        drawFrame(g, tables::kSwitchLooks[static_cast<std::size_t>(tables::kFormantPointLooks[i])].strip, 0,
                  p.x + centres[i][0] - 8, p.y + centres[i][1] - 8);
      break;
    }
    case tables::Widget::Keyboard: {
      static const int whiteBitmaps[7] = {7000, 7003, 7004, 7000, 7006, 7007, 7004};  // C D E F G A B
      for (int j = 0; j < tables::kWhiteKeyCount; ++j) {
        // whiteBitmaps is in C-to-B order. j 0 gives index 3 (F) and j 4 wraps to 0 (C). The first
        // and last keys use their own pictures.
        const int note = (j + 3) % 7;  // the first key is an F
        const int id = j == 0 ? 7005 : (j == tables::kWhiteKeyCount - 1 ? 7002 : whiteBitmaps[note]);
        drawFrame(g, id, j == 9 ? 1 : 0, p.x + tables::kWhiteKeyWidth * j, p.y);
      }
      std::vector<int> blacks = {19, 56, 92};
      for (int octave = 1; octave <= 3; ++octave) {
        // Three black keys come before the first C. Each octave starts 231 pixels after the last,
        // at 132, 363 and 594, and adds five keys, so octave 2 places them at 382, 422, 481, 518
        // and 554. That makes 18 keys in all, and the fifth, at 191, uses frame 1.
        const int c = 132 + 231 * (octave - 1);
        for (int offset : {19, 59, 118, 155, 191}) blacks.push_back(c + offset);
      }
      for (std::size_t i = 0; i < blacks.size(); ++i) drawFrame(g, 7009, i == 4 ? 1 : 0, p.x + blacks[i], p.y);
      break;
    }
    case tables::Widget::Choice: {
      g.setColour(juce::Colour(0xff00e600));
      g.setFont(juce::Font(8.0f));
      // Look 0 reads VCO 3, look 1 reads CutOff, and any other look reads Off.
      g.drawText(p.look == 0 ? "VCO 3" : (p.look == 1 ? "CutOff" : "Off"), juce::Rectangle<int>(p.x, p.y, p.width, p.height),
                 juce::Justification::centred, false);
      break;
    }
    default:
      break;
  }
}

}  // namespace

juce::Image composeEditorPreview(int skin, bool open) {
  // createCopy gives a separate image, so drawing on it leaves renderArtwork's image untouched.
  juce::Image picture = renderArtwork((open ? 1001 : 1000) + skin).createCopy();
  juce::Graphics g(picture);
  // The tool bar.
  drawFrame(g, tables::kToolBarBackground, 0, 0, 0);
  for (const auto& p : tables::kToolBarPictures) drawFrame(g, p.picture, 0, p.left, p.top);
  drawFrame(g, tables::kToolBarModePicture.picture, 0, tables::kToolBarModePicture.left, tables::kToolBarModePicture.top);
  for (int x : tables::kSeparatorX) drawFrame(g, tables::kSeparatorPicture, 0, x, 0);
  for (const auto& c : tables::kToolBarControls) {
    // On the open page, control 5008 uses the open page-button picture. Controls 113 and 167 show
    // frame 1, and a picture of 0 skips the control.
    const int picture = c.tag == 5008 && open ? tables::kPageButtonOpen : c.picture;
    if (picture != 0) drawFrame(g, picture, c.tag == 113 || c.tag == 167 ? 1 : 0, c.left, c.top);
  }
  g.setColour(juce::Colour(tables::kNameTextColor[0], tables::kNameTextColor[1], tables::kNameTextColor[2]));
  g.setFont(juce::Font(11.0f));
  g.drawText("Factory", juce::Rectangle<int>(84, 0, 80, 24), juce::Justification::centredLeft, false);
  g.drawText("Pads", juce::Rectangle<int>(182, 0, 80, 24), juce::Justification::centredLeft, false);
  g.drawText("Warm Strings", juce::Rectangle<int>(280, 0, 80, 24), juce::Justification::centredLeft, false);
  // The page.
  g.setOrigin(0, tables::kToolBarHeight);
  if (open) {
    drawPlacement(g, tables::kOpenFormantGrid);
    for (const auto& p : tables::kOpenKnobs) drawPlacement(g, p);
    for (const auto& p : tables::kOpenSwitches) drawPlacement(g, p);
    drawPlacement(g, tables::kOpenLamp);
    for (const auto& p : tables::kOpenSliders) drawPlacement(g, p);
    // Only track 0's controls are drawn after the matrix rows.
    for (int j = 0; j < 8; ++j) {
      drawPlacement(g, tables::matrixSource(j));
      drawPlacement(g, tables::matrixDestination(j));
    }
    for (const auto& p : tables::kOpenTrackButtons) drawPlacement(g, p);
    for (const auto& p : tables::kOpenTrackDestinations) drawPlacement(g, p);
    drawPlacement(g, tables::trackQuantise(0));
    drawPlacement(g, tables::trackLoop(0));
    drawPlacement(g, tables::trackAmount(0));
    drawPlacement(g, tables::trackSpeed(0));
  } else {
    for (const auto& p : tables::kClosedPanel) drawPlacement(g, p);
  }
  // JUCE's setOrigin is relative to the current origin, so this offset counts from the page's top,
  // below the tool bar.
  g.setOrigin(0, tables::kKeyboardPanelTop);
  for (const auto& p : tables::kKeyboardPanel) drawPlacement(g, p);
  return picture;
}

std::vector<juce::Image> composeContactSheets() {
  constexpr int kWidth = 1000;
  constexpr int kPageHeight = 800;
  std::vector<const ArtSpec*> small;
  for (const auto& spec : allArt()) {
    // Only pictures at most 120 wide and 240 high per frame go on the sheets.
    if (spec.width <= 120 && spec.frameHeight <= 240) small.push_back(&spec);
  }
  // Lay the cells out in rows first, to know the sheet's height.
  struct Cell {
    const ArtSpec* spec;
    int x, y, w, h;
  };
  std::vector<Cell> cells;
  int x = 8, y = 8, rowHeight = 0;
  for (const ArtSpec* spec : small) {
    const int shown = spec->frames >= 3 ? 3 : spec->frames;
    // A cell holds up to three frames at double size with 4-pixel gaps, and is at least 60 wide.
    // It also has 14 rows for the label. A 40 × 40 strip with 31 frames gives a 252 × 94 cell.
    const int w = std::max(60, shown * (spec->width * 2 + 4));
    const int h = spec->frameHeight * 2 + 14;
    if (x + w > kWidth - 8) {
      x = 8;
      y += rowHeight + 8;
      rowHeight = 0;
    }
    // A cell that would come within 8 pixels of its page's bottom moves to the next page's top. A
    // cell that already starts at a page's top stays, even if it is too tall. For example, y 760
    // with h 94 ends at 854, which is past 792, so it moves to 808.
    if (y + h > kPageHeight * (y / kPageHeight + 1) - 8 && y % kPageHeight != 8) {
      y = (y / kPageHeight + 1) * kPageHeight + 8;  // the next page
      x = 8;
      rowHeight = 0;
    }
    cells.push_back({spec, x, y, w, h});
    x += w + 10;
    rowHeight = std::max(rowHeight, h);
  }
  std::vector<juce::Image> pages;
  // Adds pages up to the last row's bottom, so a last y of 808 with rowHeight 94 gives pages at 0
  // and 800.
  for (int top = 0; top < y + rowHeight; top += kPageHeight) {
    pages.emplace_back(juce::Image::RGB, kWidth, kPageHeight, true);
    juce::Graphics(pages.back()).fillAll(juce::Colour(0xff505358));
  }
  for (const auto& cell : cells) {
    const ArtSpec& spec = *cell.spec;
    // Every cell starts above y + rowHeight, which the pages cover.
    // cppcheck-suppress containerOutOfBounds
    juce::Graphics g(pages[static_cast<std::size_t>(cell.y / kPageHeight)]);
    // Shifting the origin up by the page's top lets the sheet-wide cell coordinates be used
    // directly.
    g.setOrigin(0, -(cell.y / kPageHeight) * kPageHeight);
    g.setFont(juce::Font(10.0f));
    g.setColour(juce::Colours::white);
    g.drawText(juce::String(spec.id), cell.x, cell.y, cell.w, 12, juce::Justification::centredLeft, false);
    const juce::Image picture = renderArtwork(spec.id);
    // Shows the first, middle and last frames. A strip of 2 frames shows 0 and 1, and one of 1
    // frame shows only 0.
    const int frames[3] = {0, spec.frames / 2, spec.frames - 1};
    const int shown = spec.frames >= 3 ? 3 : spec.frames;
    for (int i = 0; i < shown; ++i) {
      g.drawImage(picture, cell.x + i * (spec.width * 2 + 4), cell.y + 13, spec.width * 2, spec.frameHeight * 2, 0,
                  frames[i] * spec.frameHeight, spec.width, spec.frameHeight);
    }
  }
  return pages;
}

}  // namespace lumo::artwork
