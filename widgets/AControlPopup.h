#pragma once
// The value popup of knobs and sliders: the parameter's name in bold and
// the text of its value; with a second parameter a third line for it; with
// two routing choices the first line shows "source -> destination". Texts
// are read from the plug-in at every paint, so an invalidation is all a
// popup needs to show fresh values.

#include <string>

#include "widgets/AWindow.h"

class AChoice;

class AControlPopup : public AWindow {
 public:
  static constexpr int kWidth = 192;
  static constexpr int kHeight = 30;
  static constexpr int kHeightWithSecond = 43;

  // second: -1 for none. source and destination: the routing choices, or null.
  AControlPopup(InstrumentInterface* instrument, int parameter, int second, AChoice* source, AChoice* destination);

  void setRoutingChoices(AChoice* source, AChoice* destination);
  void paint(CDrawContext* context, int ox, int oy) override;

  // The lines the popup shows now.
  std::string line(int index);

 private:
  InstrumentInterface* instrument_;
  int parameter_;
  int second_;
  AChoice* source_;
  AChoice* destination_;
};
