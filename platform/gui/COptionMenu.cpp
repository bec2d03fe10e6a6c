/*
 * Keeps the menu's entries in a vector whose positions are the indices every method takes,
 * separators included. The control's value holds the current index, or -1 for none. popup hands
 * the whole menu tree to the GUI presenter, which runs its own loop and returns the chosen menu
 * and index, or nothing when dismissed. The chosen menu then takes the index as its value and a
 * listener is told, between beginEdit and endEdit. Submenus are released with forget as their
 * entries go, and the font and open picture are released in the destructor.
 */
#include "platform/gui/COptionMenu.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/GuiPresenter.h"

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* backgroundWhenOpen, long style)
    : CControl(size, listener, tag, background), style_(style), font_(kNormalFontSmall) {
  font_->remember();
  setBackgroundWhenOpen(backgroundWhenOpen);
}

COptionMenu::~COptionMenu() {
  // Releases each submenu through removeEntry before the menu itself goes.
  removeAllEntry();
  if (backgroundWhenOpen_ != nullptr) backgroundWhenOpen_->forget();
  // setFont refuses null, so font_ only ever holds the constructor's font or one passed in later.
  font_->forget();
}

bool COptionMenu::addEntry(const std::string& text, long index, long flags) {
  Entry entry{text, flags, nullptr};
  if (text == "-") entry.flags |= kMenuItemSeparator;
  // Out-of-range indices append: with three entries, index 5 or -1 both insert at position 3.
  if (index < 0 || index > getNbEntries()) index = getNbEntries();
  entries_.insert(entries_.begin() + index, entry);
  return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, const std::string& title) {
  // Refuses a null submenu and the menu itself; no reference is taken, so the caller's reference
  // becomes the menu's.
  if (submenu == nullptr || submenu == this) return false;
  entries_.push_back(Entry{title, 0, submenu});
  return true;
}

bool COptionMenu::removeEntry(long index) {
  if (index < 0 || index >= getNbEntries()) return false;
  // Reads the submenu before erase, which invalidates the element, and releases it only after the
  // entry is gone.
  COptionMenu* submenu = entries_[static_cast<std::size_t>(index)].submenu;
  entries_.erase(entries_.begin() + index);
  if (submenu != nullptr) submenu->forget();
  return true;
}

void COptionMenu::removeAllEntry() {
  while (!entries_.empty()) removeEntry(getNbEntries() - 1);
  // The last answering menu may have been one of the submenus just released, so the record is
  // cleared too.
  lastMenu_ = nullptr;
  lastIndex_ = -1;
}

