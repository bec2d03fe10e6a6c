#pragma once
// Looks of the editor's controls: which pictures a kind of control draws,
// their frame geometry and a few behaviour flags. The editor's tables build
// each look once and share it; widgets read looks and never change them.
// No descriptor owns its bitmaps (the BitmapCache does).

#include "platform/gui/CBitmap.h"
#include "platform/gui/CColor.h"

// A knob film strip: frame i at y = i x frame height.
struct KnobDescriptor {
  // The strip gets magenta as its colour key when transparent; an overlay always does.
  KnobDescriptor(CBitmap* strip, int frameWidth, int frameHeight, int frameCount, bool transparent,
                 CBitmap* overlay = nullptr);

  CBitmap* strip;
  CBitmap* overlay;  // drawn before the strip; may be null
  int frameWidth;
  int frameHeight;
  int frameCount;
  bool transparent;
  bool wrapAllowed = false;  // the value may jump across the ends while dragging around
  // The angular range of circular dragging, from 3.14 (not pi), as the knobs always had.
  float startAngle = 3.14f / 6.0f;
  float endAngle = 11.0f * 3.14f / 6.0f;
  int centreX;  // the pivot of circular dragging, in knob coordinates
  int centreY;
  bool circularAllowed = true;
  bool reversed = false;
  bool clickSteps = false;  // a click without drag steps the value by 1 / frame count
  float doubleClickValue = 0.5f;
  int doubleClickTime = 0;  // ms; 0: no double click
  bool springBack = false;  // the value returns to 0.5 after release
};

// A switch, lamp or kick-button strip of `positionCount` frames, plus an
// optional disabled frame below them.
struct SwitchDescriptor {
  // The strip always gets magenta as its colour key, and so does an overlay.
  SwitchDescriptor(CBitmap* strip, int frameWidth, int frameHeight, int positionCount, bool transparent,
                   CBitmap* overlay = nullptr);

  CBitmap* strip;
  CBitmap* overlay;
  int frameWidth;
  int frameHeight;
  int positionCount;
  bool transparent;
  bool reversed = false;
  int clickMode = 0;  // 0: a click advances to the next position; 1: the click's y sets the position
  bool hasDisabledFrame;  // the strip holds frame positionCount for the disabled look
};

// A push button: frame 0 released or off, frame 1 pressed or on.
struct ButtonDescriptor {
  // A present image gets magenta; a negative width becomes the image's width
  // and a negative height half its height. An overlay gets magenta; the
  // disabled image keeps its key.
  ButtonDescriptor(CBitmap* image, int width, int height, CBitmap* overlay = nullptr,
                   CBitmap* disabledImage = nullptr);

  // The y of the image frame for state 0 or 1.
  int frameOffset(int state) const { return state * height; }

  CBitmap* image;
  CBitmap* overlay;
  CBitmap* disabledImage;
  int width;
  int height;
};

// A slider: a slot picture and a handle travelling over it.
struct SliderDescriptor {
  // The handle gets magenta, and so does an alternate handle.
  SliderDescriptor(CBitmap* background, CBitmap* handle, int width, int height, int handleWidth, int handleHeight,
                   int handleX, int handleY, int travel, int steps, CBitmap* alternateHandle = nullptr);

  CBitmap* background;
  CBitmap* handle;
  CBitmap* alternateHandle;
  int steps;  // <= 0: continuous; else the number of stops
  int width;
  int height;
  int handleWidth;
  int handleHeight;
  int handleX;
  int handleY;
  int travel;
  bool horizontal = false;
  int backgroundOffset = 0;  // x of the part of the background shown
  bool clickSteps = false;
};
