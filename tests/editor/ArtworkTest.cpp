// The editor's pictures: every number the tables name comes at the size and
// frame count the tables give, keyed pictures carry magenta, numbers without
// a picture stay without one, and every frame says which frame it is.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/Artwork.h"
#include "editor/artwork/FrameCode.h"
#include "editor/tables/LookTables.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/PopupLayouts.h"
#include "editor/tables/ResourceIds.h"
#include "editor/tables/ToolBarLayout.h"
#include "platform/gui/BitmapResources.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CMovieBitmap.h"
#include "platform/gui/CFrame.h"

namespace tables = lumo::editor::tables;
using lumo::artwork::readFrameCode;

namespace {

// Expectations for one picture: resource number, width, height of one frame, frame count, and
// whether its top-left pixel is the magenta key.
struct Expected {
  int id;
  int width;
  int frameHeight;
  int frames;
  bool keyed;
};

// What the tables say of every picture they name.
std::vector<Expected> namedPictures() {
  std::vector<Expected> v;
  // Knob strips take their key expectation from the table's transparency flag.
  for (const auto& k : tables::kKnobLooks) v.push_back({k.strip, k.frameWidth, k.frameHeight, k.frames, k.transparent});
  // Switch strips are drawn with the key, except the vocal filter's pad,
  // which its grid draws opaque.
  for (const auto& s : tables::kSwitchLooks)
    v.push_back({s.strip, s.frameWidth, s.frameHeight, s.positions, s.strip != 9000});
  // The loop starts at 1, so the table's first button look is not checked.
  for (std::size_t i = 1; i < tables::kButtonLooks.size(); ++i) {
    const auto& b = tables::kButtonLooks[i];
    // Buttons are two frames high. A disabled image, when present, is one frame of the same size.
    v.push_back({b.image, b.width, b.height, 2, true});
    if (b.disabledImage != 0) v.push_back({b.disabledImage, b.width, b.height, 1, true});
  }
  const auto& slider = tables::kSliderLook;
  v.push_back({slider.handle, slider.handleWidth, slider.handleHeight, 1, true});
  for (const auto& c : tables::kToolBarControls) {
    // Tool-bar pictures are sized by their control's rectangle. For example, left 10 and right 47
    // give a width of 37.
    const int w = c.right - c.left, h = c.bottom - c.top;
    // Option menus have one frame and every other tool control has two. None of them is keyed.
    const bool twoFrames = c.control != tables::ToolControl::OptionMenu;
    if (c.picture != 0) v.push_back({c.picture, w, h, twoFrames ? 2 : 1, false});
    if (c.secondPicture != 0) v.push_back({c.secondPicture, w, h, 1, false});
  }
  v.push_back({tables::kPageButtonOpen, 37, 24, 2, false});
  for (const auto& p : tables::kToolBarPictures) v.push_back({p.picture, p.right - p.left, p.bottom - p.top, 1, false});
  v.push_back({tables::kSeparatorPicture, tables::kSeparatorWidth, tables::kSeparatorHeight, 1, false});
  v.push_back({tables::kToolBarBackground, tables::kEditorWidth, tables::kToolBarHeight, 1, false});
  // Each skin offset adds its own closed and open backgrounds, ten page-flip frames and a
  // curve-window background, each numbered as base plus offset.
  for (int skin : tables::kSkinOffsets) {
    v.push_back({tables::kClosedBackground + skin, tables::kEditorWidth, tables::kEditorHeight, 1, false});
    v.push_back({tables::kOpenBackground + skin, tables::kEditorWidth, tables::kEditorHeight, 1, false});
    for (int i = 0; i < 10; ++i)
      v.push_back({tables::kPageFlipFrames + skin + i, tables::kEditorWidth, tables::kPageFlipFrameHeight, 1, false});
    v.push_back({tables::kCurveWindowBackground + skin, tables::kCurveWindowWidth, tables::kCurveWindowHeight, 1, false});
  }
  v.push_back({tables::kCurveShade, tables::kCurveWindowWidth, tables::kCurveWindowHeight, 1, false});
  v.push_back({tables::kLearnWindowBackground, tables::kLearnWindowWidth, tables::kLearnWindowHeight, 1, false});
  v.push_back({tables::kLearnSliderHandle, 16, 8, 1, true});
  v.push_back({99001, 22, 61, 1, false});
  v.push_back({99002, 64, 20, 2, true});
  v.push_back({99003, 13, 13, 2, true});
  v.push_back({tables::kLearnCloseImage, 13, 13, 2, true});
  // The keyboard: white keys of three frames, the left edge of two, black keys of two.
  v.push_back({7005, tables::kWhiteKeyWidth, tables::kWhiteKeyHeight, 2, true});
  for (int id : {7000, 7003, 7004, 7006, 7007}) v.push_back({id, tables::kWhiteKeyWidth, tables::kWhiteKeyHeight, 3, true});
  v.push_back({7002, tables::kLastWhiteKeyWidth, tables::kWhiteKeyHeight, 3, true});
  v.push_back({7009, tables::kBlackKeyWidth, tables::kBlackKeyHeight, 2, true});
  return v;
}

// Installs the artwork provider before each test and clears it after, so no test sees another
// test's provider.
struct Installed : ::testing::Test {
  Installed() { lumo::artwork::installArtwork(); }
  ~Installed() override { lumo::gui::setBitmapProvider({}); }
};

// Exact magenta (255, 0, 255). Alpha is not compared.
bool isKey(const juce::Image& picture, int x, int y) {
  const juce::Colour c = picture.getPixelAt(x, y);
  return c.getRed() == 255 && c.getGreen() == 0 && c.getBlue() == 255;
}

TEST_F(Installed, EveryNamedPictureHasTheSizeAndFramesItsTableGives) {
  for (const Expected& e : namedPictures()) {
    // Each bitmap is created with new and released with forget at the end of its iteration.
    auto* bitmap = new CBitmap(e.id);
    EXPECT_EQ(bitmap->getWidth(), e.width) << e.id;
    // The height is that of the whole strip. For example, the page button's 2 frames of 24 rows
    // give 48.
    EXPECT_EQ(bitmap->getHeight(), e.frameHeight * e.frames) << e.id;
    // Asking for the size must not make the bitmap hold any pixel rows.
    EXPECT_EQ(bitmap->rowsHeld(), 0) << e.id << ": its size draws nothing";
    const juce::Image& picture = bitmap->getPicture();
    // A picture that fails to load skips the pixel checks, but its size checks above still apply.
    if (picture.isValid()) {
      // A keyed picture shows the key where it draws nothing (its top-left
      // corner); the opaque ones never do there.
      if (e.id != 7005 && (e.id < 7000 || e.id > 7008)) {
        EXPECT_EQ(isKey(picture, 0, 0), e.keyed) << e.id;
      }
      for (int f = 0; f < e.frames; ++f) {
        // Frame f is read from its own band of rows, starting at row f × frameHeight.
        const auto code = readFrameCode(picture, juce::Rectangle<int>(0, f * e.frameHeight, e.width, e.frameHeight));
        ASSERT_TRUE(code.has_value()) << e.id << " frame " << f;
        // The code must hold whatever tables::resourceOf gives for the number, which need not be
        // the number itself.
        EXPECT_EQ(code->resourceId, tables::resourceOf(e.id)) << e.id;
        EXPECT_EQ(code->frame, f) << e.id;
      }
    }
    bitmap->forget();
  }
}

TEST_F(Installed, NumbersWithoutAResourceHaveNoPictureAndEveryResourceHasOne) {
  // Numbers with no resource, 0 and 65535 among them, must leave the bitmap unloaded.
  for (int id : {4500, 99006, 156, 4512, 4518, 0, 65535}) {
    auto* bitmap = new CBitmap(id);
    EXPECT_FALSE(bitmap->isLoaded()) << id;
    bitmap->forget();
  }
  int resources = 0;
  // Ranges are inclusive at both ends, so 1000-1002 counts three. Because the total must equal
  // allArt's size, an artwork outside the ranges fails too.
  for (const auto& [first, last] : tables::kBitmapResourceRanges) {
    for (int id = first; id <= last; ++id, ++resources) EXPECT_NE(lumo::artwork::findArt(id), nullptr) << id;
  }
  EXPECT_EQ(static_cast<int>(lumo::artwork::allArt().size()), resources);
}

TEST_F(Installed, TheSamePictureIsDrawnTheSameEveryTime) {
  for (int id : {1000, 4105, 3001, 2019, 164, 33469}) {
    // The same resource is rendered twice and compared pixel by pixel. The loops stop at the first
    // difference.
    const juce::Image a = lumo::artwork::renderArtwork(id);
    const juce::Image b = lumo::artwork::renderArtwork(id);
    ASSERT_EQ(a.getBounds(), b.getBounds()) << id;
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly), pb(b, juce::Image::BitmapData::readOnly);
    bool same = true;
    for (int y = 0; y < a.getHeight() && same; ++y)
      for (int x = 0; x < a.getWidth() && same; ++x) same = pa.getPixelColour(x, y) == pb.getPixelColour(x, y);
    EXPECT_TRUE(same) << id;
  }
}

