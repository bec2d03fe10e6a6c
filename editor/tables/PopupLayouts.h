#pragma once
// The popup windows' geometry: the MIDI-learn window and the motion-curve
// editor window.

#include <array>

namespace lumo::editor::tables {

// ---- the MIDI-learn window (280 x 114), its panel (272 x 94) at (4, 16) ----
inline constexpr int kLearnWindowBackground = 99005;
inline constexpr int kLearnWindowWidth = 280;
inline constexpr int kLearnWindowHeight = 114;
inline constexpr int kLearnPanelX = 4;
inline constexpr int kLearnPanelY = 16;
inline constexpr int kLearnPanelWidth = 272;
inline constexpr int kLearnPanelHeight = 94;
inline constexpr int kLearnTitleRect[4] = {0, 0, 132, 16};  // left, top, right, bottom
inline constexpr int kLearnCloseImage = 99004;               // 13 x 13, two frames
inline constexpr int kLearnCloseX = kLearnWindowWidth - 16;  // size 12 x 12
inline constexpr int kLearnCloseY = 2;

struct LearnControl {
  const char* name;
  int x;
  int y;
  int width;
  int height;
  int picture;  // 0: none
};

// In the panel's coordinates.
inline constexpr std::array<LearnControl, 8> kLearnPanelControls = {{
    {"status", 8, 28, 100, 20, 0},
    {"remove", 133, 28, 64, 20, 99002},
    {"minimum", 208, 28, 22, 61, 99001},
    {"maximum", 238, 28, 22, 61, 99001},
    {"use NRPN", 8, 50, 13, 13, 99003},
    {"controller", 8, 68, 91, 21, 0},
    {"MSB", 8, 68, 91, 21, 0},
    {"LSB", 108, 68, 91, 21, 0},
}};
inline constexpr int kLearnSliderHandle = 99000;  // 16 x 8 at (5, 1), travel 52
inline constexpr int kLearnChoiceBackground = 99006;  // no picture exists for it

// ---- the motion-curve editor window (448 x 238) ----
inline constexpr int kCurveWindowBackground = 4517;  // + skin (0, 100, 200)
inline constexpr int kCurveWindowWidth = 448;
inline constexpr int kCurveWindowHeight = 238;
inline constexpr int kCurveEditorBounds[4] = {67, 50, 364, 168};  // x, y, width, height
inline constexpr int kCurveCloseBounds[4] = {424, 13, 12, 12};
inline constexpr std::array<int, 7> kCurveToolX = {186, 221, 257, 293, 328, 363, 398};
inline constexpr int kCurveToolY = 29;
inline constexpr int kCurveShade = 9001;  // 448 x 238, laid over the curve outside the loop

}  // namespace lumo::editor::tables
