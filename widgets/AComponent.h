#pragma once
// The base of every widget of the editor's own widget tree.
//
// The whole tree lives inside one toolkit control (AFrame). A widget keeps
// its bounds in the coordinates of its parent panel and a clean flag: a
// widget that changed clears the flag (invalidate) and is repainted at the
// next draw; a clean widget is not drawn again. Mouse handlers receive the
// widget's own coordinates (0, 0 is its top-left corner) and the toolkit's
// button word (kLButton, kRButton, kShift, kControl, kAlt of CView.h), and
// answer true when they took the event.
//
// Widgets live on the GUI thread only: drawing, mouse, idle and the
// parameter changes the GUI interface delivers to them.

#include <cstdint>

#include "platform/gui/CGeometry.h"
#include "platform/gui/CView.h"  // the button word: kLButton, kRButton, kShift, kControl, kAlt
#include "platform/vst2/VstInterface.h"

class AFrame;
class APanel;
class CDrawContext;

// Told after the user operated a widget (a drag ended, a switch was clicked,
// a choice was made).
class IComponentOperationListener {
 public:
  virtual void componentOperated(int tag, int parameter) = 0;

 protected:
  ~IComponentOperationListener() = default;
};

// Wall-clock milliseconds: seconds since 1970 x 1000 plus the milliseconds.
std::int64_t currentTimeMs();

// `a` becomes the bounding box of a and b. An empty a becomes b; an empty b
// leaves a as it was.
void unionRect(CRect& a, const CRect& b);

class AComponent {
 public:
  AComponent() = default;
  // Leaves its parent panel first, so no panel keeps a pointer to it.
  virtual ~AComponent();
  AComponent(const AComponent&) = delete;
  AComponent& operator=(const AComponent&) = delete;

  // ---- place and size (parent coordinates) ----
  virtual void setBounds(int x, int y, int width, int height);
  virtual void setPosition(int x, int y);
  // Whether the point (parent coordinates) lies inside.
  virtual bool hitTest(int px, int py) const;
  // The frame hosting the tree, null outside one.
  virtual AFrame* getFrame() const;
  // Position in root coordinates; with `screen`, in the coordinates of the
  // toolkit frame that holds the tree's AFrame.
  virtual int getAbsoluteX(bool screen) const;
  virtual int getAbsoluteY(bool screen) const;

  // ---- drawing; (ox, oy) is where the widget's top-left corner is drawn ----
  // Draws the part inside `area` (the caller has set the clip).
  virtual void drawClipped(CDrawContext* context, int ox, int oy, const CRect& area);
  virtual void paint(CDrawContext* context, int ox, int oy) = 0;
  // Paints the widget when it is not clean and adds what it painted to
  // `painted` (the area repainted so far in this pass, drawing coordinates).
  virtual void drawIfDirty(CDrawContext* context, int ox, int oy, CRect& painted);
  virtual bool isClean() const { return clean_; }

  // ---- time and events ----
  virtual void idle() {}
  virtual void mouseEntered() { hovered_ = true; }
  virtual void mouseExited() { hovered_ = false; }
  virtual bool onMouseOver(int x, int y) { return false; }
  virtual bool onMouseDrag(int x, int y, int buttons) { return false; }
  virtual bool onMouseDown(int x, int y, int buttons) { return false; }
  virtual bool onMouseUp(int x, int y, int buttons) { return false; }
  virtual bool onMouseLeave() { return false; }
  // The frame hands the tree no wheel or key events; these stay for widgets
  // that someone drives directly.
  virtual bool onWheel(int x, int y, float distance) { return false; }
  virtual bool onKeyDown(VstKeyCode& key) { return false; }
  virtual bool onKeyUp(VstKeyCode& key) { return false; }
  virtual AComponent* componentAt(int x, int y) { return this; }
  // The editor window's place in its parent window, passed down at every idle.
  virtual void onMouseLocation(int x, int y) {}

  // ---- state ----
  virtual void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  virtual bool isVisible() const { return visible_; }
  virtual void setVisible(bool visible);

  int getX() const { return x_; }
  int getY() const { return y_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // The bounds in parent coordinates.
  CRect getBounds() const { return CRect(x_, y_, x_ + width_, y_ + height_); }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  APanel* getParent() const { return parent_; }
  void setParent(APanel* parent) { parent_ = parent; }
  // The next draw repaints the widget.
  void invalidate() { clean_ = false; }
  void setClean(bool clean) { clean_ = clean; }
  bool isHovered() const { return hovered_; }
  void setOperationListener(IComponentOperationListener* listener) { operationListener_ = listener; }
  IComponentOperationListener* getOperationListener() const { return operationListener_; }

  // Milliseconds of the clock that times hover delays, double clicks and
  // animations: the toolkit frame's clock while the tree is in a frame (tests
  // set it), currentTimeMs() otherwise.
  std::int64_t timeMs() const;

 protected:
  // componentOperated (tag, parameter) on the operation listener, if any.
  void notifyOperated(int parameter);

  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  int tag_ = 0;
  APanel* parent_ = nullptr;
  bool clean_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  IComponentOperationListener* operationListener_ = nullptr;
  bool hovered_ = false;
};
