#pragma once
// A pane that edits one curve: points on a fixed x grid, drawn as a
// staircase that holds each value until the next point. The right-click
// menu picks the drawing tool: "Free Drawing", "Eraser", "Line", "Parable"
// (a bent chord, drawn in two phases: press-drag-release draws the chord,
// moving the mouse then bends it, the next release fixes it), "Noise",
// "Sine", "Square". Every release tells the subclass (curveEdited).
//
// The grid has one point per pixel of the pane's width at full view. A
// pane is usable from its construction on, over 0..1 x 0..1, until the
// subclass gives its own range.

#include <array>
#include <cstdint>
#include <map>

#include "widgets/LumoScrollablePane.h"

class ACurveToolListener {
 public:
  virtual void toolChanged(int menuIndex) = 0;
  virtual void setUndoAvailable(bool available) {}
  virtual void setRedoAvailable(bool available) {}

 protected:
  ~ACurveToolListener() = default;
};

class LumoACurvePane : public LumoScrollablePane {
 public:
  using Curve = std::map<float, float>;
  enum Tool { kFreeDrawing = 0, kLine, kParable, kParableBending, kSine, kNoise, kSquare, kEraser };
  enum MenuEntry { kMenuFreeDrawing = 0, kMenuEraser, kMenuLine, kMenuParable, kMenuNoise, kMenuSine, kMenuSquare };

  LumoACurvePane(int width, int height, int verticalBarWidth, int horizontalBarHeight, const CColor& track,
                 const CColor& thumb);
  ~LumoACurvePane() override;

  // ---- the pane ----
  // The curve becomes the single point (xMin, 0); the grid step follows the range.
  void setRange(float xMin, float xMax, float yMin, float yMax) override;
  void paintContent(float xLeft, float xRight, float yBottom, float yTop, int width, int height) override;
  bool onPaneMouseDown(float x, float y, int buttons) override;
  bool onPaneMouseUp(float x, float y, int buttons) override;
  bool onPaneMouseOver(float x, float y, int buttons) override;
  bool onPaneMouseDrag(float x, float y, int buttons) override;
  void menuItemChosen(int index) override;

  // ---- the curve pane ----
  virtual void selectTool(int menuIndex);
  // Back to the Parable's first phase.
  virtual void cancelTool();
  virtual void drawCurve(float xLeft, float xRight);
  virtual void eraseBetween(float x, float y);
  // The curve's value at x: the y of the point at the snapped x, else of the
  // nearest point to its left, else of the first point; 0 for no point.
  virtual float valueAt(const Curve& curve, float x) const;
  virtual float valueOnWorking(float x) const { return valueAt(working_, x); }
  virtual float valueOnSaved(float x) const { return valueAt(saved_, x); }
  // Snaps x to the grid and sets the point's y (adding the point when missing).
  virtual void setPointIn(Curve& curve, float x, float y);
  virtual void setPoint(float x, float y) { setPointIn(working_, x, y); }
  // Told after every release.
  virtual void curveEdited() = 0;

  void setToolListener(ACurveToolListener* listener) { toolListener_ = listener; }
  float snap(float x) const;

  const Curve& workingCurve() const { return working_; }
  const Curve& savedCurve() const { return saved_; }
  Curve& workingCurve() { return working_; }
  int getTool() const { return tool_; }
  float gridStep() const { return gridStep_; }
  void setMarkerSet(int set) { markerSet_ = set; }
  std::array<float, 4> loopStarts{};
  std::array<float, 4> loopEnds{};
  // The Noise tool's generator, for tests that need its sequence.
  void seedNoise(std::uint32_t seed) { noiseState_ = seed; }
  int nextNoise();

 protected:
  // A subclass with a grid of its own (one point per curve index) sets its
  // count before its range.
  void setGridCount(int count) { gridCount_ = count > 0 ? count : 1; }
  bool isBusy() const { return busy_; }
  void setBusy(bool busy) { busy_ = busy; }
  bool isMarkerGrabbed() const { return markerGrabbed_; }
  int markerSet() const { return markerSet_; }
  void setNormalColor(const CColor& color) { normal_ = color; }
  const CColor& normalColor() const { return normal_; }
  const CColor& highlightColor() const { return highlight_; }

 private:
  // Rewrites the keys of [x1, x2) along f(t), one grid step apart, then (x2, y2).
  template <typename Shape>
  void drawSpan(float x1, float x2, Shape shape);
  void drawSegment(float ax, float ay, float bx, float by);
  void drawParable(float ax, float ay, float bx, float by, float curvature);
  void eraseKeys(Curve& curve, float from, float to);
  bool bendAt(float x, float y);

  Curve working_;
  Curve saved_;
  float gridStep_ = 0.0f;
  CColor normal_{70, 70, 255, 0};
  CColor highlight_{255, 0, 255, 255};
  bool busy_ = false;
  float curvature_ = 1.0f;
  float pressX_ = 0.0f;
  float currentX_ = 0.0f;
  float anchorX_ = 0.0f;
  float anchorY_ = 0.0f;
  float chordStartX_ = 0.0f;
  float chordStartY_ = 0.0f;
  float chordEndX_ = 0.0f;
  float chordEndY_ = 0.0f;
  int tool_ = kFreeDrawing;
  bool markerGrabbed_ = false;
  ACurveToolListener* toolListener_ = nullptr;
  bool contentPressed_ = false;
  int gridCount_;
  int markerSet_ = 0;
  std::uint32_t noiseState_;
};
