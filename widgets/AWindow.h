#pragma once
// A panel shown as a popup window above the whole tree by the root panel.
// It takes every mouse event over it, so nothing under it hears them, and
// draws no background of its own. Whoever made the window owns it; a window
// destroyed while shown closes itself first.

#include "widgets/APanel.h"

class AWindow : public APanel {
 public:
  AWindow(InstrumentInterface* instrument, GuiInterface* gui) : APanel(instrument, gui) {}
  AWindow() : APanel(nullptr, nullptr) {}
  ~AWindow() override;

  bool onMouseOver(int x, int y) override;
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) override {}

  // A transient window gives way to any other popup and never replaces a
  // window that is not transient.
  virtual bool isTransient() const { return true; }
  // Called by the root just before the window is shown.
  virtual void willShow() {}
  // A hook for windows that forward pane events; nothing here.
  virtual void windowHook(AComponent* component, int x, int y) {}
};

// Shows `popup` beside `owner` through the owner's panel: right of it, or
// left of it when the owner lies right of `xThreshold` on screen; below it,
// or above it when it lies lower than `yThreshold`. False when the owner has
// no panel or the root refuses the popup.
bool showPopupBeside(AComponent& owner, AWindow& popup, int xThreshold = 500, int yThreshold = 400);
