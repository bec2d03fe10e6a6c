#pragma once
// The "Sound MAP" window as the editor's tool bar holds it: made by the
// plug-in for its tool bar, shown at (20, 50) on the screen at its first
// showing, then shown and hidden with its browsing state intact. Its
// owner may delete it at any time, also from inside the window's own
// callbacks (the browser asks for the close after a map rebuild): the
// window then only hides, and the message loop deletes it once those
// callbacks have returned. An editor that closes announces the deletion
// first, and the window goes at once.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "plugin/api/ISoundMapWindow.h"

class ISoundMapSupport;

namespace lumo::soundmap {

class PresetBrowser;
class PresetBrowserWindow;

class SoundMapWindow : public ISoundMapWindow, private juce::ComponentListener {
 public:
  // Where the window's top-left corner goes on the screen.
  static constexpr int kScreenX = 20;
  static constexpr int kScreenY = 50;

  // Reads the map the last build left; the window is not shown yet.
  explicit SoundMapWindow(ISoundMapSupport& support);
  ~SoundMapWindow() override;
  SoundMapWindow(const SoundMapWindow&) = delete;
  SoundMapWindow& operator=(const SoundMapWindow&) = delete;

  void setListener(ISoundMapWindowListener* listener) override { listener_ = listener; }
  void setVisible(bool visible) override;
  bool isVisible() const override;
  // Shows the preset the instrument now plays (already loaded), when the
  // map has it.
  void showPreset(int32_t bank, int32_t subBank, int32_t preset) override;
  void prepareForDeletion() override;

  PresetBrowserWindow& window() { return *window_; }
  PresetBrowser& browser();

 private:
  void componentVisibilityChanged(juce::Component& component) override;

  std::unique_ptr<PresetBrowserWindow> window_;
  ISoundMapWindowListener* listener_ = nullptr;
  bool deleteAtOnce_ = false;
};

}  // namespace lumo::soundmap
