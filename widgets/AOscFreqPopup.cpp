/*
 * Builds three text lines, the knob name and the plug-in's coarse and fine display strings, and
 * paints them in a 256 by 43 box at every draw, so the text follows the current values.
 */
#include "widgets/AOscFreqPopup.h"

#include "widgets/InstrumentInterface.h"
#include "widgets/PopupLook.h"

namespace {
std::string textOrEmpty(const char* s) { return s != nullptr ? std::string(s) : std::string(); }
}  // namespace

AOscFreqPopup::AOscFreqPopup(const char* name, InstrumentInterface* instrument, int coarse, int fine)
    : name_(name), instrument_(instrument), coarse_(coarse), fine_(fine) {
  setBounds(0, 0, kWidth, kHeight);
}

std::string AOscFreqPopup::line(int index) {
  std::string s;
  if (index == 0) s = textOrEmpty(name_);
  else if (instrument_ != nullptr && index == 1) s = "Coarse tune: " + textOrEmpty(instrument_->getParameterDisplay(coarse_));
  else if (instrument_ != nullptr && index == 2)
    s = "Fine tune: " + textOrEmpty(instrument_->getParameterDisplay(fine_)) + " (right click)";
  if (s.size() > 1023) s.resize(1023);
  return s;
}

void AOscFreqPopup::paint(CDrawContext* context, int ox, int oy) {
  popup_look::drawBox(context, ox, oy, ox + kWidth - 1, oy + kHeight - 1);
  for (int i = 0; i < 3; ++i)
    popup_look::drawLine(context, line(i), ox, oy + 2 + i * popup_look::kLineHeight, width_, i == 0);
}