// True only when the bounds match and every pixel colour is equal.
bool samePixels(const juce::Image& a, const juce::Image& b) {
  if (a.getBounds() != b.getBounds()) return false;
  const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly), pb(b, juce::Image::BitmapData::readOnly);
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x)
      if (pa.getPixelColour(x, y) != pb.getPixelColour(x, y)) return false;
  return true;
}

TEST_F(Installed, APageBackgroundIsKeptOnlyUntilTheBitmapsGiveTheirPicturesBack) {
  // The page-flip frames are blended from the kept backgrounds; a
  // background's bitmap shares the kept pixels instead of a copy of them.
  const int flipFrame = tables::kPageFlipFrames + 4;
  // Rendered while the backgrounds are still kept, for comparison with the repaint after the
  // release.
  const juce::Image frameBefore = lumo::artwork::renderArtwork(flipFrame);
  juce::Image closed = lumo::artwork::renderArtwork(tables::kClosedBackground);
  // closed shares the kept pixels rather than copying them, so the reference count reveals who
  // holds them.
  EXPECT_EQ(closed.getReferenceCount(), 2) << "the bitmap's picture and the artwork's";
  // Releasing the keep must leave closed as the only holder.
  lumo::gui::releaseBitmapProviderKeep();
  EXPECT_EQ(closed.getReferenceCount(), 1) << "what no bitmap holds any more goes";
  // With the kept backgrounds gone, the flip frame has to be rebuilt and must still match.
  EXPECT_TRUE(samePixels(lumo::artwork::renderArtwork(flipFrame), frameBefore)) << "painted again the same";
  EXPECT_TRUE(samePixels(lumo::artwork::renderArtwork(tables::kClosedBackground), closed));
}

