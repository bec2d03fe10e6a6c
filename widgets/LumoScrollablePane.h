#pragma once
// A pane that shows a rectangle of model coordinates (xMin..xMax by
// yMin..yMax, y growing upwards) in its content area, with a horizontal
// scroll bar along its bottom and a vertical one along its right edge. Each
// bar is a track with a thumb, then a small zoom area with a handle: zoom 1
// shows the whole range, zoom 0 one model unit. Subclasses draw and edit in
// model coordinates only (paintContent and the onPane... handlers); the
// pane converts, clips to the content, scrolls by itself while a drag
// leaves the content, and pops up the subclass's option menu on a click of
// the right button alone.

#include "platform/gui/CColor.h"
#include "platform/gui/CControl.h"
#include "widgets/AComponent.h"

class COptionMenu;

class LumoScrollablePane : public AComponent, public CControlListener {
 public:
  // No colour: the panel shows behind the content.
  static constexpr CColor kNoBackground = CColor(255, 255, 255, 0);

  LumoScrollablePane(int width, int height, float xMin, float xMax, float yMin, float yMax, int horizontalBarHeight,
                     int verticalBarWidth, const CColor& background, const CColor& track, const CColor& thumb,
                     const CColor& spare, const CColor& zoomHandle, const CColor& corner);
  ~LumoScrollablePane() override;

  // ---- AComponent ----
  void setBounds(int x, int y, int width, int height) override;
  void drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) override;
  void paint(CDrawContext* context, int ox, int oy) override;
  bool onMouseOver(int x, int y) override;
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;

  // ---- the pane ----
  // New model rectangle; the view goes back to vertical middle, left edge.
  virtual void setRange(float xMin, float xMax, float yMin, float yMax);
  // Draws the visible window, whose edges are given in model coordinates.
  virtual void paintContent(float xLeft, float xRight, float yBottom, float yTop, int width, int height) = 0;
  // Model coordinates; true asks for a repaint.
  virtual bool onPaneMouseDown(float x, float y, int buttons) = 0;
  virtual bool onPaneMouseUp(float x, float y, int buttons) = 0;
  virtual bool onPaneMouseOver(float x, float y, int buttons) = 0;
  virtual bool onPaneMouseDrag(float x, float y, int buttons) = 0;
  // An entry of the option menu was chosen (counted without separators).
  virtual void menuItemChosen(int index) {}

  // ---- the option menu's answers ----
  void valueChanged(CControl* control) override;
  void controlEndEdit(CControl* control) override;

  // ---- drawing for paintContent (model coordinates) ----
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void drawMarker(float x, float y, int radius, bool filled);
  // points: x, y pairs.
  void drawPolygon(const float* points, int count, bool filled);
  void setFillColor(const CColor& color);
  void setFrameColor(const CColor& color);
  void setLineWidth(int width);

  // ---- conversions ----
  // The drawing-context pixel of a model point (while painting).
  CPoint modelToPixel(float x, float y) const;
  // The model point of a pixel of the pane (its top-left corner is 0, 0).
  void pixelToModel(int px, int py, float& x, float& y) const;

  // ---- view state ----
  float xMin() const { return xMin_; }
  float xMax() const { return xMax_; }
  float yMin() const { return yMin_; }
  float yMax() const { return yMax_; }
  float horizontalZoom() const { return zoomX_; }
  float verticalZoom() const { return zoomY_; }
  float horizontalScroll() const { return scrollX_; }
  float verticalScroll() const { return scrollY_; }
  void setHorizontalZoom(float zoom);
  void setVerticalZoom(float zoom);
  void setHorizontalScroll(float scroll);
  void setVerticalScroll(float scroll);
  void setZoomFractions(float horizontal, float vertical);
  // The visible share of each range.
  float visibleX() const;
  float visibleY() const;
  int contentWidth() const { return static_cast<int>(contentWidth_); }
  int contentHeight() const { return static_cast<int>(contentHeight_); }

 protected:
  // Set and owned by the subclass, which releases it (and clears its
  // listener) in its own destructor.
  COptionMenu* optionMenu_ = nullptr;

  // The context of the paint in progress (null outside a paint) and where
  // the pane's top-left corner is drawn in it.
  CDrawContext* drawContext() const { return context_; }
  int drawOriginX() const { return originX_; }
  int drawOriginY() const { return originY_; }
  const CColor& backgroundColor() const { return background_; }

 private:
  struct Bar {
    float track;      // length in pixels
    int thumb;        // length in pixels
    int thumbStart;   // pixels from the track's start
  };
  Bar horizontalBar() const;
  Bar verticalBar() const;
  void initialise(float xMin, float xMax, float yMin, float yMax);
  void clampIntoContent(int& x, int& y) const;

  float rangeX_ = 1.0f;
  float rangeY_ = 1.0f;
  float xMin_ = 0.0f;
  float xMax_ = 1.0f;
  float yMin_ = 0.0f;
  float yMax_ = 1.0f;
  CColor background_;
  float zoomFractionY_ = 0.2f;
  float zoomFractionX_ = 0.2f;
  float zoomY_ = 0.0f;
  float zoomX_ = 0.0f;
  float contentWidth_ = 0.0f;
  float contentHeight_ = 0.0f;
  float verticalBarWidth_;
  float horizontalBarHeight_;
  float scrollY_ = 0.5f;
  float scrollX_ = 0.0f;
  bool thumbDragY_ = false;
  bool thumbDragX_ = false;
  int thumbGrab_ = 0;
  bool zoomDragY_ = false;
  bool zoomDragX_ = false;
  CColor track_;
  CColor thumb_;
  CColor spare_;
  CColor zoomHandle_;
  CColor corner_;
  CDrawContext* context_ = nullptr;
  int originX_ = 0;
  int originY_ = 0;
  bool pressed_ = false;
  bool contentPressed_ = false;
  bool menuOpened_ = false;
};
