#pragma once
// The small view of the four motion curves on the open page, each drawn
// as its track's quantisation shows it, the selected track on top, with
// the sounding voices' play positions, over the part of the curves between
// the outermost loop markers. A click opens the large editor. Selecting a
// track here selects it for the large editor too. GUI thread only.

#include <array>

#include "editor/curves/MotionCurveRules.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/LumoScrollablePane.h"

class ILumoBrakVServices;
class LumoBrakVInterface;

class AutomationSmallCurveView : public LumoScrollablePane, public AParameterReceptor {
 public:
  // The id whose notice opens the large editor.
  static constexpr int kOpenEditorId = 237;

  AutomationSmallCurveView(LumoBrakVInterface* instrument, int width, int height);
  ~AutomationSmallCurveView() override;

  void selectTrack(int track);
  int selectedTrack() const { return selected_; }

  // ---- the pane ----
  void paint(CDrawContext* context, int ox, int oy) override;
  void drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) override;
  bool onMouseDown(int x, int y, int buttons) override;
  void paintContent(float xLeft, float xRight, float yBottom, float yTop, int width, int height) override;
  bool onPaneMouseDown(float x, float y, int buttons) override { return false; }
  bool onPaneMouseUp(float x, float y, int buttons) override { return false; }
  bool onPaneMouseOver(float x, float y, int buttons) override { return false; }
  bool onPaneMouseDrag(float x, float y, int buttons) override { return false; }
  void idle() override {}

  // ---- AParameterReceptor ----
  void parameterChanged(int id, float value) override;

  // The quantised copy of a track's curve.
  const std::array<float, lumo::editor::curves::kPoints>& copyOf(int track) const;
  // The model x range shown: the outermost loop markers of the four tracks.
  void visibleRange(float& from, float& to) const;

 private:
  void refresh(int track);
  float valueAtFraction(int track, float index) const;
  void drawTrails(int track, float from, float to);

  LumoBrakVInterface* instrument_;
  ILumoBrakVServices* services_;
  int length_ = lumo::editor::curves::kPoints;
  int selected_ = 0;
  std::array<int, 4> divisions_{};
  std::array<std::array<float, lumo::editor::curves::kPoints>, 4> copies_{};
};