const COptionMenu::Entry* COptionMenu::getEntry(long index) const {
  return index >= 0 && index < getNbEntries() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

std::string COptionMenu::getEntryText(long index) const {
  const Entry* e = getEntry(index);
  return e != nullptr ? e->text : std::string();
}

COptionMenu* COptionMenu::getSubMenu(long index) const {
  const Entry* e = getEntry(index);
  return e != nullptr ? e->submenu : nullptr;
}

bool COptionMenu::isSeparator(long index) const {
  const Entry* e = getEntry(index);
  return e != nullptr && (e->flags & kMenuItemSeparator) != 0;
}

void COptionMenu::checkEntry(long index, bool checked) {
  if (index < 0 || index >= getNbEntries()) return;
  long& flags = entries_[static_cast<std::size_t>(index)].flags;
  flags = checked ? (flags | kMenuItemChecked) : (flags & ~kMenuItemChecked);
}

void COptionMenu::checkEntryAlone(long index) {
  // An index out of range unchecks every entry.
  for (long i = 0; i < getNbEntries(); ++i) checkEntry(i, i == index);
}

bool COptionMenu::isCheckEntry(long index) const {
  const Entry* e = getEntry(index);
  return e != nullptr && (e->flags & kMenuItemChecked) != 0;
}

bool COptionMenu::showsTick(long index) const {
  if (isCheckEntry(index)) return true;
  // index >= 0 keeps -1, the value of a menu with no current entry, from matching.
  return (style_ & kMenuCheckStyle) != 0 && index >= 0 && index == getCurrent() && !isSeparator(index);
}

void COptionMenu::setEntryEnabled(long index, bool enabled) {
  if (index < 0 || index >= getNbEntries()) return;
  long& flags = entries_[static_cast<std::size_t>(index)].flags;
  flags = enabled ? (flags & ~kMenuItemDisabled) : (flags | kMenuItemDisabled);
}

bool COptionMenu::isEntryEnabled(long index) const {
  const Entry* e = getEntry(index);
  // Separators and titles count as disabled, and so does any index out of range.
  return e != nullptr && (e->flags & (kMenuItemDisabled | kMenuItemSeparator | kMenuItemTitle)) == 0;
}

bool COptionMenu::setCurrent(long index, bool countSeparators) {
  // Example: with entries A, -, B, setCurrent(1, false) maps to index 2, so the value becomes 2; a
  // miss sets -1 and answers false.
  const long i = countSeparators ? index : indexWithSeparators(index);
  setValue(static_cast<float>(i < 0 || i >= getNbEntries() ? -1 : i));
  return i >= 0 && i < getNbEntries();
}

long COptionMenu::getCurrent() const { return static_cast<long>(value_); }

long COptionMenu::getCurrentIndex(bool countSeparators) const {
  const long current = getCurrent();
  if (countSeparators || current < 0 || current >= getNbEntries()) return current;
  long separators = 0;
  // Example: with A, -, B and current 2, one separator lies before it, giving 1.
  for (long i = 0; i < current; ++i) separators += isSeparator(i) ? 1 : 0;
  return current - separators;
}

long COptionMenu::indexWithSeparators(long indexWithoutSeparators) const {
  long counted = -1;
  for (long i = 0; i < getNbEntries(); ++i) {
    if (isSeparator(i)) continue;
    if (++counted == indexWithoutSeparators) return i;
  }
  return -1;
}

COptionMenu* COptionMenu::getLastItemMenu(long& index) const {
  index = lastIndex_;
  return lastMenu_;
}

void COptionMenu::setFont(CFontDesc* font) {
  if (font == nullptr || font == font_) return;
  font->remember();
  font_->forget();
  font_ = font;
  setDirty();
}

void COptionMenu::setBackgroundWhenOpen(CBitmap* bitmap) {
  if (bitmap == backgroundWhenOpen_) return;
  if (bitmap != nullptr) bitmap->remember();
  if (backgroundWhenOpen_ != nullptr) backgroundWhenOpen_->forget();
  backgroundWhenOpen_ = bitmap;
}

bool COptionMenu::popup() {
  CFrame* frame = getFrame();
  // popping_ stops a second popup from starting while one is running.
  if (frame == nullptr || popping_) return false;
  // A listener may drop the menu while it answers: keep it alive until done.
  remember();
  popping_ = true;
  open_ = true;
  invalid();
  // The list runs its own loop, in which the frame does not idle: show the
  // open face and take a tooltip away now, not after the list closes.
  frame->render();
  beginEdit();
  const auto choice = lumo::gui::presenter().popupMenu(*frame, *this, getFrameRect());
  // open_ drops before the redraw request so the closed picture comes back.
  open_ = false;
  popping_ = false;
  invalid();
  bool chosen = false;
  if (choice && choice->menu != nullptr) {
    chosen = true;
    lastMenu_ = choice->menu;
    lastIndex_ = choice->index;
    COptionMenu* answering = choice->menu;
    // The chosen menu's value is set before its listener is told, so valueChanged reads the new
    // index.
    answering->setValue(static_cast<float>(choice->index));
    CControlListener* listener = answering->getListener() != nullptr ? answering->getListener() : listener_;
    if (listener != nullptr) listener->valueChanged(answering);
  }
  endEdit();
  forget();
  return chosen;
}

void COptionMenu::takeFocus() { popup(); }

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const long& buttons) {
  if ((buttons & (kLButton | kRButton)) == 0) return kMouseEventNotHandled;
  popup();
  // Answers no tracking whether or not an entry was chosen, so no later mouse-up comes to the
  // menu.
  return kMouseDownHandledNoTracking;
}

void COptionMenu::draw(CDrawContext* context) {
  CBitmap* picture = open_ && backgroundWhenOpen_ != nullptr ? backgroundWhenOpen_ : background_;
  if (picture != nullptr) {
    if (getTransparency()) picture->drawTransparent(context, size_);
    else picture->draw(context, size_);
  }
  if ((style_ & kMenuNoTextStyle) != 0) return;
  const long current = getCurrent();
  // Nothing is drawn when there is no current entry or the current entry is a separator.
  if (current < 0 || current >= getNbEntries() || isSeparator(current)) return;
  context->setFont(font_);
  context->setFontColor(fontColor_);
  CRect textArea = size_;
  textArea.inset(2, 0);
  context->drawString(getEntryText(current), textArea, false, kCenterText);
}
