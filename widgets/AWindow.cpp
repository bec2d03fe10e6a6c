#include "widgets/AWindow.h"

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
