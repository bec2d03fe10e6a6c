#pragma once
// The tool bar's controls (1016 x 31 at the top of the editor): rectangles
// (left, top, right, bottom) in tool-bar coordinates, tags, pictures and
// tooltips, plus its static pictures and separators.

#include <array>

namespace lumo::editor::tables {

enum class ToolControl { KickButton, OnOffButton, OptionMenu, TextEdit, Lamp };

struct ToolBarControl {
  int tag;
  ToolControl control;
  int left;
  int top;
  int right;
  int bottom;
  int picture;        // 0: none
  int secondPicture;  // menus: shown while open; 0: none
  int menuStyle;      // menus only
  const char* tooltip;
};

inline constexpr int kToolBarBackground = 164;
// The picture the editor hands the tool bar before it sets its own.
inline constexpr int kToolBarInitialBackground = 1001;
inline constexpr int kPageButtonClosed = 150;  // shown on page 0
inline constexpr int kPageButtonOpen = 151;    // shown on page 1
// The menu style that ticks the current entry in the popup list (the
// toolkit's kMenuCheckStyle): the value menus show which value is set.
inline constexpr int kTickCurrent = 1 << 10;
inline constexpr int kMenuTextColor[3] = {203, 188, 169};
inline constexpr int kNameTextColor[3] = {231, 224, 214};

inline constexpr std::array<ToolBarControl, 26> kToolBarControls = {{
    {5000, ToolControl::KickButton, 1, 0, 32, 24, 129, 0, 0, "Save"},
    {5009, ToolControl::OptionMenu, 32, 0, 63, 24, 130, 131, 2048, "Save As"},
    {120, ToolControl::OptionMenu, 74, 3, 81, 20, 165, 0, 3073, ""},
    {5001, ToolControl::TextEdit, 81, 0, 163, 24, 0, 0, 0, "Bank"},
    {121, ToolControl::OptionMenu, 172, 3, 179, 20, 165, 0, 3073, ""},
    {5002, ToolControl::TextEdit, 179, 0, 261, 24, 0, 0, 0, "Sub-Bank"},
    {122, ToolControl::OptionMenu, 270, 3, 277, 20, 165, 0, 3073, ""},
    {5003, ToolControl::TextEdit, 277, 0, 359, 24, 0, 0, 0, "Preset"},
    {5006, ToolControl::KickButton, 366, 3, 381, 12, 147, 0, 0, "Preceding preset"},
    {5007, ToolControl::KickButton, 366, 12, 381, 20, 146, 0, 0, "Next preset"},
    {5014, ToolControl::OptionMenu, 390, 0, 421, 24, 140, 141, 2048, "Export presets"},
    {5013, ToolControl::KickButton, 421, 0, 452, 24, 139, 0, 0, "Import presets"},
    {148, ToolControl::OptionMenu, 481, 0, 512, 24, 158, 0, kTickCurrent, "MIDI channel"},
    {5012, ToolControl::Lamp, 515, 0, 525, 24, 148, 0, 0, ""},
    {147, ToolControl::OptionMenu, 554, 0, 585, 24, 160, 0, kTickCurrent, "Polyphony"},
    {143, ToolControl::OptionMenu, 619, 0, 665, 24, 159, 0, kTickCurrent, "Mode"},
    {243, ToolControl::OnOffButton, 672, 0, 709, 24, 152, 0, 0, "Open Sound Map"},
    {167, ToolControl::OnOffButton, 715, 0, 752, 24, 153, 0, 0, "Enable Motion recorder"},
    {242, ToolControl::OnOffButton, 751, 0, 771, 24, 154, 0, 0, "Start/Stop Motion record"},
    {166, ToolControl::OnOffButton, 777, 0, 814, 24, 155, 0, 0, "Formant filter"},
    {119, ToolControl::OnOffButton, 814, 0, 851, 24, 149, 0, 0, "Matrix"},
    {115, ToolControl::OnOffButton, 850, 0, 887, 24, 144, 0, 0, "Delay"},
    {113, ToolControl::OnOffButton, 887, 0, 924, 24, 145, 0, 0, "Chorus"},
    {99000, ToolControl::OnOffButton, 927, 0, 961, 24, 99102, 0, 0, "Learn MIDI assignment"},
    {99001, ToolControl::OptionMenu, 961, 0, 973, 24, 99100, 99101, 3073, "MIDI assignment menu"},
    {5008, ToolControl::KickButton, 976, 0, 1013, 24, 150, 0, 0, "Open/Close Panel"},
}};

// Static pictures (one frame each) and where they stand.
struct ToolBarPicture {
  int picture;
  int left;
  int top;
  int right;
  int bottom;
};

inline constexpr std::array<ToolBarPicture, 6> kToolBarPictures = {{
    {162, 70, 0, 167, 24},   // under the bank name
    {162, 168, 0, 265, 24},  // under the sub-bank name
    {163, 266, 0, 362, 24},  // under the preset name
    {169, 362, 0, 385, 24},  // behind the preceding / next buttons
    {166, 460, 0, 481, 24},
    {168, 531, 0, 554, 24},
}};
inline constexpr ToolBarPicture kToolBarModePicture{167, 588, 0, 619, 24};

inline constexpr int kSeparatorPicture = 161;
inline constexpr int kSeparatorWidth = 4;
inline constexpr int kSeparatorHeight = 24;
inline constexpr std::array<int, 9> kSeparatorX = {65, 386, 453, 526, 667, 711, 772, 924, 972};

}  // namespace lumo::editor::tables
