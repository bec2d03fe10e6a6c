#pragma once
// The motion-curve editor window the open page shows as its popup: the
// large curve editor, seven tool buttons (the same tools as the editor's
// right-click menu, kept in step with it) and a close box. It stays until
// it is closed: another popup never replaces it. GUI thread only.

#include "widgets/AButton.h"
#include "widgets/AButtonGroup.h"
#include "widgets/AWindow.h"
#include "widgets/LumoACurvePane.h"

class AutomationBigCurveEdit;
class CBitmap;
class LumoBrakVGuiInterface;
class LumoBrakVInterface;

class AutomationCurveEditWindow : public AWindow,
                                  public AButtonListener,
                                  public AButtonGroupListener,
                                  public ACurveToolListener {
 public:
  static constexpr int kToolGroupId = 1;
  static constexpr int kCloseTag = -1;

  // skin: 0, 100 or 200; -1 reads the preference "skin".
  AutomationCurveEditWindow(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui, int track, int skin);
  ~AutomationCurveEditWindow() override;

  // ---- the window ----
  void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) override;
  bool isTransient() const override { return false; }
  void windowHook(AComponent* component, int x, int y) override;

  // Shows the curve of `track` (the whole range).
  void selectCurve(int track);
  // Takes the window off the screen when it is shown.
  void closeIfShown();

  // ---- buttons ----
  void buttonPressed(AButton* button, int buttons) override;
  void buttonReleased(AButton* button) override {}
  void buttonSelected(AButtonGroup* group, AButton* button) override;
  void buttonToggled(AButtonGroup* group, AButton* button) override {}
  // ---- ACurveToolListener: a tool chosen from the editor's menu ----
  void toolChanged(int menuIndex) override;

  AutomationBigCurveEdit* editor() const { return editor_; }
  ACloseButton* closeButton() const { return close_; }
  const AButtonGroup& toolGroup() const { return tools_; }

 private:
  CBitmap* background_ = nullptr;
  AutomationBigCurveEdit* editor_ = nullptr;
  ACloseButton* close_ = nullptr;
  AButtonGroup tools_;
};
