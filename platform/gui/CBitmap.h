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
// (releasePicture) and reads it again when next used. A picture the
// provider gives frame by frame (BitmapResources.h) is read a frame at a
// time, when a draw first touches that frame; its size reads nothing.

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "platform/gui/CBaseObject.h"
#include "platform/gui/CColor.h"
#include "platform/gui/CGeometry.h"

class CDrawContext;

class CBitmap : public CBaseObject {
 public:
  explicit CBitmap(long resourceId);
  // A bitmap over a picture made elsewhere (tests, generated pictures).
  explicit CBitmap(const juce::Image& picture);

  CCoord getWidth() const { return layout().width; }
  CCoord getHeight() const { return layout().height; }
  bool isLoaded() const { return layout().height > 0; }
  // The resource number the picture came from (low 16 bits), -1 for none.
  long getResourceId() const { return resourceId_; }
  // The whole picture (all its frames are read for it).
  const juce::Image& getPicture() const;
  // Frees the pixels of a bitmap made from a resource number (nothing for
  // one over a picture made elsewhere); the next use loads them again.
  void releasePicture();
  // How many of the picture's rows are in memory now: a picture read frame
  // by frame holds the frames drawn so far (for tests).
  int rowsHeld() const;
  bool holdsPicture() const { return rowsHeld() > 0; }

  void setTransparentColor(const CColor& color);
  const CColor& getTransparentColor() const { return transparentColor_; }

  void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
  void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
  void drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(),
                      unsigned char alpha = 128);

 private:
  // The picture as horizontal bands of bandHeight rows: a whole picture is
  // one band, a picture given frame by frame has one band per frame.
  struct Layout {
    int width = 0;
    int height = 0;  // 0: no picture
    int bandHeight = 0;
  };
  const Layout& layout() const;
  const juce::Image& band(int index) const;
  const juce::Image& keyedBand(int index);
  void drawPart(CDrawContext* context, const CRect& dest, const CPoint& offset, float opacity, bool keyed);

  long resourceId_ = -1;
  mutable bool layoutRead_ = false;
  mutable Layout layout_;
  mutable std::vector<juce::Image> bands_;
  // The bands with key-coloured pixels cleared, made at the first
  // transparent draw of each after the key was set.
  std::vector<juce::Image> keyedBands_;
  // The frames put together, for getPicture.
  mutable juce::Image whole_;
  CColor transparentColor_ = kDefaultTransparentCColor;
};
