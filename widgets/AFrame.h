#pragma once
// The one toolkit control that hosts the widget tree: it owns the root
// panel, draws the tree into an offscreen picture of the root's size and
// copies that picture to the screen, turns the toolkit's mouse events into
// calls on the root in root coordinates, delivers hover and idle, and shows
// toolkit views (option menus) above the tree for the widgets.
//
// Coordinates: the control's size rectangle lies in its container's
// coordinates; the root's (0, 0) is the control's top-left corner.
//
// Events: mouse-down, drags and mouse-up reach the root; a drag reaches it
// only while the buttons and modifiers are those of the mouse-down, and a
// drag with the middle button alone reaches nothing. Hover reaches the root
// at idle, not while a button is held. Wheel and keys never reach the tree.
//
// Parameter changes that other threads hand to the GUI interface reach the
// widgets at the start of every idle.
//
// Redraw: at every idle the dirty widgets are repainted into the offscreen
// picture and only the area they cover is invalidated in the toolkit frame,
// which copies just that to the screen; an idle with nothing dirty copies
// nothing. A dirty flag on the control itself asks for no copy of its own.

#include <cstdint>

#include "platform/gui/CControl.h"

class APanel;
class COffscreenContext;
class CFrame;
class GuiInterface;
class InstrumentInterface;

class AFrame : public CControl, public CControlListener {
 public:
  AFrame(const CRect& size, CControlListener* listener, long tag, const CPoint& originOffset, CFrame* parentFrame,
         InstrumentInterface* instrument, GuiInterface* gui);
  // Deletes the root (and so the tree); takes a shown overlay view off the
  // toolkit frame without deleting it.
  ~AFrame() override;

  // ---- toolkit control ----
  void draw(CDrawContext* context) override;
  void setDirty(bool dirty = true) override;
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
  // Takes the turn (true with a root) and changes nothing.
  bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
  void valueChanged(CControl* control) override {}

  // ---- driven by the editor ----
  // Changes from other threads, hover at (x, y) (the last move point, host
  // coordinates), the tree's idle, and a redraw request when something is dirty.
  void idle(int x, int y);
  // The same at the last move point.
  void idle();
  // As idle, but the control's area is invalidated at once.
  void idleWithInvalid(int x, int y);
  bool keyDown(VstKeyCode& key);
  bool keyUp(VstKeyCode& key);
  bool wheelScroll(CDrawContext* context, const CPoint& where, float distance);
  bool isFrameControl() const { return true; }

  void setParentFrame(CFrame* frame) { parentFrame_ = frame; }
  CFrame* getParentFrame() const { return parentFrame_; }
  // Takes over the root and gives it this frame.
  void setRoot(APanel* root);
  APanel* getRoot() const { return root_; }
  // Editor close: the overlay view off, the tree hidden, the offscreen picture gone.
  void shutdown();

  // Shows `view` above the tree (replacing a shown one) and gives it the
  // focus, which pops an option menu up until the user chose or dismissed
  // it. The frame holds a reference of its own while the view is shown; the
  // view's creator keeps its own.
  void showVSTGUIView(CView* view);
  // Takes the shown view (only `view`, when given) off the toolkit frame.
  void hideVSTGUIView(CView* view = nullptr);
  CView* getOverlayView() const { return overlay_; }

  // The root's onMouseLocation, unchanged.
  void notifyMouseLocation(int x, int y);
  // The control's size rectangle, normalised, in its container's coordinates.
  CRect visibleRect() const;
  int getOriginX() const { return size_.left + origin_.h; }
  int getOriginY() const { return size_.top + origin_.v; }
  void setAutoScroll(bool autoScroll) { autoScroll_ = autoScroll; }
  bool getAutoScroll() const { return autoScroll_; }
  const CPoint& getLastMovePoint() const { return lastMove_; }
  bool isButtonDown() const { return buttonDown_; }
  InstrumentInterface* getInstrumentInterface() const { return instrument_; }
  GuiInterface* getGuiInterface() const { return gui_; }

  // Milliseconds of the toolkit frame's clock (the wall clock without one).
  std::int64_t now() const;

 private:
  void idleWork(int x, int y);
  // Repaints the dirty widgets into the offscreen picture and invalidates in
  // the toolkit frame the area repainted, unless `shownNow` (toolkit frame
  // coordinates: the part being drawn at this moment) holds it.
  void paintDirtyWidgets(const CRect& shownNow);
  int rootX(const CPoint& where) const { return where.h - size_.left; }
  int rootY(const CPoint& where) const { return where.v - size_.top; }

  CFrame* parentFrame_;
  CView* overlay_ = nullptr;
  APanel* root_ = nullptr;
  COffscreenContext* offscreen_ = nullptr;
  CPoint lastHover_;
  bool buttonDown_ = false;
  CPoint origin_;
  InstrumentInterface* instrument_;
  GuiInterface* gui_;
  bool autoScroll_ = false;
  CPoint lastDrag_;
  CPoint lastMove_;
  long buttonsAtDown_ = 0;
};
