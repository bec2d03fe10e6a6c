/*
 * Wraps a PresetBrowserWindow behind the editor's sound-map window interface and forwards its
 * visibility changes to one listener. The window joins the desktop and takes its screen position
 * only at its first showing. Deleting the wrapper normally hands the window to the message loop.
 * After prepareForDeletion, the window is hidden, off the desktop and deleted at once.
 */
#include "soundmap/SoundMapWindow.h"

#include "platform/juce/GuiToolkit.h"
#include "soundmap/PresetBrowser.h"
#include "soundmap/PresetBrowserWindow.h"
#include "soundmap/PresetId.h"

namespace lumo::soundmap {

SoundMapWindow::SoundMapWindow(ISoundMapSupport& support) {
  lumo::platform::ensureGuiToolkitStarted();
  window_ = std::make_unique<PresetBrowserWindow>(support);
  window_->addComponentListener(this);
}

SoundMapWindow::~SoundMapWindow() {
  // The listener is cleared before teardown, so a visibility change during destruction reaches
  // nobody.
  listener_ = nullptr;
  window_->removeComponentListener(this);
  if (deleteAtOnce_)
    window_.reset();
  else
    lumo::platform::deleteSoon(std::move(window_));
}

void SoundMapWindow::setVisible(bool visible) {
  // Later showings skip this step and keep the window's current position.
  if (visible && !window_->isOnDesktop()) {
    window_->addToDesktop(window_->getDesktopWindowStyleFlags());
    window_->setTopLeftPosition(kScreenX, kScreenY);
  }
  window_->setVisible(visible);
}

bool SoundMapWindow::isVisible() const { return window_->isVisible(); }

void SoundMapWindow::showPreset(int32_t bank, int32_t subBank, int32_t preset) {
  browser().showPresetById(packPresetId(bank, subBank, preset));
}

void SoundMapWindow::prepareForDeletion() {
  // Not from inside the window's callbacks (the editor is closing): it may
  // leave the desktop now, and pending messages for it are dropped with it.
  deleteAtOnce_ = true;
  window_->setVisible(false);
  window_->removeFromDesktop();
}

PresetBrowser& SoundMapWindow::browser() { return window_->browser(); }

void SoundMapWindow::componentVisibilityChanged(juce::Component& component) {
  // Only the owned window's changes are forwarded, and only when a listener is set.
  if (&component == window_.get() && listener_ != nullptr) listener_->soundMapVisibilityChanged(window_->isVisible());
}

}  // namespace lumo::soundmap
