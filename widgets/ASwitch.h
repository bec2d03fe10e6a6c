#pragma once
// A film-strip switch of n positions bound to one parameter. Position i
// stands for the values i / n .. (i + 1) / n. A click advances to the middle
// of the next position's band, wrapping from the last to the first (click
// mode 0), or sets the position from the click's height (click mode 1). A
// switch sends no beginEdit or endEdit.

#include "widgets/AAssignableComponent.h"
#include "widgets/AParameterReceptor.h"

class InstrumentInterface;
struct SwitchDescriptor;

class ASwitch : public AAssignableComponent, public AParameterReceptor {
 public:
  // instrument: may be null (then nothing is registered), but a switch
  // that is drawn or clicked needs one.
  ASwitch(const SwitchDescriptor* look, InstrumentInterface* instrument, int parameter, bool learnable);

  void paint(CDrawContext* context, int ox, int oy) override;
  bool onMouseDown(int x, int y, int buttons) override;
  virtual void refresh();

  void parameterChanged(int id, float value) override;

  // The position the parameter's value selects.
  int getPosition() const;
  int getParameter() const { return parameter_; }
  const SwitchDescriptor* getDescriptor() const { return look_; }

 protected:
  // Draws strip frame `frame` over the panel's background (and the overlay).
  void drawFrame(CDrawContext* context, int ox, int oy, int frame);

  const SwitchDescriptor* look_;
  InstrumentInterface* instrument_;
  int parameter_;
  bool parameterLearnable_;
};
