#pragma once
// The looks of the editor's controls, as data: which picture each look
// draws, its frame size and count, and the flags that differ from the
// descriptors' defaults. Indices are the ones the panels use (knob look 43,
// switch look 17, ...); unused looks keep their places so the used ones keep
// their indices. The descriptors are built from these rows; the artwork
// draws its strips to the same sizes.

#include <array>

namespace lumo::editor::tables {

struct KnobLook {
  int strip;          // resource id of the film strip
  int frameWidth;
  int frameHeight;
  int frames;
  bool transparent = false;  // drawn with the magenta key
  bool wrapAllowed = false;
  bool circularAllowed = true;
  int doubleClickTime = 0;   // ms
  float doubleClickValue = 0.5f;
};

struct SwitchLook {
  int strip;
  int frameWidth;
  int frameHeight;
  int positions;
  bool reversed = false;
  int clickMode = 0;                 // 1: the click's height sets the position
  bool loadedTransparent = false;    // taken with getTransparentBitmap
};

struct ButtonLook {
  int image;          // two frames, released and pressed
  int disabledImage;  // one frame; 0 for none
  int width;          // -1: from the image
  int height;         // -1: half the image's height
};

struct SliderLook {
  int background;  // 0: none, the panel shows through
  int handle;
  int width;
  int height;
  int handleWidth;
  int handleHeight;
  int handleX;
  int handleY;
  int travel;
  int steps;
};

namespace detail {
constexpr KnobLook knob(int strip, int w, int h, int frames) { return KnobLook{strip, w, h, frames}; }
constexpr KnobLook wrapping(int strip, int w, int h, int frames) {
  KnobLook k{strip, w, h, frames};
  k.wrapAllowed = true;
  return k;
}
constexpr KnobLook doubleClick(int strip, int w, int h, int frames, float value = 0.5f) {
  KnobLook k{strip, w, h, frames};
  k.doubleClickTime = 500;
  k.doubleClickValue = value;
  return k;
}
constexpr KnobLook linear(int strip, int w, int h, int frames) {
  KnobLook k{strip, w, h, frames};
  k.circularAllowed = false;
  return k;
}
constexpr KnobLook keyed(int strip, int w, int h, int frames) {
  KnobLook k{strip, w, h, frames};
  k.transparent = true;
  return k;
}
constexpr SwitchLook sw(int strip, int w, int h, int positions = 2) { return SwitchLook{strip, w, h, positions}; }
constexpr SwitchLook reversedSw(int strip, int w, int h) {
  SwitchLook s{strip, w, h, 2};
  s.reversed = true;
  return s;
}
constexpr SwitchLook byHeight(int strip, int w, int h, int positions) {
  SwitchLook s{strip, w, h, positions};
  s.clickMode = 1;
  return s;
}
constexpr SwitchLook keyedSw(int strip, int w, int h) {
  SwitchLook s{strip, w, h, 2};
  s.loadedTransparent = true;
  return s;
}
}  // namespace detail

// Knob looks 0..81.
inline constexpr std::array<KnobLook, 82> kKnobLooks = {{
    detail::doubleClick(2001, 44, 39, 64), detail::knob(2002, 44, 39, 64), detail::knob(2004, 44, 39, 64),
    detail::wrapping(2006, 44, 42, 6), detail::wrapping(2007, 45, 40, 6), detail::wrapping(2008, 45, 40, 7),
    detail::doubleClick(2010, 51, 45, 64), detail::doubleClick(2011, 51, 45, 64),
    detail::wrapping(2012, 46, 42, 6), detail::wrapping(2013, 45, 40, 6), detail::wrapping(2014, 45, 42, 6),
    detail::doubleClick(2015, 46, 42, 64, 0.6f), detail::doubleClick(2016, 46, 42, 64, 0.6f),
    detail::doubleClick(2017, 46, 42, 64, 0.6f), detail::doubleClick(2023, 46, 42, 64, 0.6f),
    detail::doubleClick(2024, 46, 42, 64, 0.6f),
    detail::knob(2029, 46, 42, 64), detail::knob(2030, 45, 41, 64), detail::knob(2031, 45, 41, 64),
    detail::knob(2032, 46, 42, 64), detail::knob(2033, 45, 41, 64), detail::knob(2034, 45, 41, 64),
    detail::knob(2035, 46, 42, 64), detail::knob(2036, 45, 41, 64), detail::knob(2037, 45, 41, 64),
    detail::doubleClick(2038, 46, 42, 64, 0.6f), detail::knob(2040, 45, 42, 64),
    // 27..53: the closed panel
    detail::knob(3001, 42, 41, 64), detail::doubleClick(3002, 42, 41, 64), detail::knob(3003, 42, 41, 64),
    detail::knob(3006, 48, 48, 6), detail::knob(3007, 48, 48, 6), detail::knob(3008, 48, 48, 7),
    detail::doubleClick(3010, 48, 46, 64), detail::doubleClick(3011, 48, 46, 64),
    detail::knob(3012, 48, 48, 6), detail::knob(3013, 48, 48, 6), detail::knob(3014, 48, 48, 6),
    detail::doubleClick(3015, 39, 41, 64, 0.6f), detail::doubleClick(3016, 42, 41, 64, 0.6f),
    detail::doubleClick(3017, 42, 41, 64, 0.6f), detail::doubleClick(3023, 42, 41, 64, 0.6f),
    detail::doubleClick(3024, 42, 41, 64, 0.6f),
    detail::knob(3030, 42, 41, 64), detail::knob(3031, 42, 41, 64), detail::knob(3032, 42, 41, 64),
    detail::knob(3033, 42, 41, 64), detail::knob(3034, 42, 41, 64), detail::knob(3035, 42, 41, 64),
    detail::knob(3036, 42, 41, 64), detail::knob(3037, 42, 41, 64), detail::knob(3038, 42, 41, 64),
    detail::doubleClick(3039, 42, 41, 64, 0.6f), detail::knob(3041, 42, 41, 64),
    // 54..70: small knobs of the open panel
    detail::knob(3052, 24, 23, 64), detail::knob(3053, 24, 23, 64), detail::knob(3054, 27, 25, 64),
    detail::knob(3055, 28, 24, 64), detail::knob(3056, 27, 25, 64), detail::knob(3057, 24, 23, 64),
    detail::knob(3058, 24, 24, 64), detail::knob(3059, 49, 43, 7), detail::knob(3062, 24, 22, 64),
    detail::knob(3069, 24, 22, 64), detail::knob(3070, 24, 22, 64), detail::knob(3070, 24, 22, 64),
    detail::knob(3072, 24, 22, 64), detail::knob(3073, 24, 22, 64), detail::knob(3073, 24, 22, 64),
    detail::knob(3073, 24, 22, 64), detail::knob(3073, 24, 22, 64),
    // 71..73: the keyboard panel's bend range and wheels
    detail::knob(3046, 34, 32, 64), detail::linear(3050, 28, 88, 64), detail::linear(3051, 28, 88, 64),
    detail::keyed(300, 26, 26, 64),
    detail::knob(3052, 24, 23, 64), detail::knob(3052, 24, 23, 64), detail::knob(3052, 24, 23, 64),
    // 78..81: one per motion track
    detail::knob(5001, 17, 15, 64), detail::knob(5101, 17, 15, 64), detail::knob(5201, 17, 15, 64),
    detail::knob(5301, 17, 15, 64),
}};

// Switch looks 0..70. Every switch strip is drawn with the magenta key.
inline constexpr std::array<SwitchLook, 71> kSwitchLooks = {{
    detail::sw(2003, 38, 18), detail::sw(2005, 21, 33), detail::sw(2009, 44, 34), detail::sw(2018, 39, 21),
    detail::sw(2019, 39, 21, 3), detail::sw(2020, 39, 21), detail::sw(2021, 39, 21), detail::sw(2022, 39, 21),
    detail::sw(2025, 21, 34), detail::sw(2026, 38, 20), detail::sw(2027, 38, 20), detail::sw(2028, 39, 20),
    detail::sw(2039, 38, 21), detail::sw(2041, 38, 22), detail::sw(2042, 27, 39), detail::sw(2043, 27, 56),
    detail::reversedSw(2044, 25, 72), detail::sw(2122, 26, 24),
    // 18..34: the closed panel
    detail::sw(3004, 37, 20), detail::sw(3005, 20, 39), detail::sw(3009, 40, 34), detail::sw(3018, 38, 20),
    detail::sw(3019, 38, 20, 3), detail::sw(3020, 38, 20), detail::sw(3021, 38, 20), detail::sw(3022, 38, 20),
    detail::sw(3026, 20, 39), detail::sw(3027, 38, 20), detail::sw(3028, 38, 20), detail::sw(3029, 38, 20),
    detail::sw(3040, 38, 21), detail::sw(3042, 38, 21), detail::sw(3043, 25, 49), detail::reversedSw(3044, 25, 81),
    detail::sw(3025, 28, 29),
    // 35..40: the open panel's effects and arpeggiator
    detail::sw(3060, 23, 56), detail::sw(3060, 23, 56), detail::sw(3063, 23, 29), detail::sw(3064, 28, 39, 3),
    detail::byHeight(3068, 14, 41, 3), detail::sw(3077, 23, 56),
    // 41..46: the keyboard panel
    detail::sw(3045, 27, 35), detail::sw(3047, 37, 19), detail::sw(3048, 37, 19), detail::sw(3049, 37, 19, 3),
    detail::sw(3078, 66, 26), detail::sw(3079, 66, 29),
    detail::sw(3123, 20, 39), detail::sw(3009, 40, 34), detail::sw(2123, 21, 33), detail::sw(2009, 44, 34),
    // 51..57: the vocal filter's pad, five vowel points and the cursor
    detail::sw(9000, 106, 93), detail::keyedSw(8000, 16, 16), detail::keyedSw(8001, 16, 16),
    detail::keyedSw(8002, 16, 16), detail::keyedSw(8003, 16, 16), detail::keyedSw(8004, 16, 16),
    detail::keyedSw(8005, 20, 20), detail::sw(3088, 12, 12),
    // 59..70: per motion track: loop switch, then two spare looks
    detail::sw(5002, 18, 15), detail::sw(5102, 18, 15), detail::sw(5202, 18, 15), detail::sw(5302, 18, 15),
    detail::sw(5004, 15, 11), detail::sw(5104, 15, 11), detail::sw(5204, 15, 11), detail::sw(5304, 15, 11),
    detail::sw(5003, 13, 13), detail::sw(5103, 13, 13), detail::sw(5203, 13, 13), detail::sw(5303, 13, 13),
}};

// Button looks 0..17 (the GUI interface's button table).
inline constexpr std::array<ButtonLook, 18> kButtonLooks = {{
    {4500, 0, -1, -1},  // no picture exists for it; no control uses it
    {4501, 0, 20, 20}, {4502, 0, 20, 20}, {4503, 0, 20, 20}, {4504, 0, 20, 20},
    // 5..11: the curve editor's tools
    {4505, 0, 19, 19}, {4506, 0, 19, 19}, {4507, 0, 19, 19}, {4508, 0, 19, 19}, {4509, 0, 19, 19},
    {4510, 0, 19, 19}, {4511, 0, 19, 19},
    {4513, 4514, 20, 20}, {4515, 4516, 20, 20},
    // 14..17: the motion tracks
    {3085, 0, 19, 19}, {3085, 0, 19, 19}, {3085, 0, 19, 19}, {3085, 0, 19, 19},
}};

// The one slider look: the arpeggiator's stepped sliders.
inline constexpr SliderLook kSliderLook{0, 200, 20, 47, 16, 8, 4, 1, 37, 5};

}  // namespace lumo::editor::tables
