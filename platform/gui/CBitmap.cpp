/*
 * Holds a picture as horizontal bands that are loaded lazily. layout() decides at first use
 * whether the provider gives frames (one empty band per frame) or a whole picture (one band).
 * band() fills a band when it is first touched, and drawPart draws only the bands its source
 * rectangle crosses. The colour-keyed copies and the joined whole picture are built from the bands
 * on demand. releasePicture drops all of them, and layout() reads again at the next use.
 */
#include "platform/gui/CBitmap.h"

#include "platform/gui/BitmapResources.h"
#include "platform/gui/CDrawContext.h"

// Masking keeps the id in 0..65535: 65536 becomes 0, and -1 becomes 65535. A bitmap made this way
// therefore never keeps the -1 that releasePicture skips.
CBitmap::CBitmap(long resourceId) : resourceId_(resourceId & 0xFFFF) {}

// layoutRead_ starts true, so layout() never asks the provider. resourceId_ stays -1, so
// releasePicture keeps this picture.
CBitmap::CBitmap(const juce::Image& picture) : layoutRead_(true) {
  if (picture.isValid()) {
    layout_ = Layout{picture.getWidth(), picture.getHeight(), picture.getHeight()};
    bands_.push_back(picture);
  }
}

const CBitmap::Layout& CBitmap::layout() const {
  if (!layoutRead_) {
    layoutRead_ = true;
    // The layout is reset first, so a layout or picture the provider cannot give leaves a 0 x 0
    // bitmap.
    layout_ = Layout{};
    bands_.clear();
    const int id = static_cast<int>(resourceId_);
    if (const auto given = lumo::gui::bitmapResourceLayout(id)) {
      // A layout with any field zero or negative gives no picture, and the whole picture is not
      // tried in its place.
      if (given->width > 0 && given->frameHeight > 0 && given->frames > 0) {
        // The height is the stacked frames: width 40, frameHeight 30 and 4 frames give 40 x 120 in
        // bands of 30 rows.
        layout_ = Layout{given->width, given->frameHeight * given->frames, given->frameHeight};
        // The bands start as null images; band() fills each one when a draw first touches it.
        bands_.resize(static_cast<std::size_t>(given->frames));
      }
    } else {
      juce::Image picture = lumo::gui::loadBitmapResource(id);
      if (picture.isValid()) {
        layout_ = Layout{picture.getWidth(), picture.getHeight(), picture.getHeight()};
        bands_.push_back(std::move(picture));
      }
    }
  }
  return layout_;
}

const juce::Image& CBitmap::band(int index) const {
  // The caller keeps index below bands_.size(); the index is used as given.
  juce::Image& b = bands_[static_cast<std::size_t>(index)];
  // A frame the provider fails to give stays null and is asked for again at the next touch.
  if (b.isNull()) b = lumo::gui::loadBitmapResourceFrame(static_cast<int>(resourceId_), index);
  return b;
}

int CBitmap::rowsHeld() const {
  int rows = 0;
  for (const juce::Image& b : bands_) rows += b.isValid() ? b.getHeight() : 0;
  return rows;
}

const juce::Image& CBitmap::getPicture() const {
  const Layout& l = layout();
  // A single band is already the whole picture, so nothing is joined.
  if (bands_.size() == 1) return band(0);
  if (whole_.isNull() && l.height > 0) {
    // Each band is drawn at i x bandHeight. The format follows the first band, or ARGB when that
    // band is missing. The result is cached in whole_ until releasePicture.
    juce::Image whole(band(0).isValid() ? band(0).getFormat() : juce::Image::ARGB, l.width, l.height, true);
    juce::Graphics g(whole);
    for (int i = 0; i < static_cast<int>(bands_.size()); ++i) g.drawImageAt(band(i), 0, i * l.bandHeight);
    whole_ = whole;
  }
  return whole_;
}

void CBitmap::releasePicture() {
  // Only a bitmap over a picture made elsewhere keeps -1; its picture cannot be read again, so it
  // is kept.
  if (resourceId_ < 0) return;
  bands_.clear();
  keyedBands_.clear();
  whole_ = juce::Image();
  layoutRead_ = false;
}

void CBitmap::setTransparentColor(const CColor& color) {
  // Only a change of red, green or blue drops the keyed copies. The key ignores alpha, so an
  // alpha-only change keeps them.
  if (!color.sameRgb(transparentColor_)) keyedBands_.clear();
  transparentColor_ = color;
}

const juce::Image& CBitmap::keyedBand(int index) {
  // Keeps one keyed slot per band, including after releasePicture has emptied both lists.
  keyedBands_.resize(bands_.size());
  juce::Image& keyed = keyedBands_[static_cast<std::size_t>(index)];
  const juce::Image& from = band(index);
  if (keyed.isNull() && from.isValid()) {
    juce::Image cleared(juce::Image::ARGB, from.getWidth(), from.getHeight(), true);
    const juce::Image::BitmapData source(from, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(cleared, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < from.getHeight(); ++y) {
      for (int x = 0; x < from.getWidth(); ++x) {
        const juce::Colour c = source.getPixelColour(x, y);
        // Alpha plays no part in the match. Matching pixels become transparent black; every other
        // pixel is copied with its own alpha.
        const bool key = c.getRed() == transparentColor_.red && c.getGreen() == transparentColor_.green &&
                         c.getBlue() == transparentColor_.blue;
        to.setPixelColour(x, y, key ? juce::Colours::transparentBlack : c);
      }
    }
    keyed = cleared;
  }
  return keyed;
}

void CBitmap::drawPart(CDrawContext* context, const CRect& dest, const CPoint& offset, float opacity, bool keyed) {
  const Layout& l = layout();
  // layout() runs first, so a draw is what loads the picture. Nothing is drawn without a context,
  // without a picture, or at opacity 0.
  if (context == nullptr || l.height <= 0 || opacity <= 0.0f) return;
  CRect r = dest;
  r.normalize();
  const auto target = context->toDevice(r);
  // The source is a dest-sized rectangle at offset, in picture coordinates, clipped to the
  // picture.
  const auto source = juce::Rectangle<int>(offset.h, offset.v, target.getWidth(), target.getHeight())
                          .getIntersection(juce::Rectangle<int>(l.width, l.height));
  if (source.isEmpty()) return;
  auto& g = context->graphics();
  g.setOpacity(opacity);
  // Band by band: the part of the source each band holds, at its place.
  for (int i = source.getY() / l.bandHeight; i * l.bandHeight < source.getBottom(); ++i) {
    const int top = i * l.bandHeight;
    const auto part = source.getIntersection(juce::Rectangle<int>(0, top, l.width, l.bandHeight));
    const juce::Image& picture = keyed ? keyedBand(i) : band(i);
    if (part.isEmpty() || !picture.isValid()) continue;
    // The destination is shifted by however far clipping moved the part from offset, and the
    // source y is made band-relative by subtracting top.
    g.drawImage(picture, target.getX() + (part.getX() - offset.h), target.getY() + (part.getY() - offset.v),
                part.getWidth(), part.getHeight(), part.getX(), part.getY() - top, part.getWidth(), part.getHeight());
  }
  // Opacity is put back, so later drawing on the same graphics is not faded.
  g.setOpacity(1.0f);
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) {
  drawPart(context, dest, offset, 1.0f, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset) {
  drawPart(context, dest, offset, 1.0f, true);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset, unsigned char alpha) {
  // Maps 0..255 to 0..1: the default 128 draws at about 0.5.
  drawPart(context, dest, offset, static_cast<float>(alpha) / 255.0f, false);
}
