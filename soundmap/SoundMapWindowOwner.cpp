/*
 * Owns at most one live PresetBrowserWindow, plus the closed windows waiting in closing_. A toggle
 * creates the window on first use and flips its visibility afterwards. closeWindow detaches and
 * hides the window, then queues it for the async update to delete; destroyWindow deletes both
 * kinds at once. Every removal reports false to the visibility callback, and component
 * notifications report shows and hides in between. A preset id stays pending until a visible
 * window shows it.
 */
#include "soundmap/SoundMapWindowOwner.h"

#include "platform/juce/GuiToolkit.h"
#include "soundmap/PresetBrowser.h"
#include "soundmap/PresetBrowserWindow.h"

namespace lumo::soundmap {

SoundMapWindowOwner::SoundMapWindowOwner(std::function<void(bool)> visibilityChanged)
    : visibilityChanged_(std::move(visibilityChanged)) {}

SoundMapWindowOwner::~SoundMapWindowOwner() {
  // The queued update is cancelled first, so it never runs on a destroyed owner. destroyWindow
  // then deletes everything directly.
  cancelPendingUpdate();
  destroyWindow();
}

void SoundMapWindowOwner::toggleWindow(ISoundMapSupport& support) {
  if (window_ == nullptr) {
    lumo::platform::ensureGuiToolkitStarted();
    window_ = std::make_unique<PresetBrowserWindow>(support);
    window_->addToDesktop(window_->getDesktopWindowStyleFlags());
    window_->setTopLeftPosition(kWindowX, kWindowY);
    window_->addComponentListener(this);
    window_->setVisible(true);
    return;
  }
  window_->setVisible(!window_->isVisible());
}

void SoundMapWindowOwner::closeWindow() {
  if (window_ == nullptr) return;
  // The listener is detached before hiding, so the hide sends no notification. tell(false) below
  // reports the closing exactly once.
  window_->removeComponentListener(this);
  window_->setVisible(false);
  closing_.push_back(std::move(window_));
  tell(false);
  triggerAsyncUpdate();
}

void SoundMapWindowOwner::destroyWindow() {
  closing_.clear();
  if (window_ == nullptr) return;
  window_->removeComponentListener(this);
  window_.reset();
  tell(false);
}

void SoundMapWindowOwner::handleAsyncUpdate() { closing_.clear(); }

void SoundMapWindowOwner::setPendingPresetId(int32_t presetId) {
  pendingPresetId_ = presetId;
  pending_ = true;
}

void SoundMapWindowOwner::showPendingPreset() {
  if (window_ == nullptr || !window_->isVisible() || !pending_) return;
  // The flag is cleared before showing, so each pending preset is shown once. A missing or hidden
  // window keeps it pending.
  pending_ = false;
  window_->browser().showPresetById(pendingPresetId_);
}

bool SoundMapWindowOwner::isWindowVisible() const { return window_ != nullptr && window_->isVisible(); }

void SoundMapWindowOwner::componentVisibilityChanged(juce::Component& component) {
  if (window_ != nullptr && &component == window_.get()) tell(window_->isVisible());
}

void SoundMapWindowOwner::tell(bool visible) {
  if (visibilityChanged_) visibilityChanged_(visible);
}

}  // namespace lumo::soundmap
