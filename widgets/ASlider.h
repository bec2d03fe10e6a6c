#pragma once
// A bitmap slider bound to one parameter, vertical or horizontal,
// continuous or with stops. A drag moves the value from where it was, 128
// pixels for the whole range (2000 with Shift or the right button); a
// stepped slider's range is its height either way. A click without drag on
// a look with click steps steps the value, wrapping at the ends. The
// plug-in hears beginEdit and endEdit around every gesture that edited.

#include <cstdint>

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/HoverDelay.h"

class AControlPopup;
class InstrumentInterface;
struct SliderDescriptor;

class ASlider : public AAssignableComponent, public AParameterReceptor {
 public:
  static constexpr std::int64_t kHoverDelayMs = 1000;

  ASlider(const SliderDescriptor* look, InstrumentInterface* instrument, int parameter, bool learnable);
  ~ASlider() override;

  void paint(CDrawContext* context, int ox, int oy) override;
  void idle() override;
  bool onMouseOver(int x, int y) override;
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  bool onMouseLeave() override;

  virtual void refresh();
  virtual void showValuePopup();
  virtual void hideValuePopup();

  void parameterChanged(int id, float value) override;

  // Pixels from the top of the travel (value 1) to the handle.
  int getHandlePosition() const { return position_; }
  int getParameter() const { return parameter_; }
  AControlPopup* valuePopup() const { return popup_; }

 private:
  void set(float value);
  void showValue(float value);

  float normalRange_;
  float fineRange_;
  const SliderDescriptor* look_;
  InstrumentInterface* instrument_;
  int parameter_;
  int position_ = 0;
  float dragStartValue_ = 0.0f;
  int dragStart_ = 0;
  bool dragging_ = false;
  float activeRange_;
  AControlPopup* popup_;
  HoverDelay hover_{kHoverDelayMs};
};
