#pragma once
// Instrument categories of the sound map: twelve kinds of sound, taken from a
// preset's sub-bank name through a fixed table. Category filters are 12-bit
// masks, bit n for category n.

#include <cstdint>
#include <string_view>

namespace lumo::soundmap {

constexpr int kCategoryCount = 12;
constexpr int32_t kAllCategoriesMask = (1 << kCategoryCount) - 1;  // 4095

// The short name of a category ("Other", "Pad", ... "Keyboard"); "Other" for
// a number outside 0-11.
const char* categoryShortName(int category);

// The category of a sub-bank name: an exact, case-sensitive match in the
// table of 33 names, else 0 ("Other").
int categoryOfSubBank(std::string_view subBankName);

// A category number as the map can draw it: 0-11 unchanged, anything else 0.
inline int validCategory(int category) { return category >= 0 && category < kCategoryCount ? category : 0; }

}  // namespace lumo::soundmap
