#pragma once
// The entries of a choice field and the look of its text. Entries come
// either from an array of fixed label buffers (an entry's value is its
// index) or from a list of items, each a label with an integer value. The
// choice widget reads entries only through count, labelAt, valueAt and
// indexOfValue.

#include <string>
#include <vector>

#include "platform/gui/CColor.h"

class CBitmap;
class CFontDesc;

struct ChoiceItem {
  std::string label;
  int value = 0;
};

class ChoiceDescriptor {
 public:
  static constexpr int kLabelSize = 64;
  using LabelBuffer = char[kLabelSize];

  // `labelCount` empty label buffers, for the creator to print labels into.
  ChoiceDescriptor(int labelCount, CFontDesc* font, int fontSize, int fontStyle, const CColor& enabledColor,
                   const CColor& disabledColor, CBitmap* background);
  // Takes over `labels`, an array of labelCount buffers made with new[].
  ChoiceDescriptor(LabelBuffer* labels, int labelCount, CFontDesc* font, int fontSize, int fontStyle,
                   const CColor& enabledColor, const CColor& disabledColor, CBitmap* background);
  // No label array: the entries come from addItem.
  ChoiceDescriptor(CFontDesc* font, int fontSize, int fontStyle, const CColor& enabledColor,
                   const CColor& disabledColor, CBitmap* background);
  ChoiceDescriptor(const ChoiceDescriptor& other);
  ChoiceDescriptor& operator=(const ChoiceDescriptor& other);
  ~ChoiceDescriptor();

  // Only without a label array: appends an item; a negative value becomes
  // the number of items already present.
  void addItem(const std::string& label, int value);

  int count() const;
  // An index outside 0..count-1 gives the empty label.
  std::string labelAt(int index) const;
  int valueAt(int index) const;
  // The first entry with that value, -1 when none.
  int indexOfValue(int value) const;

  bool hasLabelArray() const { return labels_ != nullptr; }
  // The label buffers (null without an array).
  LabelBuffer* labels() { return labels_; }
  const std::vector<ChoiceItem>& items() const { return items_; }

  CFontDesc* font;  // not owned
  int fontSize;
  int fontStyle;
  CColor enabledColor;
  CColor disabledColor;
  CBitmap* background;

 private:
  int labelCount_ = 0;
  LabelBuffer* labels_ = nullptr;
  std::vector<ChoiceItem> items_;
};
