#pragma once
// The arithmetic of the continuous controls and the keyboard, apart from
// drawing and events: which frame a value shows, which value a pointer
// points at, where a slider's handle lies and which key lies under a point.

namespace controls {

// A pixel in knob coordinates.
struct KnobPivot {
  int centreX;
  int centreY;
  float startAngle;  // radians, clockwise from straight down
  float endAngle;
};

// The film-strip frame of value v: int(count x v), kept in 0..count-1.
int frameForValue(int count, float value);

// The value a pointer at (x, y) points at. `reference` is the knob's current
// value, or -1 for none; absolute mode maps the angle between the start and
// end angle to 0..1, relative mode the whole turn, less `relativeOffset`,
// wrapping. With a reference and without `wrapAllowed`, anti-jump keeps a
// value near one end from leaping to the other. `current` is returned for a
// pointer on the pivot.
float valueFromPointer(const KnobPivot& pivot, bool relative, int x, int y, float reference, float relativeOffset,
                       bool wrapAllowed, float current);

// The frame a coarse-and-fine knob shows: the fine part moves the pointer
// by at most 0.04 of the range either way.
int doubleKnobFrame(int count, float coarse, float fine);

// A slider's handle position in pixels from the top (value 1) of its travel.
// steps <= 0: continuous.
int sliderPosition(int steps, int travel, float value);

// The keyboard's key index (note - 36) under (x, y), -1 for none. White keys
// 33 pixels wide, 190 tall; black keys over their upper 115 pixels; the
// keyboard starts at an F.
int keyIndexAt(int x, int y);

}  // namespace controls
