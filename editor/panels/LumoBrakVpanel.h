#pragma once
// The root of the editor's widget tree (1016 x 712 under the tool bar): the
// skin's background, the closed or the open control page in the upper 433
// pixels with an animated flip between them (one frame every 100 ms, ten
// frames; the target page appears when the flip ends), and the keyboard
// panel below. The page is kept by the plug-in, so a new panel starts on
// the page last shown. GUI thread only.

#include <array>
#include <cstdint>

#include "widgets/APanel.h"

class CBitmap;
class LumoBrakVClosedControlPanel;
class LumoBrakVGuiInterface;
class LumoBrakVInterface;
class LumoBrakVKeyboardPanel;
class LumoBrakVOpenControlPanel;

class LumoBrakVpanel : public APanel {
 public:
  static constexpr int kWidth = 1016;
  static constexpr int kHeight = 712;
  static constexpr int kFlipFrames = 10;
  static constexpr int kOpenPosition = kFlipFrames + 1;
  static constexpr std::int64_t kFlipStepMs = 100;

  LumoBrakVpanel(LumoBrakVInterface* instrument, LumoBrakVGuiInterface* gui);
  ~LumoBrakVpanel() override;

  void idle() override;
  void drawBackground(CDrawContext* context, const CRect& area, const CPoint& offset, int alpha) override;

  // Starts the flip to page 0 (closed) or 1 (open); nothing when the
  // plug-in already keeps that page.
  void switchPage(int page);
  int getPage() const;
  void updateBackground();
  // Reads the preference "skin" again and takes its pictures.
  void reloadSkin();
  // Notes 41..84 light their key; the keyboard repaints in every case.
  void keyOn(int note);
  void keyOff(int note);

  int skin() const { return skin_; }
  // 0 closed page shown, 11 open page shown, 1..10 a flip frame.
  int framePosition() const { return position_; }
  int direction() const { return direction_; }
  LumoBrakVClosedControlPanel* closedPanel() const { return closed_; }
  LumoBrakVOpenControlPanel* openPanel() const { return open_; }
  LumoBrakVKeyboardPanel* keyboardPanel() const { return keyboard_; }

 private:
  void loadPictures();

  LumoBrakVInterface* instrument_;
  LumoBrakVGuiInterface* gui_;
  int skin_ = 0;
  CBitmap* openBackground_ = nullptr;
  CBitmap* closedBackground_ = nullptr;
  CBitmap* background_ = nullptr;
  std::array<CBitmap*, kFlipFrames> flipFrames_{};
  LumoBrakVOpenControlPanel* open_ = nullptr;
  LumoBrakVClosedControlPanel* closed_ = nullptr;
  LumoBrakVKeyboardPanel* keyboard_ = nullptr;
  int position_ = 0;
  int direction_ = 0;
  std::int64_t lastStepMs_ = 0;
};
