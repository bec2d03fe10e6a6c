#pragma once
// A film-strip knob bound to one parameter, optionally with a second one
// that a drag with Shift or the right button edits.
//
// Gestures (values 0..1):
// - linear mode: 128 pixels of vertical movement cover the whole range
//   (moving up raises it), 2000 pixels with Shift or the right button on a
//   knob without a second parameter;
// - absolute circular mode: the knob follows the pointer's angle around its
//   pivot between the look's start and end angle; relative circular mode:
//   the pointer's turn moves the value from where it was, wrapping round;
//   a value near one end never leaps to the other (unless the look allows
//   wrapping). Alt swaps linear and circular for one gesture.
// - a double click (looks with a double-click time) sets the look's value;
//   a click without drag steps by 1 / frame count (looks with click steps);
//   a look with spring-back ramps the value back to 0.5 over 200 ms after
//   the release.
// The plug-in hears beginEdit at the mouse-down and endEdit at the mouse-up
// of every gesture that edited. In MIDI-learn mode a click on a learnable
// knob opens the learn window instead. Resting the pointer on the knob for
// more than a second, or a click, shows the value popup.

#include <cstdint>

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"
#include "widgets/ControlGeometry.h"
#include "widgets/HoverDelay.h"

class AChoice;
class AControlPopup;
class AWindow;
class InstrumentInterface;
struct KnobDescriptor;

class AKnob : public AAssignableComponent, public AParameterReceptor {
 public:
  static constexpr float kDragRange = 128.0f;
  static constexpr float kFineDragRange = 2000.0f;
  static constexpr std::int64_t kHoverDelayMs = 1000;
  static constexpr std::int64_t kSpringBackMs = 200;
  static constexpr float kSpringBackTarget = 0.5f;
  // Before the first press: no double click can follow it.
  static constexpr std::int64_t kNoPress = INT64_MIN / 2;

  // secondary: -1 for none.
  AKnob(const KnobDescriptor* look, InstrumentInterface* instrument, int primary, int secondary, bool learnable);
  ~AKnob() override;

  // ---- AComponent ----
  void paint(CDrawContext* context, int ox, int oy) override;
  void idle() override;
  bool onMouseOver(int x, int y) override;
  bool onMouseDrag(int x, int y, int buttons) override;
  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  bool onMouseLeave() override;

  // ---- knob ----
  // Takes the look and its frame size, then shows the value again.
  virtual void setDescriptor(const KnobDescriptor* look);
  // Sets the parameter the gesture edits (the primary between gestures).
  virtual void setValue(float value);
  virtual float getValue();
  // Binds the knob to another primary parameter.
  virtual void setParameterId(int id);
  // Shows the current value again.
  virtual void refresh();
  virtual void showValuePopup();
  virtual void hideValuePopup();
  // The modulation-routing knobs name their routing in the popup.
  void setRoutingChoices(AChoice* source, AChoice* destination);

  // ---- AParameterReceptor ----
  void parameterChanged(int id, float value) override;

  int getFrameIndex() const { return frame_; }
  int getPrimaryParameter() const { return primary_; }
  int getSecondaryParameter() const { return secondary_; }
  int getCurrentParameter() const { return current_; }
  bool isDragging() const { return dragging_; }
  bool isSpringingBack() const { return springBackActive_; }
  // The popup the knob shows (created when missing).
  virtual AWindow* valuePopup();

 protected:
  // Sets the frame for value v of the primary; repaints when it changed.
  void showValue(float value);
  int modeFor(int buttons) const;
  float pointerValue(int x, int y, float reference) const;
  void copyLook(const KnobDescriptor* look);

  const KnobDescriptor* look_;
  InstrumentInterface* instrument_;
  bool springBackEnabled_;
  bool primaryLearnable_;
  int current_;
  int primary_;
  int secondary_;
  int frame_ = 0;
  float dragStartValue_ = 0.0f;
  float circularOffset_ = 0.0f;
  int dragStartY_ = 0;
  bool dragging_ = false;
  double activeDragRange_ = kDragRange;
  bool springBackActive_ = false;
  std::int64_t springBackStart_ = 0;
  float springBackStartValue_ = 0.0f;
  AControlPopup* popup_ = nullptr;
  controls::KnobPivot pivot_{};
  bool circularAllowed_ = true;
  int knobMode_ = 2;
  std::int64_t lastPress_ = kNoPress;
  HoverDelay hover_{kHoverDelayMs};
  AChoice* routingSource_ = nullptr;
  AChoice* routingDestination_ = nullptr;
};
