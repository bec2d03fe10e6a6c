#pragma once
// Where the panels place their controls: kind, look index, parameter, and
// position (top-left; the size comes from the look) or bounds, in the
// coordinates of the panel, in creation order (which is drawing order).
// The panels are built from these rows; the artwork draws the panel
// backgrounds around the same places.
//
// Panels: the closed (classic) page and the open page (both 1016 x 433 at
// the top of the main panel), the keyboard panel (1016 x 288 below them).
// The main panel lies 31 pixels below the editor's top edge, under the tool
// bar; its background pictures are full editor size.

#include <array>

namespace lumo::editor::tables {

enum class Widget {
  Knob,        // look: knob look
  DoubleKnob,  // look: knob look; second: the parameter of a Shift or right-button drag
  Switch,      // look: switch look
  Lamp,        // look: switch look
  Slider,      // look: slider look
  Choice,      // look: choice look; bounds
  Button,      // look: button look (of the GUI interface)
  PageFlip,    // an invisible button across the panel; bounds
  Keyboard,    // bounds
  HitZone,     // bounds
  FormantGrid, // look: switch look of the pad (points follow, see the open panel)
  CurveView,   // bounds
};

struct Placement {
  Widget widget;
  int look;
  int parameter;  // -1: none
  int second;     // -1: none
  int x;
  int y;
  int width = 0;   // 0: from the look
  int height = 0;
  int tag = 0;     // 0: none
};

inline constexpr int kEditorWidth = 1016;
inline constexpr int kEditorHeight = 743;
inline constexpr int kToolBarHeight = 31;
inline constexpr int kControlPanelHeight = 433;
inline constexpr int kKeyboardPanelTop = 433;
inline constexpr int kKeyboardPanelHeight = 288;
inline constexpr int kPageFlipFrameHeight = 413;
// The page-flip frames are drawn from main-panel y -4.
inline constexpr int kPageFlipFrameTop = -4;

namespace place {
constexpr Placement knob(int look, int parameter, int x, int y, int tag = 0) {
  return Placement{Widget::Knob, look, parameter, -1, x, y, 0, 0, tag};
}
constexpr Placement doubleKnob(int look, int parameter, int second, int x, int y) {
  return Placement{Widget::DoubleKnob, look, parameter, second, x, y};
}
constexpr Placement sw(int look, int parameter, int x, int y, int tag = 0) {
  return Placement{Widget::Switch, look, parameter, -1, x, y, 0, 0, tag};
}
}  // namespace place

// ---- the closed page, in creation order ----
// A few controls stand a little off their classic places so that every one
// lies in its own box with room for its caption: MOD MIX (6 px left) and the
// oscillators' MOD switch (11 px right) on either side of the seam between
// the controllers and the oscillator bank, and the filter's KBD 1 and KBD 2
// switches (6 and 13 px down).
inline constexpr std::array<Placement, 46> kClosedPanel = {{
    place::knob(27, 1, 57, 294), place::knob(28, 2, 88, 234), place::knob(29, 15, 112, 294),
    place::sw(18, 132, 163, 247), place::sw(19, 131, 173, 323), place::sw(47, 152, 173, 273),
    place::knob(30, 123, 200, 201), place::knob(31, 124, 200, 261), place::knob(32, 125, 200, 321),
    place::sw(20, 133, 270, 207),
    place::doubleKnob(33, 129, 16, 260, 259), place::doubleKnob(34, 130, 17, 260, 320),
    place::knob(35, 126, 321, 201), place::knob(36, 127, 321, 261), place::knob(37, 128, 321, 321),
    place::knob(38, 18, 385, 205), place::knob(39, 19, 385, 265), place::knob(40, 20, 385, 324),
    place::sw(21, 134, 443, 216), place::sw(22, 138, 443, 246), place::sw(23, 135, 443, 276),
    place::sw(24, 137, 443, 305), place::sw(25, 136, 443, 335),
    place::knob(41, 25, 507, 235), place::knob(42, 24, 507, 295),
    place::sw(26, 139, 561, 298), place::sw(27, 140, 595, 215), place::sw(28, 141, 595, 250),
    place::sw(29, 142, 595, 285),
    Placement{Widget::Lamp, 34, -1, -1, 556, 240},
    place::knob(43, 26, 647, 205), place::knob(44, 29, 647, 263), place::knob(45, 32, 647, 331),
    place::knob(46, 27, 709, 205), place::knob(47, 30, 709, 263), place::knob(48, 33, 709, 331),
    place::knob(49, 28, 771, 205), place::knob(50, 31, 771, 263), place::knob(51, 34, 771, 331),
    place::knob(52, 0, 831, 205), place::sw(30, 104, 834, 275), place::knob(53, 3, 833, 331),
    place::sw(31, 146, 884, 215), place::sw(32, 145, 891, 332), place::sw(33, 149, 942, 282),
    Placement{Widget::PageFlip, -1, -1, -1, 10, 140, 997, 44},
}};

// ---- the open page ----
// Item 1: the vocal filter's pad from switch looks 51 (pad), 52..56 (vowel
// points) and 57 (cursor), pad parameter 85.
inline constexpr Placement kOpenFormantGrid{Widget::FormantGrid, 51, 85, -1, 284, 15};
inline constexpr int kFormantPointLooks[6] = {52, 53, 54, 55, 56, 57};

// Item 2: the 49 knobs. Knobs 7 and 8 are double knobs editing the fine
// tune with a plain drag and the coarse tune with Shift or the right button.
// As on the closed page a few controls stand off their classic places, each
// to clear a box's edge or make room for a caption: MOD MIX 14 px left and
// the oscillators' MOD switch 3 px right (item 3), the third FREQ knob 6 px
// and the third oscillator's level knob 3 px lower (the captions of the
// second ones fit under them), the KBD 3 switch 4 px lower, the filter's
// KBD 1 and KBD 2 switches 8 and 16 px lower, the LFO's SYNC 3 px left and
// the chorus TYPE 3 px right and 7 px higher.
inline constexpr std::array<Placement, 49> kOpenKnobs = {{
    place::knob(0, 2, 76, 260), place::knob(1, 1, 49, 314), place::knob(2, 15, 97, 314),
    place::knob(3, 123, 194, 233), place::knob(4, 124, 196, 287), place::knob(5, 125, 198, 339),
    place::doubleKnob(6, 16, 129, 254, 282), place::doubleKnob(7, 17, 130, 256, 342),
    place::knob(8, 126, 318, 232), place::knob(9, 127, 320, 287), place::knob(10, 128, 321, 339),
    place::knob(11, 18, 380, 231), place::knob(12, 19, 381, 286), place::knob(13, 20, 382, 341),
    place::knob(14, 25, 506, 258), place::knob(15, 24, 506, 312),
    place::knob(16, 26, 651, 231), place::knob(19, 27, 715, 231), place::knob(22, 28, 778, 231),
    place::knob(17, 29, 650, 284), place::knob(20, 30, 713, 284), place::knob(23, 31, 777, 284),
    place::knob(18, 32, 649, 345), place::knob(21, 33, 711, 345), place::knob(24, 34, 774, 345),
    place::knob(25, 0, 841, 231), place::knob(26, 3, 835, 345),
    // 28..35: the amounts of the eight modulation routings
    place::knob(59, 36, 462, 23), place::knob(59, 37, 462, 50), place::knob(59, 38, 603, 23),
    place::knob(59, 39, 603, 50), place::knob(55, 40, 746, 23), place::knob(55, 41, 746, 50),
    place::knob(55, 42, 890, 23), place::knob(55, 43, 890, 50),
    place::knob(60, 35, 402, 98), place::knob(61, 165, 436, 90), place::knob(62, 106, 541, 99),
    place::knob(63, 4, 736, 99, 104), place::knob(64, 5, 761, 99, 104), place::knob(65, 6, 788, 99, 104),
    place::knob(66, 7, 818, 99, 105), place::knob(67, 9, 844, 99, 105), place::knob(68, 8, 870, 99, 105),
    place::knob(69, 10, 897, 99, 105), place::knob(70, 11, 923, 99, 105),
    place::knob(75, 46, 283, 110, 101), place::knob(76, 47, 325, 110, 101), place::knob(77, 163, 368, 110, 101),
}};

// Item 3: the 24 switches.
inline constexpr std::array<Placement, 24> kOpenSwitches = {{
    place::sw(0, 132, 146, 270), place::sw(1, 131, 170, 343), place::sw(49, 152, 169, 297),
    place::sw(2, 133, 262, 235), place::sw(3, 134, 441, 240), place::sw(4, 138, 441, 268),
    place::sw(5, 135, 441, 295), place::sw(5, 137, 441, 322), place::sw(5, 136, 441, 347),
    place::sw(8, 139, 562, 314), place::sw(9, 140, 599, 241), place::sw(10, 141, 598, 275),
    place::sw(11, 142, 597, 309), place::sw(12, 104, 840, 295), place::sw(13, 146, 898, 240),
    place::sw(15, 145, 895, 336), place::sw(16, 149, 950, 300), place::sw(35, 151, 487, 81),
    place::sw(36, 107, 517, 81), place::sw(37, 110, 567, 101), place::sw(38, 108, 592, 91),
    place::sw(39, 114, 721, 81, 104), place::sw(40, 116, 950, 81, 105), place::sw(58, 164, 353, 125),
}};

// Item 4: the external-input overload lamp.
inline constexpr Placement kOpenLamp{Widget::Lamp, 17, -1, -1, 560, 266};

// Item 5: the arpeggiator's sliders.
inline constexpr std::array<Placement, 3> kOpenSliders = {{
    Placement{Widget::Slider, 0, 105, -1, 644, 87}, Placement{Widget::Slider, 0, 109, -1, 668, 87},
    Placement{Widget::Slider, 0, 111, -1, 695, 87},
}};

// Item 6: the modulation matrix, routing j = 0..7: source choice (look 0,
// parameter 169 + 2j), then destination choice (look 1, parameter 168 + 2j),
// 54 x 10 each; column j / 2, row j % 2. The amount knob of routing j is
// open knob 27 + j (0-based).
inline constexpr int kMatrixSourceX[4] = {404, 546, 689, 833};
inline constexpr int kMatrixDestinationX[4] = {486, 629, 772, 915};
inline constexpr int kMatrixTop = 30;
inline constexpr int kMatrixRowStep = 27;
inline constexpr int kMatrixChoiceWidth = 54;
inline constexpr int kMatrixChoiceHeight = 10;
constexpr Placement matrixSource(int j) {
  return Placement{Widget::Choice, 0, 169 + 2 * j, -1, kMatrixSourceX[j / 2], kMatrixTop + kMatrixRowStep * (j % 2),
                   kMatrixChoiceWidth, kMatrixChoiceHeight};
}
constexpr Placement matrixDestination(int j) {
  return Placement{Widget::Choice, 1, 168 + 2 * j, -1, kMatrixDestinationX[j / 2],
                   kMatrixTop + kMatrixRowStep * (j % 2), kMatrixChoiceWidth, kMatrixChoiceHeight};
}

// Items 7 and 8: the page-flip strip and the small view of the motion curves.
inline constexpr Placement kOpenPageFlip{Widget::PageFlip, -1, -1, -1, 10, 164, 997, 48};
inline constexpr Placement kOpenCurveView{Widget::CurveView, -1, -1, -1, 131, 14, 136, 97};

// Item 9: the four track buttons (button looks 14..17, tags 0..3).
inline constexpr std::array<Placement, 4> kOpenTrackButtons = {{
    Placement{Widget::Button, 14, -1, -1, 46, 17, 0, 0, 0}, Placement{Widget::Button, 15, -1, -1, 46, 47, 0, 0, 1},
    Placement{Widget::Button, 16, -1, -1, 45, 77, 0, 0, 2}, Placement{Widget::Button, 17, -1, -1, 45, 108, 0, 0, 3},
}};

// Item 10: the destination of each motion track (choice looks 9..12), tag 102.
inline constexpr std::array<Placement, 4> kOpenTrackDestinations = {{
    Placement{Widget::Choice, 9, 188, -1, 69, 22, 54, 11, 102}, Placement{Widget::Choice, 10, 200, -1, 69, 51, 54, 11, 102},
    Placement{Widget::Choice, 11, 212, -1, 68, 81, 54, 11, 102}, Placement{Widget::Choice, 12, 224, -1, 67, 112, 54, 11, 102},
}};

// Item 11: per track k the quantise choice, loop switch, amount and speed
// knobs, all tag 102, in the same places; only the selected track's show.
constexpr Placement trackQuantise(int k) { return Placement{Widget::Choice, 5 + k, 194 + 12 * k, -1, 149, 115, 43, 11, 102}; }
constexpr Placement trackLoop(int k) { return place::sw(59 + k, 193 + 12 * k, 194, 113, 102); }
constexpr Placement trackAmount(int k) { return place::knob(78 + k, 198 + 12 * k, 135, 113, 102); }
constexpr Placement trackSpeed(int k) { return place::knob(78 + k, 195 + 12 * k, 240, 113, 102); }

// The curve editor window shown by the open page, at this place.
inline constexpr int kCurveWindowX = 164;
inline constexpr int kCurveWindowY = 146;

// ---- the keyboard panel ----
inline constexpr std::array<Placement, 11> kKeyboardPanel = {{
    place::knob(71, 117, 30, 193), place::knob(72, 12, 65, 149), place::knob(73, 13, 100, 149),
    place::sw(42, 100, 78, 80), place::sw(43, 101, 78, 103), place::sw(44, 144, 77, 126),
    place::sw(45, 102, 0, 75), place::sw(46, 103, 0, 101), place::sw(41, 118, 33, 146),
    Placement{Widget::Keyboard, -1, -1, -1, 133, 76, 860, 190}, Placement{Widget::HitZone, -1, -1, -1, 79, 5, 126, 54},
}};

// The on-screen keyboard: 26 white keys of 33 x 190 from F (the last, a C,
// 32 wide) and black keys of 32 x 115.
inline constexpr int kWhiteKeyWidth = 33;
inline constexpr int kWhiteKeyHeight = 190;
inline constexpr int kLastWhiteKeyWidth = 32;
inline constexpr int kBlackKeyWidth = 32;
inline constexpr int kBlackKeyHeight = 115;
inline constexpr int kWhiteKeyCount = 26;

}  // namespace lumo::editor::tables
