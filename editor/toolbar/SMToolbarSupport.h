#pragma once
// The tool bar's Sound MAP button and the window it opens and closes.
//
// The window is reached only through ISoundMapWindow (plugin/api): a
// factory, in the tool bar the plug-in's createSoundMapWindow, makes it at
// the first toggle, and this class shows, hides and closes it. A factory
// that makes no window sends the button back to off and nothing else
// happens.
//
// The button shows 1 exactly while the window is visible. The preset the
// instrument plays is handed over as pending and shown at the next idle
// while the window is visible (a change made while it is hidden is shown
// when it comes back). GUI thread only; the window belongs to this object.

#include <cstdint>
#include <functional>
#include <memory>

#include "plugin/api/ISoundMapWindow.h"

class CControl;

class SMToolbarSupport : public ISoundMapWindowListener {
 public:
  using WindowFactory = std::function<std::unique_ptr<ISoundMapWindow>()>;

  SMToolbarSupport() = default;
  virtual ~SMToolbarSupport();
  SMToolbarSupport(const SMToolbarSupport&) = delete;
  SMToolbarSupport& operator=(const SMToolbarSupport&) = delete;

  // The on/off button that follows the window (not owned; null: none).
  void setSoundMapButton(CControl* button) { button_ = button; }
  // No window yet: makes one and shows it. Else shows a hidden window and hides a shown one.
  void toggleWindow(const WindowFactory& makeWindow);
  // Deletes the window at once (the next toggle makes a new one).
  virtual void closeWindow();
  // Deletes the window after it has left the desktop (the editor closes).
  void destroyWindow();
  void setPendingPreset(int32_t bank, int32_t subBank, int32_t preset);
  // Called at every tool-bar idle.
  void showPendingPreset();

  bool hasSoundMapWindow() const { return window_ != nullptr; }
  ISoundMapWindow* soundMapWindow() const { return window_.get(); }
  bool hasPendingPreset() const { return pending_; }

  // ---- ISoundMapWindowListener ----
  void soundMapVisibilityChanged(bool visible) override;

 private:
  void setButton(float value);

  std::unique_ptr<ISoundMapWindow> window_;
  CControl* button_ = nullptr;
  bool pending_ = false;
  int32_t pendingBank_ = 0;
  int32_t pendingSubBank_ = 0;
  int32_t pendingPreset_ = 0;
};
