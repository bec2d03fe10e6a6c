/*
 * Builds the descriptors, setting magenta as the colour key on their bitmaps and deriving the
 * values that follow from the given geometry.
 */
#include "widgets/WidgetDescriptors.h"

namespace {
// A null bitmap is skipped, so optional overlays and handles may be passed as null.
void keyMagenta(CBitmap* bitmap) {
  if (bitmap != nullptr) bitmap->setTransparentColor(kMagentaCColor);
}
}  // namespace

KnobDescriptor::KnobDescriptor(CBitmap* strip, int frameWidth, int frameHeight, int frameCount, bool transparent,
                               CBitmap* overlay)
    : strip(strip),
      overlay(overlay),
      frameWidth(frameWidth),
      frameHeight(frameHeight),
      frameCount(frameCount),
      transparent(transparent),
      centreX(frameWidth / 2),
      centreY(frameHeight / 2) {
  // Unlike the other descriptors, the knob strip is keyed only when transparent.
  if (transparent) keyMagenta(strip);
  keyMagenta(overlay);
}

SwitchDescriptor::SwitchDescriptor(CBitmap* strip, int frameWidth, int frameHeight, int positionCount,
                                   bool transparent, CBitmap* overlay)
    : strip(strip),
      overlay(overlay),
      frameWidth(frameWidth),
      frameHeight(frameHeight),
      positionCount(positionCount),
      transparent(transparent),
      hasDisabledFrame(strip != nullptr && strip->getHeight() > frameHeight * positionCount) {
  keyMagenta(strip);
  keyMagenta(overlay);
}

ButtonDescriptor::ButtonDescriptor(CBitmap* image, int width, int height, CBitmap* overlay, CBitmap* disabledImage)
    : image(image), overlay(overlay), disabledImage(disabledImage), width(width), height(height) {
  if (image != nullptr) {
    keyMagenta(image);
    // The image stacks two frames vertically, so a negative height takes half its height: a 64-row
    // image gives 32.
    if (this->width < 0) this->width = image->getWidth();
    if (this->height < 0) this->height = image->getHeight() / 2;
  }
  keyMagenta(overlay);
}

SliderDescriptor::SliderDescriptor(CBitmap* background, CBitmap* handle, int width, int height, int handleWidth,
                                   int handleHeight, int handleX, int handleY, int travel, int steps,
                                   CBitmap* alternateHandle)
    : background(background),
      handle(handle),
      alternateHandle(alternateHandle),
      steps(steps),
      width(width),
      height(height),
      handleWidth(handleWidth),
      handleHeight(handleHeight),
      handleX(handleX),
      handleY(handleY),
      travel(travel) {
  keyMagenta(handle);
  keyMagenta(alternateHandle);
}