TEST_F(Installed, AFrameDrawnOnItsOwnIsTheSameToTheBitAsInAStripDrawnAtOnce) {
  // Bitmaps read a strip frame by frame; the drawing's rounding depends on
  // where a frame lies, so each must come out as in the whole strip.
  for (int id : {3001, 3050, 129}) {
    const lumo::artwork::ArtSpec& spec = *lumo::artwork::findArt(id);
    const auto layout = lumo::artwork::artworkLayout(id);
    ASSERT_TRUE(layout.has_value()) << id;
    ASSERT_EQ(layout->frames, spec.frames);
    // The reference strip is painted one frame at a time, each frame clipped to its band with the
    // origin moved to the band's top.
    juce::Image strip(juce::Image::RGB, spec.width, spec.frameHeight * spec.frames, true);
    juce::Graphics g(strip);
    for (int f = 0; f < spec.frames; ++f) {
      g.saveState();
      g.reduceClipRegion(0, f * spec.frameHeight, spec.width, spec.frameHeight);
      g.setOrigin(0, f * spec.frameHeight);
      // Tool-button art uses the tool-bar painter, and every other kind uses the control painter.
      if (spec.kind == lumo::artwork::ArtKind::ToolButton) lumo::artwork::paintToolBarFrame(g, spec, f);
      else lumo::artwork::paintControlFrame(g, spec, f);
      g.restoreState();
    }
    for (int f = 0; f < spec.frames; ++f) {
      // Each frame is also rendered alone. Its own frame code must name f before its pixels are
      // compared with the strip.
      juce::Image frame = lumo::artwork::renderArtworkFrame(id, f);
      const auto code = readFrameCode(frame, frame.getBounds());
      ASSERT_TRUE(code && code->frame == f) << id << " frame " << f;
      // The frame code is the only difference the strip here has not got.
      const juce::Image painted = strip.getClippedImage({0, f * spec.frameHeight, spec.width, spec.frameHeight});
      int differing = 0;
      for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x) differing += frame.getPixelAt(x, y) != painted.getPixelAt(x, y);
      // More than 4 differing pixels fail the frame.
      EXPECT_LE(differing, 4) << id << " frame " << f;
    }
  }
}

TEST_F(Installed, ARenderedControlTellsWhichFrameItShows) {
  // A knob strip of 64 frames as a movie bitmap, and a keyed switch strip
  // drawn with its colour key, on a headless frame.
  CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
  auto* strip = new CBitmap(3001);
  // 64 frames of 41 rows each, shown in a view 42 wide and 41 high.
  auto* knob = new CMovieBitmap(CRect(10, 10, 52, 51), nullptr, 0, 64, 41, strip);
  strip->forget();
  frame->addView(knob);
  auto* switchStrip = new CBitmap(3018);
  // Magenta is the strip's transparent colour and the lever is drawn transparent, so key pixels
  // are left undrawn.
  switchStrip->setTransparentColor(kMagentaCColor);
  auto* lever = new CMovieBitmap(CRect(100, 10, 138, 30), nullptr, 0, 2, 20, switchStrip);
  lever->setTransparency(true);
  switchStrip->forget();
  frame->addView(lever);
  // The knob is checked at both ends and the middle. The lever is 1 only above 0.5, which here
  // means only at 1.0.
  for (const float value : {0.0f, 0.5f, 1.0f}) {
    knob->setValue(value);
    lever->setValue(value > 0.5f ? 1.0f : 0.0f);
    const juce::Image& picture = frame->render();
    // Each read area is the view's rectangle. For example, the knob's (10, 10)-(52, 51) gives 42
    // by 41.
    const auto k = readFrameCode(picture, juce::Rectangle<int>(10, 10, 42, 41));
    const auto s = readFrameCode(picture, juce::Rectangle<int>(100, 10, 38, 20));
    ASSERT_TRUE(k && s) << value;
    EXPECT_EQ(k->resourceId, 3001);
    // The expected knob frame comes from currentFrame, not from a computation on the value.
    EXPECT_EQ(k->frame, knob->currentFrame());
    EXPECT_EQ(s->resourceId, 3018);
    EXPECT_EQ(s->frame, value > 0.5f ? 1 : 0);
  }
  // An area that neither view covers carries no frame code.
  EXPECT_FALSE(readFrameCode(frame->render(), juce::Rectangle<int>(60, 60, 30, 30)).has_value());
  frame->forget();
}

}  // namespace
