#pragma once
// The "Sound MAP" window: a top-level window beside the host's editor,
// showing the preset browser in the map's own look. Its close button only
// hides it; the window and its browsing state come back on the next opening.

#include <juce_gui_basics/juce_gui_basics.h>

#include "soundmap/MapLookAndFeel.h"

class ISoundMapSupport;

namespace lumo::soundmap {

class PresetBrowser;

class PresetBrowserWindow : public juce::DocumentWindow {
 public:
  explicit PresetBrowserWindow(ISoundMapSupport& support);
  ~PresetBrowserWindow() override;

  PresetBrowser& browser() { return *browser_; }
  void closeButtonPressed() override { setVisible(false); }

 private:
  MapLookAndFeel look_;  // outlives the content, which is cleared first
  PresetBrowser* browser_;
};

}  // namespace lumo::soundmap
