/*
 * Makes popup windows take every mouse event and places popups beside their owners.
 */
#include "widgets/AWindow.h"

// A window still shown is closed through its parent before it goes.
AWindow::~AWindow() {
  if (APanel* root = getParent()) root->closePopup(this);
}

bool AWindow::onMouseOver(int x, int y) {
  APanel::onMouseOver(x, y);
  return true;
}

bool AWindow::onMouseDrag(int x, int y, int buttons) {
  APanel::onMouseDrag(x, y, buttons);
  return true;
}

bool AWindow::onMouseDown(int x, int y, int buttons) {
  APanel::onMouseDown(x, y, buttons);
  return true;
}

bool AWindow::onMouseUp(int x, int y, int buttons) {
  APanel::onMouseUp(x, y, buttons);
  return true;
}

bool showPopupBeside(AComponent& owner, AWindow& popup, int xThreshold, int yThreshold) {
  APanel* panel = owner.getParent();
  if (panel == nullptr) return false;
  // An owner at screen x 600, past the default 500, puts the popup's right edge at the owner's
  // left edge.
  const int x = owner.getAbsoluteX(true) > xThreshold ? owner.getX() - popup.getWidth() : owner.getX() + owner.getWidth();
  const int y = owner.getAbsoluteY(true) > yThreshold ? owner.getY() - popup.getHeight() : owner.getY() + owner.getHeight();
  popup.setPosition(x, y);
  return panel->showPopup(&popup);
}
