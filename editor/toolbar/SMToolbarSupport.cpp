/*
 * Runs the Sound MAP window's life and keeps the button in step with it. toggleWindow makes the
 * window through the factory on first use and flips its visibility afterwards. closeWindow and
 * destroyWindow drop it, and the window's own visibility reports come back through
 * soundMapVisibilityChanged. A preset stored by setPendingPreset reaches the window only through
 * showPendingPreset, and only while the window is visible.
 */
#include "editor/toolbar/SMToolbarSupport.h"

#include "platform/gui/CControl.h"

SMToolbarSupport::~SMToolbarSupport() {
  // The button belongs to the tool bar, which may be going already.
  button_ = nullptr;
  destroyWindow();
}

void SMToolbarSupport::setButton(float value) {
  if (button_ == nullptr) return;
  button_->setValue(value);
  button_->setDirty();
}

void SMToolbarSupport::toggleWindow(const WindowFactory& makeWindow) {
  if (window_ == nullptr) {
    if (makeWindow) window_ = makeWindow();
    if (window_ == nullptr) {
      // No window to be had: the button does not stay on.
      setButton(0.0f);
      return;
    }
    window_->setListener(this);
    window_->setVisible(true);
  } else {
    window_->setVisible(!window_->isVisible());
  }
  setButton(window_->isVisible() ? 1.0f : 0.0f);
}

void SMToolbarSupport::closeWindow() {
  if (window_ == nullptr) return;
  // Moving out first leaves window_ null while the window is deleted, and clearing the listener
  // stops it from reporting to this object.
  std::unique_ptr<ISoundMapWindow> leaving = std::move(window_);
  leaving->setListener(nullptr);
  leaving.reset();
  setButton(0.0f);
}

void SMToolbarSupport::destroyWindow() {
  if (window_ == nullptr) return;
  std::unique_ptr<ISoundMapWindow> leaving = std::move(window_);
  leaving->setListener(nullptr);
  leaving->prepareForDeletion();
  leaving.reset();
  setButton(0.0f);
}

void SMToolbarSupport::setPendingPreset(int32_t bank, int32_t subBank, int32_t preset) {
  pendingBank_ = bank;
  pendingSubBank_ = subBank;
  pendingPreset_ = preset;
  pending_ = true;
}

void SMToolbarSupport::showPendingPreset() {
  if (window_ == nullptr || !pending_ || !window_->isVisible()) return;
  // Cleared before showing, so each stored preset is shown once; while the window is hidden the
  // request waits for a later idle.
  pending_ = false;
  window_->showPreset(pendingBank_, pendingSubBank_, pendingPreset_);
}

void SMToolbarSupport::soundMapVisibilityChanged(bool visible) { setButton(visible ? 1.0f : 0.0f); }
