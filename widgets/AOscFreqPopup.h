#pragma once
// The value popup of a coarse-and-fine knob: the knob's name, then the
// coarse and the fine tuning as the plug-in writes them.

#include <string>

#include "widgets/AWindow.h"

class AOscFreqPopup : public AWindow {
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 43;

  // name: the owning knob's name text, read at every paint.
  AOscFreqPopup(const char* name, InstrumentInterface* instrument, int coarse, int fine);

  void paint(CDrawContext* context, int ox, int oy) override;
  std::string line(int index);

 private:
  const char* name_;
  InstrumentInterface* instrument_;
  int coarse_;
  int fine_;
};
