// The pages as a person reads them at 1x: every control inside exactly one
// box, no two boxes overlapping, no text over a control or over another
// text, every text big enough to read, every caption in its control's box.

#include <gtest/gtest.h>

#include <sstream>

#include "editor/artwork/PanelCaptions.h"
#include "editor/artwork/PanelLayout.h"

namespace {

using lumo::artwork::PageLayout;
using lumo::editor::tables::Widget;

struct Page {
  const char* name;
  PageLayout (*layout)();
};

const Page kPages[] = {
    {"closed", lumo::artwork::closedPageLayout},
    {"open", lumo::artwork::openPageLayout},
    {"keyboard", lumo::artwork::keyboardPanelLayout},
};

std::string describe(juce::Rectangle<float> r) {
  std::ostringstream out;
  out << "(" << r.getX() << ", " << r.getY() << ", " << r.getWidth() << " x " << r.getHeight() << ")";
  return out.str();
}

// The height of the capitals as the face draws them: the ink of "H" in the
// font a label is drawn with.
float capHeightOf(const lumo::artwork::LaidText& text) {
  juce::GlyphArrangement glyphs;
  glyphs.addLineOfText(lumo::artwork::labelFont(text.bold).withHorizontalScale(text.scale), "H", 0.0f, 0.0f);
  juce::Path ink;
  glyphs.createPath(ink);
  return ink.getBounds().getHeight();
}

class PanelLayoutTest : public ::testing::TestWithParam<Page> {};

TEST_P(PanelLayoutTest, EveryControlLiesInExactlyOneBoxAndNoBoxesOverlap) {
  const PageLayout page = GetParam().layout();
  ASSERT_FALSE(page.boxes.empty());
  for (std::size_t i = 0; i < page.controls.size(); ++i) {
    const auto& c = page.controls[i];
    int holding = 0, touching = 0;
    for (const auto& b : page.boxes) {
      holding += b.area.contains(c.rect) ? 1 : 0;
      touching += b.area.intersects(c.rect) ? 1 : 0;
    }
    EXPECT_EQ(holding, 1) << "control " << i << " (parameter " << c.parameter << ") at "
                          << describe(c.rect.toFloat());
    EXPECT_EQ(touching, 1) << "control " << i << " (parameter " << c.parameter << ") straddles a seam";
  }
  for (std::size_t a = 0; a < page.boxes.size(); ++a) {
    for (std::size_t b = a + 1; b < page.boxes.size(); ++b) {
      EXPECT_FALSE(page.boxes[a].area.intersects(page.boxes[b].area))
          << "\"" << page.boxes[a].title << "\" and \"" << page.boxes[b].title << "\"";
      EXPECT_FALSE(!page.boxes[a].titleArea.isEmpty() && page.boxes[a].titleArea.intersects(page.boxes[b].area.toFloat()))
          << "the title \"" << page.boxes[a].title << "\" lies on \"" << page.boxes[b].title << "\"";
    }
  }
}

TEST_P(PanelLayoutTest, NoTextLiesOnAControlOrAnotherTextAndEveryCaptionStaysInItsBox) {
  const PageLayout page = GetParam().layout();
  std::vector<std::pair<std::string, juce::Rectangle<float>>> texts;
  for (const auto& l : page.labels) texts.emplace_back(l.text, l.area);
  for (const auto& b : page.boxes)
    if (!b.title.empty()) texts.emplace_back(b.title, b.titleArea);
  for (const auto& [text, area] : texts) {
    for (const auto& c : page.controls) {
      // A hit zone's face carries its own words.
      if (c.widget == Widget::HitZone) continue;
      EXPECT_FALSE(c.rect.toFloat().intersects(area))
          << "\"" << text << "\" " << describe(area) << " on the control of parameter " << c.parameter << " at "
          << describe(c.rect.toFloat());
    }
  }
  for (std::size_t a = 0; a < texts.size(); ++a)
    for (std::size_t b = a + 1; b < texts.size(); ++b)
      EXPECT_FALSE(texts[a].second.intersects(texts[b].second))
          << "\"" << texts[a].first << "\" " << describe(texts[a].second) << " and \"" << texts[b].first << "\" "
          << describe(texts[b].second);
  for (const auto& l : page.labels) {
    int boxes = 0;
    for (const auto& b : page.boxes) boxes += b.area.toFloat().contains(l.area) ? 1 : 0;
    EXPECT_EQ(boxes, 1) << "\"" << l.text << "\" " << describe(l.area) << " is not inside one box";
  }
}

TEST_P(PanelLayoutTest, EveryTextIsBigEnoughToReadAtOneToOne) {
  const PageLayout page = GetParam().layout();
  for (const auto& l : page.labels) {
    EXPECT_GE(capHeightOf(l), 8.0f) << "\"" << l.text << "\"";
    EXPECT_GE(l.scale, lumo::artwork::kMinimumScale) << "\"" << l.text << "\" squeezed";
    // The text's box holds the text as drawn.
    const float drawn = lumo::artwork::labelFont(l.bold).withHorizontalScale(l.scale).getStringWidthFloat(l.text);
    EXPECT_LE(drawn, l.area.getWidth() + 0.5f) << "\"" << l.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PanelLayoutTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

// Each control that has a caption gets one, on both pages; the boxes' titles
// name the sections once per page.
TEST(PanelLayout, EveryCaptionedControlIsCaptionedAndEveryBoxTitledOnce) {
  for (const Page& p : kPages) {
    SCOPED_TRACE(p.name);
    const PageLayout page = p.layout();
    std::vector<std::string> captions;
    for (const auto& l : page.labels) captions.push_back(l.text);
    for (const auto& c : page.controls) {
      const std::string caption = c.parameter >= 0 ? lumo::artwork::captionFor(c.parameter) : "";
      if (caption.empty() || c.widget == Widget::Choice) continue;
      EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end()) << caption;
    }
    std::vector<std::string> titles;
    for (const auto& b : page.boxes)
      if (!b.title.empty()) {
        EXPECT_EQ(std::count(titles.begin(), titles.end(), b.title), 0) << b.title;
        titles.push_back(b.title);
      }
  }
}

}  // namespace
