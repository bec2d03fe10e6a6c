#pragma once
// Drives a plug-in's editor without a window: opens it headless, applies a
// list of mouse gestures, takes its picture and reports which parameters the
// gestures changed.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "tools/testhost/VstHostedPlugin.h"

namespace lumo::host {

// One gesture in editor coordinates:
//   "click X,Y"  "rclick X,Y"  "drag X,Y X2,Y2"  "wheel X,Y STEPS"  "move X,Y"
// optionally followed by the modifiers "shift", "ctrl", "alt"; or "wait MS",
// which idles the editor for that many milliseconds (a page flip takes one
// second).
struct Gesture {
  enum class Kind { Click, RightClick, Drag, Wheel, Move, Wait };
  Kind kind = Kind::Click;
  int x = 0;
  int y = 0;
  int x2 = 0;
  int y2 = 0;
  float steps = 0.0f;
  int milliseconds = 0;
  int modifiers = 0;  // the toolkit's bits: 0x10 Shift, 0x20 Control, 0x40 Alt
};

bool parseGesture(const std::string& text, Gesture& gesture, std::string& error);

struct ParameterChange {
  int index = 0;
  std::string name;
  float before = 0.0f;
  float after = 0.0f;
};

struct EditorReport {
  int width = 0;
  int height = 0;
  std::vector<ParameterChange> changes;       // host parameters that differ after the gestures
  std::vector<AutomationCall> automation;     // what the editor told the host meanwhile
};

// Opens the editor headless, idles it, applies the gestures (idling after
// each event), takes the picture and closes the editor. False with `error`
// when the plug-in has no editor or answers no picture.
bool runEditorSession(VstHostedPlugin& plugin, const std::vector<Gesture>& gestures, juce::Image& picture,
                      EditorReport& report, std::string& error);

bool writePng(const juce::Image& picture, const std::string& path, std::string& error);

}  // namespace lumo::host
