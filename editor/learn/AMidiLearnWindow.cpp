/*
 * Builds the MIDI-learn window around one AMidiLearnPanel and a 12 by 12 close box. It paints its
 * own background, centred title and visible children, and passes a press of the close box to the
 * instrument interface's closeLearnWindow. The panel and the close box are held by unique_ptr
 * members and are also registered as children, so the destructor first takes the window off its
 * parent's popups and then resets the close box before the panel.
 */
#include "editor/learn/AMidiLearnWindow.h"

#include "editor/learn/AMidiLearnPanel.h"
#include "editor/tables/PopupLayouts.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "widgets/BitmapCache.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/WidgetDescriptors.h"

namespace tables = lumo::editor::tables;

AMidiLearnWindow::AMidiLearnWindow(InstrumentInterface* instrument, int parameter, int minId, int maxId)
    : AWindow(instrument, instrument != nullptr ? instrument->getGuiInterface() : nullptr),
      instrument_(instrument),
      background_(BitmapCache::getBitmap(tables::kLearnWindowBackground)),
      panel_(std::make_unique<AMidiLearnPanel>(instrument, parameter, minId, maxId)),
      closeLook_(std::make_unique<ButtonDescriptor>(BitmapCache::getBitmap(tables::kLearnCloseImage), 13, 13)),
      close_(std::make_unique<AButton>(closeLook_.get(), instrument)) {
  // The window is the panel plus 8 pixels in width and 20 in height: 280 by 114 for a 272 by 94
  // panel.
  width_ = AMidiLearnPanel::kWidth + 8;
  height_ = AMidiLearnPanel::kHeight + 20;
  panel_->setPosition(tables::kLearnPanelX, tables::kLearnPanelY);
  // The close box starts 16 pixels in from the right edge. At width 280 its left is 264, which
  // leaves 4 pixels to the right of the 12-pixel box.
  close_->setBounds(width_ - 16, tables::kLearnCloseY, 12, 12);
  close_->setListener(this);
  addChild(panel_.get());
  addChild(close_.get());
}

AMidiLearnWindow::~AMidiLearnWindow() {
  // Off the screen first, then the children leave before they go.
  if (APanel* root = getParent()) root->closePopup(this);
  close_.reset();
  panel_.reset();
}

void AMidiLearnWindow::drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) {
  if (background_ != nullptr) background_->draw(context, area, offset);
}

void AMidiLearnWindow::paint(CDrawContext* context, int ox, int oy) {
  // The rectangle's right and bottom are inclusive, hence width_ - 1 and height_ - 1.
  if (background_ != nullptr)
    background_->drawTransparent(context, CRect(ox, oy, ox + width_ - 1, oy + height_ - 1));
  context->setFontColor(kWhiteCColor);
  context->setFont(kNormalFontSmall, 12, kNormalFace);
  const int* title = tables::kLearnTitleRect;
  context->drawString("MIDI Control Setup", CRect(ox + title[0], oy + title[1], ox + title[2], oy + title[3]), false,
                      kCenterText);
  // Children are painted at their offsets from the window's origin, and invisible ones are
  // skipped.
  for (AComponent* child : children()) {
    if (child->isVisible()) child->paint(context, ox + child->getX(), oy + child->getY());
  }
}

void AMidiLearnWindow::buttonPressed(AButton* button, int buttons) {
  // Only the close box acts here; closing the window is left to the interface that owns it.
  if (button == close_.get() && instrument_ != nullptr) instrument_->closeLearnWindow();
}
