/*
 * Holds a choice field's entries in one of two forms: a label array it owns and frees, where an
 * entry's value is its index, or an item list filled by addItem. Every reader tests labels_ first,
 * so the array form decides whenever it is present. Copying duplicates the label buffers, so each
 * descriptor frees only its own array, while the font and background pointers are shared as they
 * are.
 */
#include "widgets/ChoiceDescriptor.h"

#include <algorithm>
#include <cstring>

// Makes labelCount buffers, zeroed by the trailing (), so every label starts empty, and hands them
// to the taking-over constructor. A negative count gives a zero-length but non-null array and a
// count of 0.
ChoiceDescriptor::ChoiceDescriptor(int labelCount, CFontDesc* font, int fontSize, int fontStyle,
                                   const CColor& enabledColor, const CColor& disabledColor, CBitmap* background)
    : ChoiceDescriptor(new LabelBuffer[static_cast<std::size_t>(std::max(0, labelCount))](), labelCount, font,
                       fontSize, fontStyle, enabledColor, disabledColor, background) {}

ChoiceDescriptor::ChoiceDescriptor(LabelBuffer* labels, int labelCount, CFontDesc* font, int fontSize, int fontStyle,
                                   const CColor& enabledColor, const CColor& disabledColor, CBitmap* background)
    : ChoiceDescriptor(font, fontSize, fontStyle, enabledColor, disabledColor, background) {
  // Without an array the count stays 0, and count() and the readers fall back on items_.
  labelCount_ = labels != nullptr ? std::max(0, labelCount) : 0;
  labels_ = labels;
}

ChoiceDescriptor::ChoiceDescriptor(CFontDesc* font, int fontSize, int fontStyle, const CColor& enabledColor,
                                   const CColor& disabledColor, CBitmap* background)
    : font(font),
      fontSize(fontSize),
      fontStyle(fontStyle),
      enabledColor(enabledColor),
      disabledColor(disabledColor),
      background(background) {}

ChoiceDescriptor::ChoiceDescriptor(const ChoiceDescriptor& other)
    : font(other.font),
      fontSize(other.fontSize),
      fontStyle(other.fontStyle),
      enabledColor(other.enabledColor),
      disabledColor(other.disabledColor),
      background(other.background),
      labelCount_(other.labelCount_),
      items_(other.items_) {
  if (other.labels_ != nullptr) {
    labels_ = new LabelBuffer[static_cast<std::size_t>(labelCount_)]();
    // Whole fixed-size buffers are copied, including any bytes past each label's terminator.
    if (labelCount_ > 0) std::memcpy(labels_, other.labels_, sizeof(LabelBuffer) * static_cast<std::size_t>(labelCount_));
  }
}

ChoiceDescriptor& ChoiceDescriptor::operator=(const ChoiceDescriptor& other) {
  if (this == &other) return *this;
  // The copy is made first and then swapped in: if copying throws, this object is untouched, and
  // the old array is freed by the copy's destructor.
  ChoiceDescriptor copy(other);
  std::swap(font, copy.font);
  std::swap(fontSize, copy.fontSize);
  std::swap(fontStyle, copy.fontStyle);
  std::swap(enabledColor, copy.enabledColor);
  std::swap(disabledColor, copy.disabledColor);
  std::swap(background, copy.background);
  std::swap(labelCount_, copy.labelCount_);
  std::swap(labels_, copy.labels_);
  std::swap(items_, copy.items_);
  return *this;
}

ChoiceDescriptor::~ChoiceDescriptor() { delete[] labels_; }

void ChoiceDescriptor::addItem(const std::string& label, int value) {
  if (labels_ != nullptr) return;
  // With two items already present, addItem("x", -1) stores value 2.
  items_.push_back(ChoiceItem{label, value < 0 ? static_cast<int>(items_.size()) : value});
}

int ChoiceDescriptor::count() const { return labels_ != nullptr ? labelCount_ : static_cast<int>(items_.size()); }

std::string ChoiceDescriptor::labelAt(int index) const {
  if (index < 0 || index >= count()) return std::string();
  // strnlen stops at kLabelSize, so a buffer filled to its end without a terminator still gives at
  // most 64 characters.
  if (labels_ != nullptr) return std::string(labels_[index], strnlen(labels_[index], kLabelSize));
  return items_[static_cast<std::size_t>(index)].label;
}

int ChoiceDescriptor::valueAt(int index) const {
  // With a label array the value is the index itself, and indexOfValue likewise hands the value
  // back as the index.
  if (labels_ != nullptr) return index;
  if (index < 0 || index >= count()) return -1;
  return items_[static_cast<std::size_t>(index)].value;
}

int ChoiceDescriptor::indexOfValue(int value) const {
  if (labels_ != nullptr) return value;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].value == value) return static_cast<int>(i);
  }
  return -1;
}
