#pragma once
// The one owner of an editor's "Sound MAP" window. The tool bar's Sound MAP
// button toggles it (created at the first press, then shown and hidden with
// its state intact); the instrument closes it after a map rebuild, from
// inside the window's own callbacks, so that close only hides it and leaves
// the deletion to the message loop; the editor's close destroys it at once.
// Whatever removes it, nothing else deletes it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ISoundMapSupport;

namespace lumo::soundmap {

class PresetBrowserWindow;

class SoundMapWindowOwner : private juce::ComponentListener, private juce::AsyncUpdater {
 public:
  // Where a new window's top-left corner goes on the screen.
  static constexpr int kWindowX = 20;
  static constexpr int kWindowY = 50;

  // `visibilityChanged` is told true whenever the window becomes visible and
  // false whenever it is hidden or goes (the tool bar's button follows).
  explicit SoundMapWindowOwner(std::function<void(bool visible)> visibilityChanged = {});
  ~SoundMapWindowOwner() override;
  SoundMapWindowOwner(const SoundMapWindowOwner&) = delete;
  SoundMapWindowOwner& operator=(const SoundMapWindowOwner&) = delete;

  // No window: builds one for the instrument and shows it. Else shows a
  // hidden window or hides a visible one.
  void toggleWindow(ISoundMapSupport& support);
  // Hides the window at once and deletes it from the message loop, so it may
  // be called from inside the window's callbacks. The next toggle builds a
  // new window (which reads the map afresh).
  void closeWindow();
  // Deletes the window at once, and one still waiting for its deletion (the
  // editor is closing). Not to be called from inside the window's callbacks.
  void destroyWindow();

  // The instrument now plays this preset; a visible window shows it at the
  // next showPendingPreset, a hidden one once it is visible again.
  void setPendingPresetId(int32_t presetId);
  void showPendingPreset();

  PresetBrowserWindow* window() const { return window_.get(); }
  bool isWindowVisible() const;

 private:
  void componentVisibilityChanged(juce::Component& component) override;
  void handleAsyncUpdate() override;
  void tell(bool visible);

  std::function<void(bool)> visibilityChanged_;
  std::unique_ptr<PresetBrowserWindow> window_;
  std::vector<std::unique_ptr<PresetBrowserWindow>> closing_;  // hidden, deleted at the next message
  bool pending_ = false;
  int32_t pendingPresetId_ = -1;
};

}  // namespace lumo::soundmap
