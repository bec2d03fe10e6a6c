/*
 * Builds the fixed-size "Sound MAP" window around a browser that the window owns, drawn in the
 * map's look.
 */
#include "soundmap/PresetBrowserWindow.h"

#include "soundmap/PresetBrowser.h"

namespace lumo::soundmap {

PresetBrowserWindow::PresetBrowserWindow(ISoundMapSupport& support)
    : juce::DocumentWindow("Sound MAP", juce::Colours::white, juce::DocumentWindow::closeButton, false),
      browser_(new PresetBrowser(support)) {
  setLookAndFeel(&look_);
  setUsingNativeTitleBar(true);
  setResizable(false, false);
  setContentOwned(browser_, true);
}

PresetBrowserWindow::~PresetBrowserWindow() {
  // Deletes the owned browser while the window still uses look_.
  clearContentComponent();
  setLookAndFeel(nullptr);
}

}  // namespace lumo::soundmap
