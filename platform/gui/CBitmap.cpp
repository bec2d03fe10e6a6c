#include "platform/gui/CBitmap.h"

#include "platform/gui/BitmapResources.h"
#include "platform/gui/CDrawContext.h"

CBitmap::CBitmap(long resourceId) : resourceId_(resourceId & 0xFFFF) {}

CBitmap::CBitmap(const juce::Image& picture) : picture_(picture), pictureRead_(true) {}

const juce::Image& CBitmap::picture() const {
  if (!pictureRead_) {
    picture_ = lumo::gui::loadBitmapResource(static_cast<int>(resourceId_));
    pictureRead_ = true;
  }
  return picture_;
}

void CBitmap::releasePicture() {
  if (resourceId_ < 0) return;
  picture_ = juce::Image();
  keyed_ = juce::Image();
  pictureRead_ = false;
}

void CBitmap::setTransparentColor(const CColor& color) {
  if (!color.sameRgb(transparentColor_)) keyed_ = juce::Image();
  transparentColor_ = color;
}

const juce::Image& CBitmap::keyedPicture() {
  if (keyed_.isNull() && picture().isValid()) {
    juce::Image keyed(juce::Image::ARGB, picture_.getWidth(), picture_.getHeight(), true);
    const juce::Image::BitmapData from(picture_, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(keyed, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < picture_.getHeight(); ++y) {
      for (int x = 0; x < picture_.getWidth(); ++x) {
        const juce::Colour c = from.getPixelColour(x, y);
        const bool key = c.getRed() == transparentColor_.red && c.getGreen() == transparentColor_.green &&
                         c.getBlue() == transparentColor_.blue;
        to.setPixelColour(x, y, key ? juce::Colours::transparentBlack : c);
      }
    }
    keyed_ = keyed;
  }
  return keyed_;
}

void CBitmap::drawPart(CDrawContext* context, const CRect& dest, const CPoint& offset, const juce::Image& picture,
                       float opacity) {
  if (context == nullptr || !picture.isValid() || opacity <= 0.0f) return;
  CRect r = dest;
  r.normalize();
  const auto target = context->toDevice(r);
  const auto source =
      juce::Rectangle<int>(offset.h, offset.v, target.getWidth(), target.getHeight()).getIntersection(picture.getBounds());
  if (source.isEmpty()) return;
  auto& g = context->graphics();
  g.setOpacity(opacity);
  g.drawImage(picture, target.getX() + (source.getX() - offset.h), target.getY() + (source.getY() - offset.v),
              source.getWidth(), source.getHeight(), source.getX(), source.getY(), source.getWidth(),
              source.getHeight());
  g.setOpacity(1.0f);
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) {
  drawPart(context, dest, offset, picture(), 1.0f);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset) {
  if (!picture().isValid()) return;
  drawPart(context, dest, offset, keyedPicture(), 1.0f);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset, unsigned char alpha) {
  drawPart(context, dest, offset, picture(), static_cast<float>(alpha) / 255.0f);
}
