/*
 * Builds the motion-curve editor window. A background picture chosen by skin sets the window's
 * size. The large curve editor, a close box and a one-choice group of tool buttons are then placed
 * from the popup layout tables. Tool choices travel both ways: a selected tool button calls the
 * editor's selectTool with the button's tag, and a tool picked from the editor's menu comes back
 * through toolChanged to select the matching button. The destructor unhooks the editor's tool
 * listener before it deletes the children the constructor made.
 */
#include "editor/curves/AutomationCurveEditWindow.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/curves/AutomationBigCurveEdit.h"
#include "editor/panels/SkinPreference.h"
#include "editor/tables/PopupLayouts.h"
#include "platform/gui/CBitmap.h"
#include "widgets/BitmapCache.h"

namespace tables = lumo::editor::tables;

namespace {
constexpr int kFirstToolLook = 5;
}

AutomationCurveEditWindow::AutomationCurveEditWindow(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui,
                                                     int track, int skin)
    : AWindow(instrument, gui) {
  // A negative skin falls back to the stored preference. The skin is added to the background's
  // bitmap id, so each skin picks its own picture.
  if (skin < 0) skin = lumo::editor::readSkinPreference();
  background_ = BitmapCache::getBitmap(tables::kCurveWindowBackground + skin);
  // Without a usable picture, the window takes the table's fixed size instead of the bitmap's
  // size.
  const bool pictured = background_ != nullptr && background_->getWidth() > 0;
  setBounds(0, 0, pictured ? static_cast<int>(background_->getWidth()) : tables::kCurveWindowWidth,
            pictured ? static_cast<int>(background_->getHeight()) : tables::kCurveWindowHeight);

  const auto* place = tables::kCurveEditorBounds;
  editor_ = new AutomationBigCurveEdit(instrument, place[2], place[3]);
  editor_->setBounds(place[0], place[1], place[2], place[3]);
  addChild(editor_);
  editor_->resetView(-1.0f, 1.0f, -1.0f, 1.0f, track);

  close_ = new ACloseButton();
  close_->drawsCross = false;  // the window's picture shows the cross
  close_->setListener(this);
  close_->setTag(kCloseTag);
  close_->setBounds(tables::kCurveCloseBounds[0], tables::kCurveCloseBounds[1], tables::kCurveCloseBounds[2],
                    tables::kCurveCloseBounds[3]);
  addChild(close_);

  tools_.multiSelectAllowed = false;
  tools_.groupId = kToolGroupId;
  tools_.setListener(this);
  // Button i uses look kFirstToolLook + i and joins the group under index i. A button that
  // addButton fails to make is skipped and never joins the group.
  for (int i = 0; i < static_cast<int>(tables::kCurveToolX.size()); ++i) {
    AButton* button = addButton(kFirstToolLook + i, tables::kCurveToolX[static_cast<std::size_t>(i)], tables::kCurveToolY);
    if (button != nullptr) tools_.addButton(button, i);
  }
  tools_.select(0, false);
  editor_->setToolListener(this);
}

AutomationCurveEditWindow::~AutomationCurveEditWindow() {
  // Off the screen first, then the children go.
  closeIfShown();
  // The editor is unhooked first, so it cannot call toolChanged on a window that is being torn
  // down.
  editor_->setToolListener(nullptr);
  for (AButton* button : tools_.buttons()) {
    removeChild(button);
    delete button;
  }
  removeChild(close_);
  delete close_;
  removeChild(editor_);
  delete editor_;
}

void AutomationCurveEditWindow::drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset,
                                               int alpha) {
  if (background_ == nullptr) return;
  if (alpha >= 255) background_->draw(context, area, offset);
  else background_->drawAlphaBlend(context, area, offset, static_cast<unsigned char>(alpha));
}

// Any hook on the window drops the tool operation the editor has under way; the component and
// position are not used.
void AutomationCurveEditWindow::windowHook(AComponent* component, int x, int y) { editor_->cancelTool(); }

void AutomationCurveEditWindow::selectCurve(int track) { editor_->resetView(-1.0f, 1.0f, -1.0f, 1.0f, track); }

void AutomationCurveEditWindow::closeIfShown() {
  // Without a parent the window is not shown, and nothing happens.
  if (APanel* parent = getParent()) parent->closePopup(this);
}

void AutomationCurveEditWindow::buttonPressed(AButton* button, int buttons) {
  if (button != nullptr && button->getTag() == kCloseTag) closeIfShown();
}

void AutomationCurveEditWindow::buttonSelected(AButtonGroup* group, AButton* button) {
  if (group != nullptr && group->groupId == kToolGroupId && button != nullptr) editor_->selectTool(button->getTag());
}

void AutomationCurveEditWindow::toolChanged(int menuIndex) { tools_.select(menuIndex, false); }
