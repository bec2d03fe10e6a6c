#pragma once
// A knob that edits a coarse and a fine parameter and shows their sum: the
// pointer sits at the coarse value, moved by at most 0.04 of the range
// either way by the fine value. A drag edits the coarse part, with Shift or
// the right button the fine part (always 128 pixels for the whole range).
// A double click sets both parts. Its popup shows both tunings.

#include "widgets/AKnob.h"

class AOscFreqPopup;

class ADoubleKnob final : public AKnob {
 public:
  static constexpr int kCoarsePart = 1;
  static constexpr int kFinePart = 2;

  ADoubleKnob(const KnobDescriptor* look, InstrumentInterface* instrument, int coarse, int fine, bool learnable);
  ~ADoubleKnob() override;

  bool onMouseDown(int x, int y, int buttons) override;
  bool onMouseUp(int x, int y, int buttons) override;
  // The active part's parameter (quantised to the frames with a wrapping look).
  void setValue(float value) override;
  float getValue() override;
  void showValuePopup() override;
  void hideValuePopup() override;
  AWindow* valuePopup() override;
  void parameterChanged(int id, float value) override;
  // The frame from both parameters.
  virtual void updateFrame();

  int getActivePart() const { return activePart_; }
  int getFineParameter() const { return fine_; }
  const char* getName() const { return name_; }

 private:
  int activeParameter() const { return activePart_ == kFinePart ? fine_ : primary_; }

  int fine_;
  int activePart_ = kCoarsePart;
  AOscFreqPopup* freqPopup_ = nullptr;
  char name_[32] = {};
};
