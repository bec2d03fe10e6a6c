#pragma once
// A menu control: entries with text, separators ("-"), disabled and checked
// entries, and submenus. A click on the control (or takeFocus) pops the menu
// up through the GUI presenter and returns once the user chose or dismissed
// it.
//
// The menu's value is its current entry index (separators counted). When the
// user chooses an entry, the menu that holds it (the menu itself or one of
// its submenus) takes the index as its value and its listener hears
// valueChanged with that menu; a submenu without a listener reports through
// the listener of the menu that was popped up. getLastItemMenu tells which
// menu answered. A dismissed menu changes nothing and reports no value; the
// listener of the popped-up menu hears controlBeginEdit before and
// controlEndEdit after the popup in both cases.
//
// Submenus: addEntry(submenu, title) takes over the caller's reference; the
// menu releases its submenus when it is destroyed.

#include <string>
#include <vector>

#include "platform/gui/CColor.h"
#include "platform/gui/CControl.h"
#include "platform/gui/CFontDesc.h"

// Entry flags.
enum : long {
  kMenuItemDisabled = 1 << 0,
  kMenuItemTitle = 1 << 1,
  kMenuItemChecked = 1 << 2,
  kMenuItemSeparator = 1 << 3,
};

// Menu styles.
enum : long {
  // Entries show their own check marks (they always do in this kit).
  kMenuMultipleCheckStyle = 1 << 0,
  // The current entry is shown with a check mark.
  kMenuCheckStyle = 1 << 10,
  // The control shows its pictures only, no entry text.
  kMenuNoTextStyle = 1 << 11,
};

class COptionMenu : public CControl {
 public:
  struct Entry {
    std::string text;
    long flags = 0;
    COptionMenu* submenu = nullptr;
  };

  COptionMenu(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr,
              CBitmap* backgroundWhenOpen = nullptr, long style = 0);
  ~COptionMenu() override;

  // ---- entries ----
  // Inserts at index (appends when index is -1 or past the end). The text
  // "-" makes a separator. Answers false for a null text.
  bool addEntry(const std::string& text, long index = -1, long flags = 0);
  bool addEntry(COptionMenu* submenu, const std::string& title);
  bool addSeparator(long index = -1) { return addEntry("-", index); }
  bool removeEntry(long index);
  void removeAllEntry();
  long getNbEntries() const { return static_cast<long>(entries_.size()); }
  const Entry* getEntry(long index) const;
  std::string getEntryText(long index) const;
  COptionMenu* getSubMenu(long index) const;
  bool isSeparator(long index) const;

  void checkEntry(long index, bool checked);
  void checkEntryAlone(long index);
  bool isCheckEntry(long index) const;
  // Whether the popup list shows a tick at the entry: a checked entry, or the
  // current entry of a menu with kMenuCheckStyle (a submenu's entry too).
  bool showsTick(long index) const;
  void setEntryEnabled(long index, bool enabled);
  bool isEntryEnabled(long index) const;

  // ---- current entry ----
  // With countSeparators false the index counts entries other than separators.
  bool setCurrent(long index, bool countSeparators = true);
  long getCurrent() const;
  long getCurrentIndex(bool countSeparators = true) const;
  // Index counted with separators for an index counted without them (-1 when none).
  long indexWithSeparators(long indexWithoutSeparators) const;
  // The menu that answered the last popup and the index chosen in it.
  COptionMenu* getLastItemMenu(long& index) const;

  // ---- look ----
  void setNbItemsPerColumn(long count) { itemsPerColumn_ = count; }
  long getNbItemsPerColumn() const { return itemsPerColumn_; }
  void setStyle(long style) { style_ = style; }
  long getStyle() const { return style_; }
  void setFont(CFontDesc* font);
  const CFontDesc* getFont() const { return font_; }
  void setFontColor(const CColor& color) { fontColor_ = color; }
  const CColor& getFontColor() const { return fontColor_; }
  void setBackColor(const CColor& color) { backColor_ = color; }
  const CColor& getBackColor() const { return backColor_; }
  void setBackgroundWhenOpen(CBitmap* bitmap);
  bool isOpen() const { return open_; }

  // ---- behaviour ----
  // Pops the menu up now; true when the user chose an entry.
  bool popup();
  void takeFocus() override;
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  void draw(CDrawContext* context) override;

 private:
  std::vector<Entry> entries_;
  COptionMenu* lastMenu_ = nullptr;
  long lastIndex_ = -1;
  long itemsPerColumn_ = -1;
  long style_;
  CFontDesc* font_;
  CColor fontColor_ = kWhiteCColor;
  CColor backColor_ = kBlackCColor;
  CBitmap* backgroundWhenOpen_ = nullptr;
  bool open_ = false;
  bool popping_ = false;
};
