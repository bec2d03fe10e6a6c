/*
 * Builds the editor's root panel: both control pages are created up front, only the one matching
 * the instrument's stored page becomes a child, and the keyboard panel sits below them. switchPage
 * detaches both pages, loads the flip frames and stores the new page with the instrument. idle
 * then moves position_ by direction_ as time passes, and at 0 or kOpenPosition it ends the flip,
 * picks the background and attaches the target page. drawBackground paints the background and,
 * during a flip, the current frame.
 */
#include "editor/panels/LumoBrakVpanel.h"

#include "editor/LumoBrakVGuiInterface.h"
#include "editor/LumoBrakVInterface.h"
#include "editor/panels/LumoBrakVClosedControlPanel.h"
#include "editor/panels/LumoBrakVKeyboardPanel.h"
#include "editor/panels/LumoBrakVOpenControlPanel.h"
#include "editor/panels/SkinPreference.h"
#include "editor/tables/PanelLayouts.h"
#include "editor/tables/ResourceIds.h"
#include "platform/gui/CBitmap.h"
#include "widgets/BitmapCache.h"

namespace tables = lumo::editor::tables;

LumoBrakVpanel::LumoBrakVpanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui)
    : APanel(instrument, gui), instrument_(instrument), gui_(gui) {
  skin_ = lumo::editor::readSkinPreference();
  if (gui_ != nullptr) gui_->setMainPanel(this);
  loadPictures();
  open_ = new LumoBrakVOpenControlPanel(instrument, gui);
  open_->setBounds(0, 0, kWidth, tables::kControlPanelHeight);
  closed_ = new LumoBrakVClosedControlPanel(instrument, gui);
  closed_->setBounds(0, 0, kWidth, tables::kControlPanelHeight);
  // Any nonzero page counts as open; without an instrument getPage gives 0, so the closed page is
  // shown.
  if (getPage() != 0) {
    background_ = openBackground_;
    addChild(open_);
    position_ = kOpenPosition;
  } else {
    background_ = closedBackground_;
    addChild(closed_);
    position_ = 0;
  }
  keyboard_ = new LumoBrakVKeyboardPanel(instrument, gui);
  keyboard_->setBounds(0, tables::kKeyboardPanelTop, kWidth, tables::kKeyboardPanelHeight);
  addChild(keyboard_);
}

LumoBrakVpanel::~LumoBrakVpanel() {
  // The main panel is cleared only while it still points at this panel, so another panel
  // registered there is left alone.
  if (gui_ != nullptr && gui_->getMainPanel() == this) gui_->setMainPanel(nullptr);
  // This panel owns both pages and the keyboard, and deletes each of them whether or not it is
  // currently a child.
  for (AComponent* panel : {static_cast<AComponent*>(closed_), static_cast<AComponent*>(open_),
                            static_cast<AComponent*>(keyboard_)}) {
    removeChild(panel);
    delete panel;
  }
}

void LumoBrakVpanel::loadPictures() {
  // The flip's frames (17 MB) are fetched when a flip starts.
  flipFrames_.fill(nullptr);
  // Picture ids are offset by the skin, so skin 100 takes kOpenBackground + 100.
  openBackground_ = BitmapCache::getBitmap(tables::kOpenBackground + skin_);
  closedBackground_ = BitmapCache::getBitmap(tables::kClosedBackground + skin_);
}

int LumoBrakVpanel::getPage() const { return instrument_ != nullptr ? instrument_->getPanelPage() : 0; }

void LumoBrakVpanel::updateBackground() { background_ = getPage() != 0 ? openBackground_ : closedBackground_; }

void LumoBrakVpanel::reloadSkin() {
  skin_ = lumo::editor::readSkinPreference();
  loadPictures();
  updateBackground();
  invalidate();
}

void LumoBrakVpanel::switchPage(int page) {
  // The target is stored when a flip starts, so asking again for the page a flip is heading to
  // does nothing.
  if (page == getPage()) return;
  if (page == 0) open_->closePopup(nullptr);
  // Neither page is a child during the flip; idle attaches the target page when the flip ends.
  removeChild(closed_);
  removeChild(open_);
  // -1 makes the next idle only take the start time, so the first step is measured from then.
  lastStepMs_ = -1;
  direction_ = page == 1 ? 1 : -1;
  for (int i = 0; i < kFlipFrames; ++i) {
    flipFrames_[static_cast<std::size_t>(i)] = BitmapCache::getBitmap(tables::kPageFlipFrames + skin_ + i);
  }
  // The page is stored before the animation runs, so getPage and updateBackground already see the
  // target during the flip.
  if (instrument_ != nullptr) instrument_->setPanelPage(page);
}

void LumoBrakVpanel::idle() {
  if (direction_ != 0) {
    const std::int64_t now = timeMs();
    if (lastStepMs_ == -1) {
      lastStepMs_ = now;
      return;
    }
    // Elapsed time rounds to the nearest step: 149 ms gives (149 + 50) / 100 = 1 step and 150 ms
    // gives 2, so a slow idle can skip frames.
    const int steps = static_cast<int>((now - lastStepMs_ + kFlipStepMs / 2) / kFlipStepMs);
    const int next = position_ + steps * direction_;
    if (next != position_) {
      lastStepMs_ = now;
      position_ = next;
      // An overshoot is clamped: at position 1 with two steps down, next is -1, which becomes 0
      // and attaches the closed page.
      if (next <= 0) {
        position_ = 0;
        direction_ = 0;
        updateBackground();
        addChild(closed_);
      } else if (next >= kOpenPosition) {
        position_ = kOpenPosition;
        direction_ = 0;
        updateBackground();
        addChild(open_);
      }
      invalidate();
    }
  }
  APanel::idle();
}

void LumoBrakVpanel::drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) {
  // Alpha is clamped before narrowing, so 300 draws as 255 instead of wrapping.
  const auto a = static_cast<unsigned char>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
  if (background_ != nullptr) {
    background_->drawAlphaBlend(context, area, CPoint(getX() + offset.h, getY() + offset.v + tables::kToolBarHeight),
                                a);
  }
  // Positions 1..10 map to frames 0..9; the end positions 0 and 11 show no frame.
  if (direction_ != 0 && position_ >= 1 && position_ <= kFlipFrames) {
    CBitmap* frame = flipFrames_[static_cast<std::size_t>(position_ - 1)];
    if (frame != nullptr && frame->isLoaded()) {
      // The frame covers the panel from y = -4 to 409, in drawing coordinates.
      const CRect target(area.left - offset.h, area.top - offset.v + tables::kPageFlipFrameTop,
                         area.left - offset.h + kWidth,
                         area.top - offset.v + tables::kPageFlipFrameTop + tables::kPageFlipFrameHeight);
      CRect clipped = target;
      // The source point moves by as much as clipping moved the target, so a partial redraw takes
      // the matching part of the frame.
      clipped.bound(area);
      if (!clipped.isEmpty()) {
        frame->drawAlphaBlend(context, clipped,
                              CPoint(clipped.left - target.left, clipped.top - target.top), a);
      }
    }
  }
}

void LumoBrakVpanel::keyOn(int note) { keyboard_->keyOn(note); }
void LumoBrakVpanel::keyOff(int note) { keyboard_->keyOff(note); }
