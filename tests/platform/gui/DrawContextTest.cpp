// The draw context's pixel rules: rectangles, lines, offsets, clips, alpha
// and text, and the offscreen context's blit.

#include <gtest/gtest.h>

#include "platform/gui/CDrawContext.h"
#include "tests/platform/gui/PixelProbe.h"

using namespace lumo::gui::test;

namespace {

constexpr CColor kPaper(250, 250, 250);
constexpr CColor kInk(10, 20, 200);
constexpr CColor kFill(200, 30, 30);

// picture is declared before context, so it exists when context is built over it.
struct Canvas {
  juce::Image picture = solidPicture(40, 30, kPaper);
  CDrawContext context{picture};
};

TEST(DrawContext, AFilledRectangleLeavesItsRightAndBottomEdgesOut) {
  Canvas c;
  c.context.setFillColor(kFill);
  c.context.fillRect(CRect(5, 4, 15, 10));
  EXPECT_TRUE(areaIs(c.picture, CRect(5, 4, 15, 10), kFill));
  // The right and bottom edges are left out, so the fill covers 10 x 6 = 60 pixels and no more.
  EXPECT_EQ(countOf(c.picture, CRect(0, 0, 40, 30), kFill), 10 * 6);
}

TEST(DrawContext, AStrokedOutlineRunsThroughBothEdgesSoFilledAndFramedCoversTheBox) {
  Canvas c;
  c.context.setFillColor(kFill);
  c.context.setFrameColor(kInk);
  // The close-box idiom: (x, y, x + w - 1, y + h - 1) filled and framed is w x h.
  c.context.drawRect(CRect(10, 10, 10 + 12 - 1, 10 + 12 - 1), kDrawFilledAndStroked);
  // The outline includes the bottom-right corner (21, 21), so the box covers 12 x 12 = 144 pixels
  // and the rest stays paper.
  EXPECT_EQ(countOf(c.picture, CRect(0, 0, 40, 30), kPaper), 40 * 30 - 12 * 12);
  for (const CPoint p : {CPoint(10, 10), CPoint(21, 10), CPoint(10, 21), CPoint(21, 21), CPoint(15, 10)})
    EXPECT_EQ(pixelAt(c.picture, p.h, p.v), kInk) << p.h << "," << p.v;
  // Inside the stroke, columns and rows 11 to 20 keep the fill colour: 10 x 10 pixels.
  EXPECT_TRUE(areaIs(c.picture, CRect(11, 11, 21, 21), kFill));
}

TEST(DrawContext, LinesCoverBothEndPoints) {
  Canvas c;
  c.context.setFrameColor(kInk);
  c.context.moveTo(CPoint(2, 5));
  c.context.lineTo(CPoint(8, 5));
  c.context.lineTo(CPoint(8, 9));
  // The horizontal segment covers x 2 to 8 on row 5 (seven pixels), and the vertical one covers
  // rows 5 to 9 in column 8.
  EXPECT_TRUE(areaIs(c.picture, CRect(2, 5, 9, 6), kInk));
  EXPECT_TRUE(areaIs(c.picture, CRect(8, 5, 9, 10), kInk));
  EXPECT_EQ(pixelAt(c.picture, 1, 5), kPaper);
  EXPECT_EQ(pixelAt(c.picture, 9, 5), kPaper);
  EXPECT_EQ(pixelAt(c.picture, 8, 10), kPaper);
  // The pen rests at the last end point, ready for the next lineTo.
  EXPECT_EQ(c.context.getPenPosition(), CPoint(8, 9));
}

TEST(DrawContext, TheOffsetMovesDrawingAndClipsAlike) {
  Canvas c;
  // The offset of (20, 10) also moves the clip, so the oversized fill lands only in (20, 10, 25,
  // 15): 5 x 5 = 25 pixels.
  c.context.setOffset(CPoint(20, 10));
  c.context.setClipRect(CRect(0, 0, 5, 5));
  c.context.setFillColor(kFill);
  c.context.fillRect(CRect(-10, -10, 30, 30));
  EXPECT_EQ(countOf(c.picture, CRect(0, 0, 40, 30), kFill), 25);
  EXPECT_TRUE(areaIs(c.picture, CRect(20, 10, 25, 15), kFill));
  CRect clip;
  // getClipRect gives the clip back in the offset coordinates it was set in.
  EXPECT_EQ(c.context.getClipRect(clip), CRect(0, 0, 5, 5));
}

TEST(DrawContext, AClipCanGrowBackButNeverBeyondTheLimit) {
  juce::Image picture = solidPicture(40, 30, kPaper);
  // The second argument is the limit: a smaller clip can be set, but a clip set later can grow
  // back only as far as (10, 10, 20, 20), giving 10 x 10 = 100 filled pixels.
  CDrawContext context(picture, CRect(10, 10, 20, 20));
  context.setFillColor(kFill);
  context.setClipRect(CRect(12, 12, 14, 14));
  context.setClipRect(CRect(0, 0, 40, 30));
  context.fillRect(CRect(0, 0, 40, 30));
  EXPECT_EQ(countOf(picture, CRect(0, 0, 40, 30), kFill), 100);
  EXPECT_TRUE(areaIs(picture, CRect(10, 10, 20, 20), kFill));
}

TEST(DrawContext, AlphaBlendsAndAlphaZeroDrawsOpaque) {
  Canvas c;
  c.context.setFillColor(CColor(0, 0, 0, 128));
  c.context.fillRect(CRect(0, 0, 10, 10));
  const CColor half = pixelAt(c.picture, 5, 5);
  // Black at alpha 128 over paper 250 keeps about 250 * 127 / 255, roughly 124.
  EXPECT_NEAR(half.red, 250 * 127 / 255, 2);
  // Alpha 0 is drawn as fully opaque, not as invisible.
  c.context.setFillColor(CColor(100, 100, 100, 0));
  c.context.fillRect(CRect(10, 0, 20, 10));
  EXPECT_EQ(pixelAt(c.picture, 15, 5), CColor(100, 100, 100));
}

TEST(DrawContext, EllipsesAndPolygonsStayInTheirBox) {
  Canvas c;
  c.context.setFillColor(kFill);
  c.context.setFrameColor(kFill);
  c.context.drawEllipse(CRect(5, 5, 15, 15), kDrawFilledAndStroked);
  const CPoint triangle[] = {CPoint(20, 5), CPoint(30, 5), CPoint(20, 15)};
  // The right angle is at (20, 5) and the hypotenuse runs on x + y = 35: (22, 7) sums to 29 and is
  // inside, (29, 14) sums to 43 and is outside.
  c.context.drawPolygon(triangle, 3, kDrawFilled);
  EXPECT_EQ(pixelAt(c.picture, 10, 10), kFill);
  EXPECT_EQ(pixelAt(c.picture, 5, 5), kPaper);  // an ellipse leaves its box's corners
  EXPECT_EQ(pixelAt(c.picture, 22, 7), kFill);
  EXPECT_EQ(pixelAt(c.picture, 29, 14), kPaper);  // beyond the hypotenuse
  // Both shapes end at row 15, so rows 17 and below stay paper.
  EXPECT_TRUE(areaIs(c.picture, CRect(0, 17, 40, 30), kPaper));
}

TEST(DrawContext, TextIsDrawnInTheFontColourInsideItsRectangleOnly) {
  Canvas c;
  c.context.setFontColor(kInk);
  c.context.setFont(kNormalFont);
  // Twelve wide letters overflow the 20-pixel-wide rectangle, so clipping to it is what keeps the
  // ink inside.
  c.context.drawString("MMMMMMMMMMMM", CRect(5, 5, 25, 20), false, kLeftText);
  int inked = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // sameRgb compares only the colour channels, so alpha differences do not count as ink.
      if (pixelAt(c.picture, x, y).sameRgb(kPaper)) continue;
      ++inked;
      EXPECT_TRUE(CRect(5, 5, 25, 20).pointInside(CPoint(x, y))) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_GT(c.context.getStringWidth("MMMM"), c.context.getStringWidth("MM"));
}

TEST(DrawContext, OverAWindowsGraphicsItDrawsInsideBothClipsAndLeavesTheGraphicsAsTheyCame) {
  // A window's paint: its graphics carry a clip of their own (the areas to
  // paint) and, after the views drew, go on to draw what lies above them.
  juce::Image window = solidPicture(40, 30, kPaper);
  juce::Graphics g(window);
  g.reduceClipRegion(juce::Rectangle<int>(0, 0, 20, 30));
  g.setColour(juce::Colour(kInk.red, kInk.green, kInk.blue));
  g.setOpacity(0.5f);
  {
    // The limit (5, 5, 35, 25) meets the graphics' own clip of width 20, leaving columns 5 to 19
    // and rows 5 to 24: 15 x 20 = 300 pixels.
    CDrawContext context(g, CRect(5, 5, 35, 25));
    context.setClipRect(CRect(0, 0, 40, 30));  // grows back to the limit, not beyond
    context.setFillColor(kFill);
    context.fillRect(CRect(0, 0, 40, 30));
  }
  EXPECT_EQ(countOf(window, CRect(0, 0, 40, 30), kPaper), 40 * 30 - 15 * 20);
  // When the context is destroyed at the end of its block, the graphics get back the clip they
  // came with.
  EXPECT_EQ(g.getClipBounds(), juce::Rectangle<int>(0, 0, 20, 30));
  // This fill uses the graphics' own ink at opacity 0.5: red (10 + 250) / 2 = 130, green (20 +
  // 250) / 2 = 135, blue (200 + 250) / 2 = 225.
  g.fillRect(0, 0, 1, 1);
  const CColor half = pixelAt(window, 0, 0);  // ink at half over paper: still the colour and opacity it had
  EXPECT_NEAR(half.red, 130, 2);
  EXPECT_NEAR(half.green, 135, 2);
  EXPECT_NEAR(half.blue, 225, 2);
}

TEST(OffscreenContext, StartsInItsColourAndCopiesItsPixelsToTheDestination) {
  // The offscreen picture is 10 x 8 and starts filled with opaque black.
  COffscreenContext offscreen(nullptr, 10, 8, CColor(0, 0, 0, 255));
  EXPECT_TRUE(areaIs(offscreen.picture(), CRect(0, 0, 10, 8), kBlackCColor));
  offscreen.setFillColor(kFill);
  offscreen.fillRect(CRect(4, 3, 6, 5));
  Canvas c;
  offscreen.copyFrom(&c.context, CRect(20, 20, 26, 25), CPoint(2, 1));
  // Source pixel (4, 3) lands at (20 + 2, 20 + 2).
  EXPECT_TRUE(areaIs(c.picture, CRect(22, 22, 24, 24), kFill));
  // The top-left destination pixel takes source (2, 1), which is still black.
  EXPECT_EQ(pixelAt(c.picture, 20, 20), kBlackCColor);
  // Column 26 is the exclusive right edge of the destination and stays paper.
  EXPECT_EQ(pixelAt(c.picture, 26, 20), kPaper);
  // Only the 6 x 5 destination rectangle changes; everything else stays paper.
  EXPECT_EQ(countOf(c.picture, CRect(0, 0, 40, 30), kPaper), 40 * 30 - 6 * 5);
}

}  // namespace
