#pragma once
// The JUCE component that shows a frame inside the host's native window
// (an X11 window id on Linux). It has the frame draw its views when it
// paints and hands the pointer, wheel and key events of JUCE to the frame.
// It needs JUCE's GUI side running on this thread; without it no window
// opens and the frame stays headless.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "platform/gui/CGeometry.h"
#include "platform/vst2/VstInterface.h"

class CFrame;

namespace lumo::gui {

class FrameWindow {
 public:
  // Null when JUCE's GUI side is not running on this thread.
  static std::unique_ptr<FrameWindow> open(CFrame& frame, void* nativeParent, CPoint position, int width,
                                           int height);
  ~FrameWindow();

  void repaint(const juce::RectangleList<int>& region);
  void* nativeHandle() const;
  juce::Component& component();

 private:
  class View;
  explicit FrameWindow(std::unique_ptr<View> view);
  std::unique_ptr<View> view_;
};

// The button word of the toolkit for JUCE's modifier keys.
long buttonsFrom(const juce::ModifierKeys& mods);
// A key in the VST 2.4 form; false when it has no such form.
bool keyCodeFrom(const juce::KeyPress& key, VstKeyCode& code);

}  // namespace lumo::gui
