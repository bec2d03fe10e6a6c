/*
 * Maps a sub-bank name to one of twelve category numbers through a binary search in a sorted table
 * that is checked at compile time. It also maps a category number to its short display name. A
 * number outside 0-11 is first turned into 0.
 */
#include "soundmap/SoundCategories.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace lumo::soundmap {
namespace {

// Indexed by category number. The table's values 1-11 select an entry here, and 0 is the fallback.
constexpr const char* kShortNames[kCategoryCount] = {"Other", "Pad",      "Bass",    "Lead",   "Efx",    "FM",
                                                     "Brass", "Perc.",    "Sequence", "Strings", "Guitar", "Keyboard"};

// One row of the lookup: an exact sub-bank name and the category it maps to.
struct CategoryKey {
  std::string_view subBankName;
  int category;
};

// Sorted by name (byte order) so a lookup is a binary search.
constexpr std::array<CategoryKey, 33> kCategoryKeys = {{
    {"Arpeggio", 8},      {"Bass", 2},           {"Basses", 2},       {"Basses2", 2},     {"Brass", 6},
    {"Brasses", 6},       {"EFX", 4},            {"Effects", 4},      {"FM", 5},          {"Guitar", 10},
    {"Guitars", 10},      {"Horns", 6},          {"Keyboards", 11},   {"Leads", 3},       {"Organ", 11},
    {"Pads", 1},          {"Percussion", 7},     {"Percussions", 7},  {"Percussive", 7},  {"Percussives", 7},
    {"Quendle", 9},       {"SFX", 4},            {"Sequenced", 8},    {"Sequences", 8},   {"Sequences_arp", 8},
    {"Synth", 5},         {"VJ_Arpeggio", 8},    {"VJ_Basses", 2},    {"VJ_Horns", 6},    {"VJ_Keyboards", 11},
    {"VJ_Leads", 3},      {"WoodWind", 6},       {"WoodWinds", 6},
}};

// Requires names in strictly increasing byte order, so a duplicate name fails the check too.
constexpr bool keysSorted() {
  for (std::size_t i = 1; i < kCategoryKeys.size(); ++i)
    if (!(kCategoryKeys[i - 1].subBankName < kCategoryKeys[i].subBankName)) return false;
  return true;
}
// A key added out of order or twice stops the build instead of making lookups silently miss.
static_assert(keysSorted(), "the category keys must stay sorted for the binary search");

}  // namespace

// validCategory keeps the index inside the array: -1 or 12 both give "Other".
const char* categoryShortName(int category) { return kShortNames[validCategory(category)]; }

int categoryOfSubBank(std::string_view subBankName) {
  // lower_bound gives the first key not below the name. For example, "Basses1" lands on "Basses2",
  // which the equality test below rejects.
  const auto it = std::lower_bound(kCategoryKeys.begin(), kCategoryKeys.end(), subBankName,
                                   [](const CategoryKey& key, std::string_view name) { return key.subBankName < name; });
  // Both the end iterator and a mismatch give 0. For example, "bass" sorts past "WoodWinds" ('b'
  // is above 'W'), so it reaches the end.
  return it != kCategoryKeys.end() && it->subBankName == subBankName ? it->category : 0;
}

}  // namespace lumo::soundmap
