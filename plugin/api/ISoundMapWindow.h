#pragma once
// The "Sound MAP" window as the editor's tool bar drives it.
//
// This is the seam between the tool bar and the sound map's window: the
// editor may not include the sound map, so the tool bar's Sound MAP button
// (SMToolbarSupport in editor/) knows the window only through this
// interface. The plug-in's services make the window
// (ILumoBrakVServices::createSoundMapWindow, answered by the sound map's
// SoundMapWindow); services that make none leave the button off.
//
// Everything here runs on the GUI thread. Whoever created the window owns
// it (the tool bar, through a unique_ptr); deleting it removes it from the
// desktop.

#include <cstdint>

// Told when the window is shown or hidden (by the tool bar or by the
// window's own close button).
class ISoundMapWindowListener {
 public:
  virtual void soundMapVisibilityChanged(bool visible) = 0;

 protected:
  ~ISoundMapWindowListener() = default;
};

class ISoundMapWindow {
 public:
  virtual ~ISoundMapWindow() = default;

  // The listener (not owned) hears every change of visibility; null: none.
  virtual void setListener(ISoundMapWindowListener* listener) = 0;
  // The first show puts the window on the desktop.
  virtual void setVisible(bool visible) = 0;
  virtual bool isVisible() const = 0;
  // Selects the preset the instrument now plays (0-based indices).
  virtual void showPreset(int32_t bank, int32_t subBank, int32_t preset) = 0;
  // Called just before the window is deleted because the editor closes:
  // it leaves the desktop and lets messages addressed to it arrive first.
  virtual void prepareForDeletion() {}
};
