/*
 * Builds the popup's lines on demand from the instrument's parameter name and display text, plus
 * the routing choices' labels when both are set, and paints them in a box; nothing is kept between
 * paints.
 */
#include "widgets/AControlPopup.h"

#include "widgets/AChoice.h"
#include "widgets/InstrumentInterface.h"
#include "widgets/PopupLook.h"

namespace {
std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }
// Texts are cut to what the popup's buffers hold.
std::string cut(std::string s, std::size_t size) {
  // Keeps at most size - 1 characters: with 512, a 600-character text ends up 511 long.
  if (s.size() > size - 1) s.resize(size - 1);
  return s;
}
}  // namespace

AControlPopup::AControlPopup(InstrumentInterface* instrument, int parameter, int second, AChoice* source,
                             AChoice* destination)
    : instrument_(instrument), parameter_(parameter), second_(second), source_(source), destination_(destination) {
  // The taller size leaves room for the third line that a second parameter adds.
  setBounds(0, 0, kWidth, second >= 0 ? kHeightWithSecond : kHeight);
}

void AControlPopup::setRoutingChoices(AChoice* source, AChoice* destination) {
  source_ = source;
  destination_ = destination;
  // Without a second parameter, the first line is rebuilt from the new choices at the next paint.
  invalidate();
}

std::string AControlPopup::line(int index) {
  if (instrument_ == nullptr) return {};
  if (second_ < 0) {
    if (index == 0) {
      if (source_ != nullptr && destination_ != nullptr)
        return cut(source_->getSelectedLabel() + " -> " + destination_->getSelectedLabel(), 512);
      return cut(text(instrument_->getParameterName(parameter_)), 512);
    }
    if (index == 1) return cut(text(instrument_->getParameterDisplay(parameter_)), 512);
    return {};
  }
  if (index == 0) return cut(text(instrument_->getParameterName(parameter_)), 512);
  if (index == 1) return cut(text(instrument_->getParameterDisplay(parameter_)), 512);
  if (index == 2) {
    // The second parameter's name and value are each cut to 255 characters before joining, then
    // the whole line to 511.
    const std::string name = cut(text(instrument_->getParameterName(second_)), 256);
    const std::string value = cut(text(instrument_->getParameterDisplay(second_)), 256);
    return cut(name + " : " + value + " (right click)", 512);
  }
  return {};
}

void AControlPopup::paint(CDrawContext* context, int ox, int oy) {
  popup_look::drawBox(context, ox, oy, ox + kWidth - 1, oy + height_ - 1);
  const int lines = second_ >= 0 ? 3 : 2;
  for (int i = 0; i < lines; ++i) {
    popup_look::drawLine(context, line(i), ox, oy + 2 + i * popup_look::kLineHeight, width_, i == 0);
  }
}
