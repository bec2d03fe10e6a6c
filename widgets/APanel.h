#pragma once
// A widget that holds widgets: it routes drawing, mouse events and idle to
// its children and, at the root of the tree, shows at most one popup window
// above everything.
//
// Drawing. A panel repaints only what changed: when the panel itself is
// dirty it paints everything; otherwise it repaints the areas its children
// left (removed children, closed popups) and every dirty child, and it
// repaints a clean child too when the child touches an area repainted
// earlier in the same pass (a later child lies on top).
//
// Mouse. Children are tried topmost first; a popup is tried before them.
// The child that took the mouse-down (the entered child) receives the drags
// and the mouse-up. Only the mouse-down looks at visibility; disabled and
// invisible widgets get their events and decide themselves.
//
// Popups. showPopup climbs to the root, converting the popup's position to
// root coordinates; the root keeps it inside the frame and shows it.
// Transient popups (value and name popups) never replace a window that is
// not transient (the MIDI-learn and curve-editor windows). A popup belongs
// to whoever made it; closing it does not delete it.

#include "platform/gui/CGeometry.h"
#include "widgets/AComponent.h"
#include "widgets/AContainer.h"

class AButton;
class AWindow;
class GuiInterface;
class InstrumentInterface;

class APanel : public AComponent, public AContainer {
 public:
  APanel(InstrumentInterface* instrument, GuiInterface* gui);
  ~APanel() override;

  // ---- AComponent ----
  AFrame* getFrame() const override;
  int getAbsoluteX(bool screen) const override;
  int getAbsoluteY(bool screen) const override;
  void drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) override;
  void paint(CDrawContext* context, int ox, int oy) override;
  void drawIfDirty(CDrawContext* context, int ox, int oy, CRect& painted) override;
  // False while the panel, a child or a shown popup is dirty, or while an
  // area left by a child or a popup waits to be repainted.
  bool isClean() const override;
  void idle() override;
  void mouseExited() override;
  bool onMouseOver(int x, int y) override;
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  bool onMouseLeave() override;
  AComponent* componentAt(int x, int y) override;
  void onMouseLocation(int x, int y) override;
  // Passes the value to every child; the panel itself stays visible.
  void setVisible(bool visible) override;

  // ---- AContainer ----
  // Also remembers the child's area for the next draw.
  void removeChild(AComponent* child) override;
  void childChanged(AComponent* child) override;

  // ---- panel ----
  // Fills `area` (drawing coordinates) with what the panel shows behind its
  // children; `offset` is the area's top-left corner inside the panel and
  // alpha 255 is opaque. A panel without a picture of its own shows its
  // parent's; the root shows nothing.
  virtual void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha);
  // Drawn over the children; nothing here.
  virtual void drawForeground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha);
  // Paints the shown popup, if any, and adds its area (panel coordinates) to `painted`.
  virtual void drawPopup(CDrawContext* context, int ox, int oy, CRect& painted);
  virtual void setFrame(AFrame* frame) { frame_ = frame; }
  virtual bool showPopup(AWindow* popup);
  // Closes `popup`, or whichever popup is shown for null.
  virtual void closePopup(AWindow* popup);
  // The popup shown by this panel or, failing that, by its ancestors.
  virtual AWindow* getPopup() const;
  virtual void setAutoScroll(bool autoScroll);

  // Creates a button of the GUI interface's button look `lookIndex`, places
  // it at (x, y) and adds it as a child (the panel does not own it).
  AButton* addButton(int lookIndex, int x, int y);

  InstrumentInterface* getInstrumentInterface() const { return instrument_; }
  GuiInterface* getGuiInterface() const { return gui_; }
  AComponent* getEnteredChild() const { return entered_; }
  AComponent* getHoverChild() const { return hover_; }
  // The area (panel coordinates) repainted at the next draw although
  // nothing in it is dirty; (-1, -1, -1, -1) for none.
  const CRect& getDirtyArea() const { return dirtyArea_; }

 protected:
  void childLeaving(AComponent* child) override;
  // Marks the panel and everything below it clean (after a whole repaint).
  void markSubtreeClean();
  // What a child receives as its drawing origin and where it lies.
  static CRect childArea(const AComponent* child, int ox, int oy);

 private:
  void enter(AComponent* child);
  bool isRoot() const { return parent_ == nullptr; }

  AWindow* popup_ = nullptr;
  AComponent* entered_ = nullptr;
  AFrame* frame_ = nullptr;
  AComponent* hover_ = nullptr;
  GuiInterface* gui_;
  InstrumentInterface* instrument_;
  bool paintGuard_ = false;
  bool dirtyDrawGuard_ = false;
  bool idleGuard_ = false;
  CRect dirtyArea_ = CRect::none();
};
