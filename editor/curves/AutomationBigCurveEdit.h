#pragma once
// The large editor of one motion track's curve (the track selected on the
// open page). It draws the curve as the track's quantisation shows it, the
// tool's preview, the sounding voices' play positions and the loop markers
// with the parts outside the loop shaded, and edits the curve with seven
// tools and by dragging the loop markers.
//
// The curve is the sound's own, but the audio thread records into it and
// plays it, so the editor draws a copy the plug-in hands out and a stroke
// edits a copy of its own: every release stores the stroke's result as the
// current program's curve (the engine plays it from the next audio block,
// the sound keeps it) and announces it through the track's recorder id; a
// marker drag ends by setting the track's start or stop parameter. The loop
// markers are read from the plug-in, which owns them; the editor never hands
// it memory of its own. GUI thread only.

#include <array>
#include <cstdint>

#include "editor/curves/MotionCurveRules.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/LumoACurvePane.h"

class CBitmap;
class ILumoBrakVServices;
class LumoBrakVInterface;

class AutomationBigCurveEdit : public LumoACurvePane, public AParameterReceptor {
 public:
  AutomationBigCurveEdit(LumoBrakVInterface* instrument, int width, int height);
  ~AutomationBigCurveEdit() override;

  // ---- the pane ----
  void paintContent(float xLeft, float xRight, float yBottom, float yTop, int width, int height) override;
  bool onPaneMouseDown(float x, float y, int buttons) override;
  bool onPaneMouseUp(float x, float y, int buttons) override;
  bool onPaneMouseDrag(float x, float y, int buttons) override;
  void drawCurve(float xLeft, float xRight) override;
  // Writes 0 into the curve between the last x and x.
  void eraseBetween(float x, float y) override;
  void curveEdited() override {}

  virtual void trackChanged() {}
  // A new range and track; a bending Parable goes back to its first phase.
  virtual void resetView(float xMin, float xMax, float yMin, float yMax, int track);

  // ---- AParameterReceptor ----
  void parameterChanged(int id, float value) override;

  int currentTrack() const { return markerSet(); }
  const std::array<float, lumo::editor::curves::kPoints>& preview() const { return preview_; }
  // The loop markers as shown: start, then stop of the current track.
  float startMarker() const;
  float stopMarker() const;
  int grabbedMarker() const { return grabbedMarker_; }
  float steepness() const { return steepness_; }

  // Curve and trail colours of each track.
  static const CColor kCurveColors[4];
  static const CColor kTrailColors[4];
  // A trail fades by 15 in each of red, green and blue above 14 per step back.
  static void dimTrailColor(CColor& color);

 private:
  // The curve shown: the stroke's copy while one is drawn, else the sound's.
  const float* curve() const;
  // The stroke's copy of the current track's curve, taken from the sound at
  // its first use; null without a plug-in.
  float* editedCurve();
  // The stroke's copy becomes the sound's curve when the stroke changed it.
  void storeEditedCurve();
  void followSelectedTrack();
  // The current track's markers from the plug-in (unless one is being
  // dragged), snapped to the track's quantisation.
  void refreshMarkers();
  void readDivisions();
  void drawTrails(const float* curve, int step);
  void drawShade();
  void drawMarkers();
  int segmentLow() const;
  int segmentHigh() const;

  LumoBrakVInterface* instrument_;
  ILumoBrakVServices* services_;
  int lastPaintedTrack_ = 0;
  std::array<int, 4> divisions_{};
  std::array<float, lumo::editor::curves::kPoints> preview_{};
  float segmentLeftX_ = 0.0f;
  float segmentRightX_ = 0.0f;
  float segmentLeftY_ = 0.0f;
  float segmentRightY_ = 0.0f;
  float storedLeftX_ = 0.0f;
  float storedRightX_ = 0.0f;
  float releaseX_ = 0.0f;
  float releaseY_ = 0.0f;
  float steepness_ = 1.0f;
  std::uint32_t noiseSeed_ = 0;
  float lastX_ = 0.0f;
  float lastY_ = 0.0f;
  float pressX_ = 0.0f;
  float pressY_ = 0.0f;
  int grabbedMarker_ = -1;
  // The curve as the current stroke edits it: the audio thread records into
  // the sound's curve meanwhile, so the editor never writes it in place.
  std::array<float, lumo::editor::curves::kPoints> working_{};
  bool editing_ = false;
  bool edited_ = false;
  int editedTrack_ = 0;
  CBitmap* shade_ = nullptr;
};
