// The three ways of drawing a bitmap, pixel by pixel, and where bitmaps of a
// resource number come from.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gui/BitmapResources.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "tests/platform/gui/PixelProbe.h"

using namespace lumo::gui::test;

namespace {

// kDest is the background of every destination and equals no colour of the test picture, so a
// pixel left untouched is told apart from one drawn.
constexpr CColor kRed(200, 10, 10);
constexpr CColor kDest(20, 40, 60);
constexpr CColor kWhite(255, 255, 255);
constexpr CColor kMagenta(255, 0, 255);
constexpr CColor kTeal(0, 128, 128);
constexpr CColor kOlive(128, 128, 0);

// A 4 x 2 picture: row 0 red, magenta, white, teal; row 1 olive, teal, magenta, red.
juce::Image testPicture() {
  // An RGB image has no alpha channel; false leaves it uncleared, which is fine because the loop
  // below sets all eight pixels.
  juce::Image picture(juce::Image::RGB, 4, 2, false);
  const CColor pixels[2][4] = {{kRed, kMagenta, kWhite, kTeal}, {kOlive, kTeal, kMagenta, kRed}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.setPixelAt(x, y, juce::Colour(pixels[y][x].red, pixels[y][x].green, pixels[y][x].blue));
  return picture;
}

// This is the rounded blend the alpha cases are held to. For red 200 over 20 at alpha 128:
// (200*128 + 20*127 + 127) / 255 = 28267 / 255, which truncates to 110.
CColor expected(const CColor& source, const CColor& dest, int alpha) {
  auto mix = [alpha](int s, int d) { return static_cast<std::uint8_t>((s * alpha + d * (255 - alpha) + 127) / 255); };
  return CColor(mix(source.red, dest.red), mix(source.green, dest.green), mix(source.blue, dest.blue));
}

// This compares each channel's absolute difference and ignores alpha.
bool near(const CColor& a, const CColor& b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

// KeyDefault never sets a key, so its case relies on the bitmap's default key, which the checks
// below expect to be white. Alpha255 expects the source unchanged, with no tolerance.
enum class Mode { Opaque, KeyMagenta, KeyDefault, Alpha128, Alpha255, Alpha0 };

struct DrawCase {
  Mode mode;
  const char* name;
};

// gtest finds PrintTo through argument-dependent lookup, so failure messages show the case name
// instead of raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class BitmapDrawModes : public ::testing::TestWithParam<DrawCase> {};

TEST_P(BitmapDrawModes, EveryPixelLandsAsTheModeSays) {
  const Mode mode = GetParam().mode;
  juce::Image dest = solidPicture(8, 6, kDest);
  CDrawContext context(dest);
  auto* bitmap = new CBitmap(testPicture());
  // Only KeyMagenta sets a key; every other mode draws with whatever the bitmap starts with.
  if (mode == Mode::KeyMagenta) bitmap->setTransparentColor(kMagentaCColor);
  // The rectangle is 4 by 2 from (2, 3), the picture's own size, so each source pixel (x, y) lands
  // at (2+x, 3+y) as the loop below checks.
  const CRect where(2, 3, 6, 5);
  switch (mode) {
    case Mode::Opaque: bitmap->draw(&context, where); break;
    case Mode::KeyMagenta:
    case Mode::KeyDefault: bitmap->drawTransparent(&context, where); break;
    case Mode::Alpha128: bitmap->drawAlphaBlend(&context, where, CPoint(), 128); break;
    case Mode::Alpha255: bitmap->drawAlphaBlend(&context, where, CPoint(), 255); break;
    case Mode::Alpha0: bitmap->drawAlphaBlend(&context, where, CPoint(), 0); break;
  }
  const juce::Image source = testPicture();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const CColor s = pixelAt(source, x, y);
      const CColor got = pixelAt(dest, 2 + x, 3 + y);
      CColor want = s;
      int tolerance = 0;
      // Key matching goes by RGB alone, so a keyed pixel leaves kDest showing.
      if (mode == Mode::KeyMagenta && s.sameRgb(kMagenta)) want = kDest;
      if (mode == Mode::KeyDefault && s.sameRgb(kWhite)) want = kDest;
      if (mode == Mode::Alpha128) {
        want = expected(s, kDest, 128);
        tolerance = 2;
      }
      if (mode == Mode::Alpha0) want = kDest;
      EXPECT_TRUE(near(got, want, tolerance)) << "pixel " << x << "," << y << " got " << ::testing::PrintToString(got);
    }
  }
  // Nothing outside the destination rectangle changes.
  EXPECT_EQ(countOf(dest, CRect(0, 0, 8, 6), kDest) - countOf(dest, where, kDest), 8 * 6 - 8);
  // The bitmap is released with forget() rather than delete, in this test and all the others.
  bitmap->forget();
}

// The name generator returns DrawCase::name, so each name must be usable as a gtest test name;
// that is why they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, BitmapDrawModes,
                         ::testing::Values(DrawCase{Mode::Opaque, "opaque"}, DrawCase{Mode::KeyMagenta, "magenta_key"},
                                           DrawCase{Mode::KeyDefault, "default_key_is_white"},
                                           DrawCase{Mode::Alpha128, "alpha_128"}, DrawCase{Mode::Alpha255, "alpha_255"},
                                           DrawCase{Mode::Alpha0, "alpha_0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 4 by 2 destination receives only the part left of the picture from the offset, so all else
// keeps kDest.
TEST(BitmapDraw, TheSourceOffsetPicksThePartAndThePictureEndCutsIt) {
  juce::Image dest = solidPicture(8, 6, kDest);
  CDrawContext context(dest);
  auto* bitmap = new CBitmap(testPicture());
  // From (2, 1) only two pixels remain: magenta and red of row 1.
  bitmap->draw(&context, CRect(0, 0, 4, 2), CPoint(2, 1));
  EXPECT_EQ(pixelAt(dest, 0, 0), kMagenta);
  EXPECT_EQ(pixelAt(dest, 1, 0), kRed);
  EXPECT_TRUE(areaIs(dest, CRect(2, 0, 4, 2), kDest));
  EXPECT_TRUE(areaIs(dest, CRect(0, 1, 4, 2), kDest));
  // An offset past the picture draws nothing.
  bitmap->draw(&context, CRect(4, 4, 8, 6), CPoint(4, 0));
  // An offset x of 4 equals the picture width, so no column remains to draw.
  EXPECT_TRUE(areaIs(dest, CRect(4, 4, 8, 6), kDest));
  bitmap->forget();
}

TEST(BitmapDraw, DrawingStaysInsideTheClip) {
  juce::Image dest = solidPicture(8, 6, kDest);
  CDrawContext context(dest);
  // The clip admits columns 3 and 4 only. Of row 0 (red, magenta, white, teal) drawn from column
  // 2, magenta and white land; the red at 2 and the teal at 5 do not.
  context.setClipRect(CRect(3, 0, 5, 6));
  auto* bitmap = new CBitmap(testPicture());
  bitmap->draw(&context, CRect(2, 0, 6, 2));
  EXPECT_EQ(pixelAt(dest, 2, 0), kDest);
  EXPECT_EQ(pixelAt(dest, 3, 0), kMagenta);
  EXPECT_EQ(pixelAt(dest, 4, 0), kWhite);
  EXPECT_EQ(pixelAt(dest, 5, 0), kDest);
  bitmap->forget();
}

TEST(BitmapDraw, ChangingTheKeyTakesEffectAtTheNextDraw) {
  juce::Image dest = solidPicture(4, 2, kDest);
  CDrawContext context(dest);
  auto* bitmap = new CBitmap(testPicture());
  bitmap->setTransparentColor(kMagentaCColor);
  bitmap->drawTransparent(&context, CRect(0, 0, 4, 2));
  EXPECT_EQ(pixelAt(dest, 1, 0), kDest);
  // The new key is teal with alpha 0; matching by RGB still hides teal at (3,0). The background is
  // restored first so the magenta at (1,0) can only come from this draw.
  bitmap->setTransparentColor(CColor(0, 128, 128, 0));
  dest.clear(dest.getBounds(), juce::Colour(kDest.red, kDest.green, kDest.blue));
  bitmap->drawTransparent(&context, CRect(0, 0, 4, 2));
  EXPECT_EQ(pixelAt(dest, 1, 0), kMagenta);
  EXPECT_EQ(pixelAt(dest, 3, 0), kDest);
  bitmap->forget();
}

// 99000 keeps its low sixteen bits: 99000 - 65536 = 33464. The provider is asked once per bitmap,
// in construction order.
TEST(BitmapResources, ANumberKeepsItsLowSixteenBitsAndAnUnknownOneIsEmpty) {
  std::vector<int> asked;
  lumo::gui::setBitmapProvider({[&asked](int id) {
    asked.push_back(id);
    return id == 33464 ? solidPicture(16, 8, kTeal) : juce::Image();
  }});
  auto* fromHighId = new CBitmap(99000);
  auto* missing = new CBitmap(4500);
  EXPECT_EQ(fromHighId->getResourceId(), 33464);
  EXPECT_EQ(fromHighId->getWidth(), 16);
  EXPECT_EQ(fromHighId->getHeight(), 8);
  // An id the provider returns an empty image for gives a bitmap with no size, and all three ways
  // of drawing it leave the destination unchanged.
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(missing->getWidth(), 0);
  EXPECT_EQ(asked, (std::vector<int>{33464, 4500}));

  juce::Image dest = solidPicture(4, 4, kDest);
  CDrawContext context(dest);
  missing->draw(&context, CRect(0, 0, 4, 4));
  missing->drawTransparent(&context, CRect(0, 0, 4, 4));
  missing->drawAlphaBlend(&context, CRect(0, 0, 4, 4));
  EXPECT_TRUE(areaIs(dest, CRect(0, 0, 4, 4), kDest));
  fromHighId->forget();
  missing->forget();
  // An empty provider is set back so later tests do not call this lambda, which refers to the
  // local asked.
  lumo::gui::setBitmapProvider({});
}

// A strip of 5 frames of 6 x 4 whose pixels all differ (magenta in a few,
// for the colour key), given frame by frame; the same strip as one picture.
constexpr int kStripWidth = 6, kFrameHeight = 4, kFrames = 5, kStripId = 3001;

// Magenta appears where (x + 2y) % 7 == 3, e.g. (3,0) and (1,1). Every other pixel is (40x, 12y,
// 99), unique per position and never magenta. Over x < 6 and y < 20 the channels stay at or below
// 200 and 228.
juce::Colour stripPixel(int x, int y) {
  if ((x + 2 * y) % 7 == 3) return juce::Colour(255, 0, 255);
  return juce::Colour(static_cast<juce::uint8>(40 * x), static_cast<juce::uint8>(12 * y), 99);
}

// Rows come from stripPixel at top + y, so a frame read alone matches the same rows of the whole
// strip.
juce::Image stripPart(int top, int height) {
  juce::Image picture(juce::Image::RGB, kStripWidth, height, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kStripWidth; ++x) picture.setPixelAt(x, y, stripPixel(x, top + y));
  return picture;
}

// The provider's whole-picture reader returns the full strip and its second member is left empty.
// The layout is given only for kStripId, and the frame reader records each index asked.
struct StripByFrames : ::testing::Test {
  std::vector<int> framesAsked;
  StripByFrames() {
    lumo::gui::setBitmapProvider({[](int) { return stripPart(0, kFrameHeight * kFrames); }, {},
                                  [](int id) {
                                    return id == kStripId ? std::optional<lumo::gui::PictureLayout>(
                                                                {kStripWidth, kFrameHeight, kFrames})
                                                          : std::nullopt;
                                  },
                                  [this](int, int index) {
                                    framesAsked.push_back(index);
                                    return stripPart(index * kFrameHeight, kFrameHeight);
                                  }});
  }
  // The destructor restores an empty provider so the frame reader, which refers to this fixture,
  // is not called after it is gone.
  ~StripByFrames() override { lumo::gui::setBitmapProvider({}); }
};

TEST_F(StripByFrames, FramesAreReadWhenADrawFirstTouchesThemAndDrawAsTheWholePictureDoes) {
  auto* strip = new CBitmap(kStripId);
  auto* whole = new CBitmap(stripPart(0, kFrameHeight * kFrames));
  EXPECT_EQ(strip->getWidth(), kStripWidth);
  EXPECT_EQ(strip->getHeight(), kFrameHeight * kFrames);
  // Constructing the strip and asking its size must not call the frame reader.
  EXPECT_TRUE(framesAsked.empty()) << "its size reads no frame";
  for (CBitmap* b : {strip, whole}) b->setTransparentColor(kMagentaCColor);

  // Parts across frame borders, in each way of drawing: the same pixels.
  struct Part {
    CRect dest;
    CPoint offset;
  };
  const Part parts[] = {{CRect(1, 1, 6, 8), CPoint(1, 3)},    // frames 0 to 2
                        {CRect(0, 0, 6, 4), CPoint(0, 8)},    // frame 2 exactly
                        {CRect(2, 3, 9, 12), CPoint(0, 15)},  // frame 3 to beyond the strip's end
                        {CRect(0, 0, 3, 3), CPoint(4, 1)}};   // frame 0, cut at the strip's right side
  for (const Part& part : parts) {
    for (int way = 0; way < 3; ++way) {
      juce::Image fromStrip = solidPicture(10, 12, kDest), fromWhole = solidPicture(10, 12, kDest);
      CDrawContext a(fromStrip), b(fromWhole);
      if (way == 0) {
        strip->draw(&a, part.dest, part.offset);
        whole->draw(&b, part.dest, part.offset);
      } else if (way == 1) {
        strip->drawTransparent(&a, part.dest, part.offset);
        whole->drawTransparent(&b, part.dest, part.offset);
      } else {
        strip->drawAlphaBlend(&a, part.dest, part.offset, 100);
        whole->drawAlphaBlend(&b, part.dest, part.offset, 100);
      }
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x)
          ASSERT_EQ(pixelAt(fromStrip, x, y), pixelAt(fromWhole, x, y))
              << "part at offset " << part.offset.h << "," << part.offset.v << ", way " << way << ", pixel " << x
              << "," << y;
    }
  }
  // The parts touch frames 0 to 2, then 2, then 3 and 4, then 0 again, so first touches come in
  // order 0 to 4. No frame is asked twice across all twelve draws.
  EXPECT_EQ(framesAsked, (std::vector<int>{0, 1, 2, 3, 4})) << "each frame read once, when first drawn";
  // All five frames of four rows are held after the loop: 20 rows.
  EXPECT_EQ(strip->rowsHeld(), kFrames * kFrameHeight);

  strip->releasePicture();
  EXPECT_FALSE(strip->holdsPicture());
  juce::Image dest = solidPicture(6, 4, kDest);
  CDrawContext context(dest);
  // Offset row 12 is the start of frame 3 (12 / 4), so only that frame's four rows are read again.
  strip->draw(&context, CRect(0, 0, 6, 4), CPoint(0, 12));
  EXPECT_EQ(strip->rowsHeld(), kFrameHeight) << "after giving the picture back, only the frame drawn is read again";
  EXPECT_EQ(framesAsked.back(), 3);
  strip->forget();
  whole->forget();
}

TEST_F(StripByFrames, TheWholePictureOfAStripIsItsFramesOneUnderTheOther) {
  auto* strip = new CBitmap(kStripId);
  // getPicture returns the whole strip with its frames stacked, and the loop checks it pixel by
  // pixel against stripPixel.
  const juce::Image& picture = strip->getPicture();
  ASSERT_EQ(picture.getBounds(), juce::Rectangle<int>(kStripWidth, kFrameHeight * kFrames));
  for (int y = 0; y < picture.getHeight(); ++y)
    for (int x = 0; x < kStripWidth; ++x) ASSERT_EQ(picture.getPixelAt(x, y), stripPixel(x, y)) << x << "," << y;
  strip->forget();
}

}  // namespace
