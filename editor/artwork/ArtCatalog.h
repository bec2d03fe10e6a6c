#pragma once
// Every picture of the editor, by resource number: what kind of picture it
// is, the size of one frame, how many frames are stacked vertically and
// whether it is drawn with the magenta colour key. Sizes and counts come
// from the editor's tables (looks, tool bar, panels, popups); numbers the
// tables do not use get a small spare picture.

#include <string>
#include <vector>

namespace lumo::artwork {

enum class ArtKind {
  Knob,             // film strip with a turning pointer
  Wheel,            // pitch or modulation wheel, linear
  Toggle,           // lever switch, horizontal when wider than tall
  Selector,         // three-way lever (variant 1: position 0 at the top)
  Lamp,             // LED, frame 0 dark
  LedButton,        // small square button with an LED
  PedalButton,      // wide button with an LED and a label
  TrackToggle,      // tiny toggle in a track colour (variant: track)
  FormantPad,       // the vocal filter's pad
  VowelPoint,       // a vowel point of the pad (label: the vowel)
  Cursor,           // the pad's listener cursor
  PushButton,       // two-frame button with a label
  ToolIcon,         // curve-editor tool (variant: tool 0..6)
  TrackButton,      // round button of a motion track
  Handle,           // slider handle
  Slot,             // slider slot
  WhiteKey,         // variant: 0 normal, 1 left edge (two frames), 2 last
  BlackKey,
  ToolBarBackground,
  ToolButton,       // tool-bar button face (label)
  MenuFace,         // tool-bar menu face (label; variant 1: open)
  MenuArrow,        // the tiny arrow of a preset menu (variant 1: open)
  NameField,        // the sunken field under a name
  ToolBarLabel,     // static label picture (label)
  Separator,
  PanelBackground,  // variant: skin; label "closed" or "open"
  PageFlipFrame,    // variant: skin; frame index in `step`
  LearnWindow,
  CurveWindow,      // variant: skin
  Shade,
  Spare,
};

struct ArtSpec {
  int id = 0;  // resource number (0..65535)
  ArtKind kind = ArtKind::Spare;
  int width = 0;
  int frameHeight = 0;
  int frames = 1;
  bool keyed = false;  // magenta where nothing is drawn
  int variant = 0;
  int step = 0;
  std::string label;
};

// The picture of that resource number, or null when it has none.
const ArtSpec* findArt(int resourceId);
// Every picture, by rising number.
const std::vector<ArtSpec>& allArt();

}  // namespace lumo::artwork
