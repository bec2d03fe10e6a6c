/*
 * Keeps one option menu for the field's whole life, fills it from the look and shows it in the
 * toolkit frame on a click. The menu answers through the CControlListener callbacks, which hide it
 * and apply the chosen index. The selection is an index into the look's items, -1 while a
 * placeholder is shown.
 */
#include "widgets/AChoice.h"

#include <algorithm>

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/COptionMenu.h"
#include "widgets/AFrame.h"
#include "widgets/APanel.h"
#include "widgets/ChoiceDescriptor.h"
#include "widgets/GuiInterface.h"
#include "widgets/InstrumentInterface.h"

AChoice::AChoice(const ChoiceDescriptor* look, AChoiceListener* listener) : listener_(listener), look_(look) {
  createMenu();
}

AChoice::AChoice(const ChoiceDescriptor* look, InstrumentInterface* instrument, int parameter)
    : instrument_(instrument), parameter_(parameter), bound_(true), look_(look) {
  createMenu();
  if (instrument_ != nullptr) {
    // Registered as receptor so that later parameter changes reach parameterChanged; the current
    // value is read once here and truncated to int.
    if (GuiInterface* gui = instrument_->getGuiInterface()) gui->registerReceptor(parameter_, this);
    setSelectedValue(static_cast<int>(instrument_->getParameter(parameter_)));
  }
}

AChoice::~AChoice() {
  if (AFrame* frame = getFrame()) frame->hideVSTGUIView(menu_);
  // Detached before the menu's reference is released, so the menu keeps no pointer to this choice.
  menu_->setListener(nullptr);
  menu_->forget();
}

void AChoice::createMenu() {
  menu_ = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0);
  menu_->setNbItemsPerColumn(kItemsPerColumn);
  rebuildMenu();
}

void AChoice::rebuildMenu() {
  menu_->removeAllEntry();
  for (int i = 0; i < look_->count(); ++i) {
    const std::string label = look_->labelAt(i);
    // One entry per label keeps menu index equal to item index; "-GFilters" becomes the disabled
    // entry "Filters".
    if (label.rfind("-G", 0) == 0) menu_->addEntry(label.substr(2), -1, kMenuItemDisabled);
    else menu_->addEntry(label);
  }
}

std::string AChoice::getSelectedLabel() const { return selected_ < 0 ? placeholder_ : look_->labelAt(selected_); }

void AChoice::clearSelection(const std::string& placeholder) {
  // Already cleared with the same text: no repaint.
  if (selected_ < 0 && placeholder == placeholder_) return;
  selected_ = -1;
  placeholder_ = placeholder;
  invalidate();
}

void AChoice::setSelectedValue(int value) {
  const int index = look_->indexOfValue(value);
  if (index == selected_) return;
  // With an empty look, max(0, -1) is 0, so the index is clamped to 0.
  selected_ = std::clamp(index, 0, std::max(0, look_->count() - 1));
  invalidate();
}

void AChoice::parameterChanged(int id, float value) { setSelectedValue(static_cast<int>(value)); }

bool AChoice::onMouseDown(int x, int y, int buttons) {
  if (!enabled_) return true;
  AFrame* frame = getFrame();
  if (frame == nullptr) return true;
  // The menu is a view of the toolkit frame: placed in its coordinates.
  const int left = getAbsoluteX(true);
  const int top = getAbsoluteY(true);
  // A zero-size rectangle at the field's top-left in frame coordinates only places the menu.
  menu_->setViewSize(CRect(left, top, left, top), false);
  frame->showVSTGUIView(menu_);
  return true;
}

void AChoice::valueChanged(CControl* control) {
  AFrame* frame = getFrame();
  if (control == nullptr) {
    if (frame != nullptr) frame->hideVSTGUIView(menu_);
    return;
  }
  // Read before the menu is hidden; an index outside the items changes nothing, but the menu is
  // still reset below.
  const int chosen = static_cast<int>(menu_->getValue());
  if (frame != nullptr) frame->hideVSTGUIView(menu_);
  if (chosen >= 0 && chosen < look_->count()) {
    selected_ = chosen;
    if (listener_ != nullptr) listener_->choiceChanged(this, chosen);
    if (bound_ && instrument_ != nullptr)
      instrument_->setParameter(parameter_, static_cast<float>(look_->valueAt(chosen)));
    invalidate();
    notifyOperated(parameter_);
  }
  menu_->looseFocus();
  menu_->setDirty(false);
}

void AChoice::controlEndEdit(CControl* control) {
  if (AFrame* frame = getFrame()) frame->hideVSTGUIView(menu_);
}

void AChoice::paint(CDrawContext* context, int ox, int oy) {
  drawClipped(context, ox, oy, CRect(ox, oy, ox + width_ - 1, oy + height_ - 1));
}

void AChoice::drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) {
  if (!visible_) return;
  context->setFontColor(enabled_ ? look_->enabledColor : look_->disabledColor);
  context->setFrameColor(kBlackCColor);
  context->setFont(look_->font, look_->fontSize, look_->fontStyle);
  const CRect rect(ox, oy, ox + width_, oy + height_);
  if (look_->background != nullptr) {
    look_->background->draw(context, area, CPoint(area.left - ox, area.top - oy));
  } else if (parent_ != nullptr) {
    // The offset adds x_ and y_, so the parent's background is sampled at this field's place in
    // the parent.
    parent_->drawBackground(context, area, CPoint(area.left - ox + x_, area.top - oy + y_), 255);
  } else {
    context->setLineWidth(1);
    context->drawRect(CRect(rect.left, rect.top, rect.right - 1, rect.bottom - 1), kDrawStroked);
  }
  context->drawString(getSelectedLabel(), rect, false, kCenterText);
}
