#pragma once
// A picture made from a resource number, drawn in one of three ways:
//   draw            copies the pixels (a picture with an alpha channel is
//                   composited by it);
//   drawTransparent leaves out every pixel whose red, green and blue equal
//                   the bitmap's transparent colour (the colour key);
//   drawAlphaBlend  draws like draw with the whole picture at alpha / 255.
// Each draws the part of the picture that starts at `offset` into `dest`,
// as many pixels as dest holds (less where the picture ends).
//
// Resource numbers keep their low 16 bits, as the platform's resource loader
// does: 99000 loads resource 33464. A number with no picture gives a bitmap
// of 0 x 0 that draws nothing. A bitmap of a resource number reads its
// picture at its first use (a size asked, a draw), may give it back
// (releasePicture) and reads it again when next used.

#include <juce_graphics/juce_graphics.h>

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CColor.h"
#include "platform/gui/CGeometry.h"

class CDrawContext;

class CBitmap : public CBaseObject {
 public:
  explicit CBitmap(long resourceId);
  // A bitmap over a picture made elsewhere (tests, generated pictures).
  explicit CBitmap(const juce::Image& picture);

  CCoord getWidth() const { return picture().isValid() ? picture().getWidth() : 0; }
  CCoord getHeight() const { return picture().isValid() ? picture().getHeight() : 0; }
  bool isLoaded() const { return picture().isValid(); }
  // The resource number the picture came from (low 16 bits), -1 for none.
  long getResourceId() const { return resourceId_; }
  const juce::Image& getPicture() const { return picture(); }
  // Frees the pixels of a bitmap made from a resource number (nothing for
  // one over a picture made elsewhere); the next use loads them again.
  void releasePicture();
  // Whether the pixels are in memory now (for tests).
  bool holdsPicture() const { return pictureRead_; }

  void setTransparentColor(const CColor& color);
  const CColor& getTransparentColor() const { return transparentColor_; }

  void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
  void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
  void drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(),
                      unsigned char alpha = 128);

 private:
  void drawPart(CDrawContext* context, const CRect& dest, const CPoint& offset, const juce::Image& picture,
                float opacity);
  const juce::Image& keyedPicture();
  // The picture, read from the resources when it is not in memory.
  const juce::Image& picture() const;

  long resourceId_ = -1;
  mutable juce::Image picture_;
  // A number without a picture is read once (and stays empty) until released.
  mutable bool pictureRead_ = false;
  CColor transparentColor_ = kDefaultTransparentCColor;
  // The picture with key-coloured pixels cleared, made at the first
  // transparent draw after the key was set.
  juce::Image keyed_;
};
