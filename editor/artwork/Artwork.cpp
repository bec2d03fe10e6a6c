#include "editor/artwork/Artwork.h"

#include <cstring>
#include <mutex>

#include "editor/artwork/ArtPainting.h"
#include "editor/artwork/ArtPalette.h"
#include "editor/artwork/FrameCode.h"
#include "platform/gui/BitmapResources.h"

namespace lumo::artwork {

namespace {

// The page backgrounds of the skin drawn last, each painted at its first
// request: a background's bitmap shares these pixels, and the page-flip
// frames of a skin are blended from them, ten in a row. Kept until the
// bitmaps give their pictures back (forgetBackgrounds).
struct Backgrounds {
  int skin = -1;
  juce::Image page[2];  // closed, open
};

Backgrounds& backgrounds() {
  static Backgrounds memo;
  return memo;
}

std::mutex& drawing() {
  static std::mutex lock;
  return lock;
}

const juce::Image& background(int skin, bool open) {
  Backgrounds& memo = backgrounds();
  if (memo.skin != skin) memo = Backgrounds{skin, {}};
  juce::Image& page = memo.page[open ? 1 : 0];
  if (page.isNull()) page = paintPanelBackground(skin, open);
  return page;
}

void forgetBackgrounds() {
  const std::lock_guard<std::mutex> lock(drawing());
  backgrounds() = Backgrounds{};
}

bool isToolBarArt(ArtKind kind) {
  switch (kind) {
    case ArtKind::ToolBarBackground:
    case ArtKind::ToolButton:
    case ArtKind::MenuFace:
    case ArtKind::MenuArrow:
    case ArtKind::NameField:
    case ArtKind::ToolBarLabel:
    case ArtKind::Separator:
      return true;
    default:
      return false;
  }
}

bool isWindowArt(ArtKind kind) {
  return kind == ArtKind::LearnWindow || kind == ArtKind::CurveWindow || kind == ArtKind::Shade;
}

// Keyed pictures are painted onto transparency; here every pixel becomes
// either opaque colour or the key, with no soft edge that would show the
// key's tint around a control.
juce::Image flatten(const juce::Image& painted, juce::Colour key) {
  juce::Image flat(juce::Image::RGB, painted.getWidth(), painted.getHeight(), false);
  const juce::Image::BitmapData from(painted, juce::Image::BitmapData::readOnly);
  juce::Image::BitmapData to(flat, juce::Image::BitmapData::writeOnly);
  for (int y = 0; y < painted.getHeight(); ++y) {
    for (int x = 0; x < painted.getWidth(); ++x) {
      const juce::Colour c = from.getPixelColour(x, y);
      juce::Colour out = c.getAlpha() >= 128 ? c.withAlpha(static_cast<juce::uint8>(255)) : key;
      if (c.getAlpha() >= 128 && out.getRed() == key.getRed() && out.getGreen() == key.getGreen() &&
          out.getBlue() == key.getBlue())
        out = juce::Colour(static_cast<juce::uint8>(key.getRed() ^ 1), key.getGreen(), key.getBlue());
      to.setPixelColour(x, y, out);
    }
  }
  return flat;
}

// The learn and curve windows and their shade: one picture, one frame.
juce::Image paintWindow(const ArtSpec& spec) {
  const auto key = keyOf(spec);
  juce::Image canvas(key ? juce::Image::ARGB : juce::Image::RGB, spec.width, spec.frameHeight * spec.frames, true);
  {
    juce::Graphics g(canvas);
    paintWindowPicture(g, spec);
  }
  return key ? flatten(canvas, *key) : canvas;
}

// One frame of a control or tool-bar picture, in a picture of its own. It
// is painted where it lies in its strip (the rows above it stay blank and
// go), so that it comes out as it does in the whole strip to the last bit:
// the drawing's rounding depends on where it lies.
juce::Image paintFrame(const ArtSpec& spec, int frame) {
  const auto key = keyOf(spec);
  const auto format = key ? juce::Image::ARGB : juce::Image::RGB;
  const int top = frame * spec.frameHeight;
  juce::Image canvas(format, spec.width, top + spec.frameHeight, true);
  {
    juce::Graphics g(canvas);
    g.reduceClipRegion(0, top, spec.width, spec.frameHeight);
    g.setOrigin(0, top);
    if (isToolBarArt(spec.kind)) paintToolBarFrame(g, spec, frame);
    else paintControlFrame(g, spec, frame);
  }
  juce::Image own(format, spec.width, spec.frameHeight, false);
  {
    const juce::Image::BitmapData from(canvas, 0, top, spec.width, spec.frameHeight,
                                       juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(own, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < spec.frameHeight; ++y)
      std::memcpy(to.getLinePointer(y), from.getLinePointer(y), static_cast<std::size_t>(spec.width * from.pixelStride));
  }
  canvas = juce::Image();
  juce::Image picture = key ? flatten(own, *key) : own;
  stampFrameCode(picture, picture.getBounds(), spec.id, frame, key);
  return picture;
}

bool isWholePicture(ArtKind kind) {
  return isWindowArt(kind) || kind == ArtKind::PanelBackground || kind == ArtKind::PageFlipFrame;
}

}  // namespace

std::optional<juce::Colour> keyOf(const ArtSpec& spec) {
  if (spec.kind == ArtKind::LearnWindow) return juce::Colours::white;
  if (spec.keyed) return kKey;
  return std::nullopt;
}

namespace {

juce::Image render(const ArtSpec& spec) {
  if (!isWholePicture(spec.kind)) {
    if (spec.frames == 1) return paintFrame(spec, 0);
    // The frames one under the other, each painted as on its own.
    juce::Image strip(juce::Image::RGB, spec.width, spec.frameHeight * spec.frames, false);
    juce::Graphics g(strip);
    for (int frame = 0; frame < spec.frames; ++frame) g.drawImageAt(paintFrame(spec, frame), 0, frame * spec.frameHeight);
    return strip;
  }
  juce::Image picture;
  if (spec.kind == ArtKind::PanelBackground) {
    // The kept background itself: its frame code lies below the rows a
    // page-flip frame is blended from.
    picture = background(spec.variant, spec.label == "open");
  } else if (spec.kind == ArtKind::PageFlipFrame) {
    picture = paintPageFlipFrame(background(spec.variant, false), background(spec.variant, true), spec.step);
  } else {
    picture = paintWindow(spec);
  }
  for (int frame = 0; frame < spec.frames; ++frame)
    stampFrameCode(picture, juce::Rectangle<int>(0, frame * spec.frameHeight, spec.width, spec.frameHeight), spec.id,
                   frame, keyOf(spec));
  return picture;
}

}  // namespace

juce::Image renderArtwork(int resourceId) {
  const std::lock_guard<std::mutex> lock(drawing());
  const ArtSpec* spec = findArt(resourceId);
  return spec != nullptr ? render(*spec) : juce::Image();
}

std::optional<lumo::gui::PictureLayout> artworkLayout(int resourceId) {
  const ArtSpec* spec = findArt(resourceId);
  if (spec == nullptr) return std::nullopt;
  if (isWholePicture(spec->kind)) return lumo::gui::PictureLayout{spec->width, spec->frameHeight * spec->frames, 1};
  return lumo::gui::PictureLayout{spec->width, spec->frameHeight, spec->frames};
}

juce::Image renderArtworkFrame(int resourceId, int index) {
  const std::lock_guard<std::mutex> lock(drawing());
  const ArtSpec* spec = findArt(resourceId);
  if (spec == nullptr || index < 0) return {};
  if (isWholePicture(spec->kind)) return index == 0 ? render(*spec) : juce::Image();
  return index < spec->frames ? paintFrame(*spec, index) : juce::Image();
}

void installArtwork() {
  lumo::gui::setBitmapProvider({renderArtwork, forgetBackgrounds, artworkLayout, renderArtworkFrame});
}

}  // namespace lumo::artwork
