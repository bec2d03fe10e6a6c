// Every widget kind in the real looks on one panel: each control shows the
// frame of its strip that its parameter's value selects (read back from the
// code the artwork carries in every frame), and the picture is written to
// widget-gallery.png for a look.

#include <gtest/gtest.h>

#include "editor/artwork/FrameCode.h"
#include "tests/widgets/support/Gallery.h"
#include "widgets/ControlGeometry.h"

using namespace lumo::widgets::test;

namespace {

// A picture panel is laid over the whole area below the toolkit frame's top strip: kHeight − kTop
// high. It is added as a child of the root.
struct GalleryBench : ::testing::Test {
  WidgetBench bench;
  Gallery gallery{bench};
  PicturePanel* page = nullptr;
  GalleryBench() {
    page = new PicturePanel(&bench.instrument, &bench.gui, lumo::editor::tables::kClosedBackground,
                            WidgetBench::kTop);
    page->setBounds(0, 0, WidgetBench::kWidth, WidgetBench::kHeight - WidgetBench::kTop);
    bench.root->addChild(page);
  }
  // Root coordinates sit kTop lower in the toolkit picture, so the widget's rectangle is moved
  // down by kTop before its frame code is read.
  std::optional<lumo::artwork::FrameCode> codeAt(const AComponent* w) {
    return lumo::artwork::readFrameCode(
        bench.frame->picture(),
        juce::Rectangle<int>(w->getX(), w->getY() + WidgetBench::kTop, w->getWidth(), w->getHeight()));
  }
};

TEST_F(GalleryBench, EveryControlShowsTheFrameItsValueSelects) {
  // Values spread over the range, one per parameter.
  int n = 0;
  // (n * 37) % 64 / 63 spreads values over 0..1: n = 0 gives 0, n = 1 gives 37/63, n = 2 gives 74
  // % 64 = 10, so 10/63.
  for (int id : {1, 2, 15, 18, 19, 20, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 0, 3, 123, 124, 125, 126, 127, 128})
    bench.plugin.store(id, static_cast<float>((n++ * 37) % 64) / 63.0f);
  // Every double knob's expected frame below is computed from 0.7 and 0.25, the pair of values
  // stored here.
  bench.plugin.store(129, 0.7f);
  bench.plugin.store(16, 0.25f);
  bench.plugin.store(130, 0.7f);
  bench.plugin.store(17, 0.25f);
  // Odd ids switch on (1), even ids off (0).
  for (int id : {132, 131, 152, 133, 134, 138, 135, 137, 136, 139, 140, 141, 142, 104, 146, 145, 149})
    bench.plugin.store(id, (id % 2) != 0 ? 1.0f : 0.0f);
  gallery.build(page);
  bench.render();

  using lumo::editor::tables::Widget;
  int checked = 0;
  int expected = 0;
  // Only knobs, double knobs and switches are checked. Each is found by its position and by being
  // a parameter receptor.
  for (const auto& p : lumo::editor::tables::kClosedPanel) {
    if (p.widget != Widget::Knob && p.widget != Widget::DoubleKnob && p.widget != Widget::Switch) continue;
    ++expected;
    AComponent* child = nullptr;
    for (AComponent* c : page->children()) {
      if (c->getX() == p.x && c->getY() == p.y && dynamic_cast<AParameterReceptor*>(c) != nullptr) child = c;
    }
    ASSERT_NE(child, nullptr) << p.x << "," << p.y;
    int resource = 0;
    int frame = 0;
    if (p.widget == Widget::Switch) {
      const auto& row = lumo::editor::tables::kSwitchLooks[static_cast<std::size_t>(p.look)];
      const int position = controls::frameForValue(row.positions, bench.plugin.value(p.parameter));
      resource = row.strip;
      // A reversed switch counts from the other end: with 3 positions, position 0 shows frame 2.
      frame = row.reversed ? row.positions - position - 1 : position;
    } else {
      const auto& row = lumo::editor::tables::kKnobLooks[static_cast<std::size_t>(p.look)];
      resource = row.strip;
      frame = p.widget == Widget::Knob ? controls::frameForValue(row.frames, bench.plugin.value(p.parameter))
                                       : controls::doubleKnobFrame(row.frames, 0.7f, 0.25f);
    }
    const auto code = codeAt(child);
    ASSERT_TRUE(code.has_value()) << "no frame code at " << p.x << "," << p.y;
    EXPECT_EQ(code->resourceId, resource) << p.x << "," << p.y;
    EXPECT_EQ(code->frame, frame) << p.x << "," << p.y << " parameter " << p.parameter;
    ++checked;
  }
  // Every expected control was found, and the panel holds more than 40 of them.
  EXPECT_EQ(checked, expected);
  EXPECT_GT(checked, 40);

  // Open a value popup and a name popup's neighbour state, then write the picture.
  gallery.keyboard->setKeyLit(60, true);
  gallery.keyboard->setKeyLit(64, true);
  // Hovering for more than a second must open a popup before the picture is written.
  bench.hover(650, 210);
  bench.advance(1001);
  bench.render();
  ASSERT_NE(bench.root->getPopup(), nullptr);
  const juce::File png = juce::File::getCurrentWorkingDirectory().getChildFile("widget-gallery.png");
  // JUCE's FileOutputStream writes at the end of an existing file, so the old picture is deleted
  // first.
  png.deleteFile();
  juce::FileOutputStream out(png);
  ASSERT_TRUE(out.openedOk());
  juce::PNGImageFormat().writeImageToStream(bench.frame->picture(), out);
}

TEST_F(GalleryBench, AKnobTurnedByTheUserShowsItsNewFrameOnScreen) {
  bench.plugin.store(26, 0.0f);
  gallery.build(page);
  bench.render();
  AKnob* cutoff = nullptr;
  for (AComponent* child : page->children()) {
    if (auto* k = dynamic_cast<AKnob*>(child); k != nullptr && k->getPrimaryParameter() == 26) cutoff = k;
  }
  ASSERT_NE(cutoff, nullptr);
  const int x = cutoff->getX() + 20;
  const int y = cutoff->getY() + 20;
  // The knob starts at 0. A 64-pixel drag upwards must land on frame 32.
  bench.drag(CPoint(x, y), CPoint(x, y - 64));
  bench.render();
  const auto code = codeAt(cutoff);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->frame, 32);
}

}  // namespace
