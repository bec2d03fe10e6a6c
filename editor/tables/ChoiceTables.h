#pragma once
// The choice looks as data: the modulation matrix's sources and
// destinations, the motion tracks' destinations and sync divisions, and
// three label lists no control uses (they keep their indices). A choice
// sends the chosen item's value, so these values are what the plug-in
// receives for the routing and recorder parameters.

#include <array>

namespace lumo::editor::tables {

struct ChoiceItem {
  const char* label;
  int value;  // -1: the item's position in the list
};

// Modulation sources in menu order; "Off" (12) stands last.
inline constexpr std::array<ChoiceItem, 16> kModulationSources = {{
    {"VCO 3", 0}, {"EG VCF", 1}, {"EG VCA", 2}, {"Pitch Bend", 3}, {"Mod. Wheel", 4}, {"AfterTouch", 5},
    {"Foot Exp", 6}, {"Velocity", 7}, {"Lfo", 8}, {"Kbd. Follow", 9}, {"Ext. In", 10}, {"Vca Out", 11},
    {"Voice Num", 13}, {"Trigged S&H1", 14}, {"Trigged S&H2", 15}, {"Off", 12},
}};

// Modulation destinations in menu order; "Off" (32) stands last.
inline constexpr std::array<ChoiceItem, 36> kModulationDestinations = {{
    {"VCO1 FM", 0}, {"VCO1 PWM", 1}, {"VCO1 AM", 2}, {"VCO2 FM", 3}, {"VCO2 PWM", 4}, {"VCO2 AM", 5},
    {"VCO3 FM", 6}, {"VCO3 PWM", 7}, {"VCO3 AM", 8}, {"VCO12 FM", 27}, {"VCO123 FM", 28}, {"VCO12 PWM", 29},
    {"VCO123 PWM", 30}, {"VCO12 AM", 31}, {"CutOff", 11}, {"Emphasis", 12}, {"EG VCF Att.", 13},
    {"EG VCF Dec.", 14}, {"EG VCF Sust.", 15}, {"EG VCF Lev.", 16}, {"EG VCA Att.", 17}, {"EG VCA Dec.", 18},
    {"EG VCA Sust.", 19}, {"EG VCA Lev.", 20}, {"Glide", 21}, {"Mix Mod.", 22}, {"Mod. Wheel", 23},
    {"VCA AM", 24}, {"LFO FM", 25}, {"LFO AM", 26}, {"Noise AM", 9}, {"Ext. AM", 10}, {"Pan Mod", 33},
    {"Vocal Filter X", 34}, {"Vocal Filter Y", 35}, {"Off", 32},
}};

// The motion tracks' destinations: the same without the envelopes'
// attack, decay and sustain (the two level entries stay).
inline constexpr std::array<ChoiceItem, 30> kReducedDestinations = {{
    {"VCO1 FM", 0}, {"VCO1 PWM", 1}, {"VCO1 AM", 2}, {"VCO2 FM", 3}, {"VCO2 PWM", 4}, {"VCO2 AM", 5},
    {"VCO3 FM", 6}, {"VCO3 PWM", 7}, {"VCO3 AM", 8}, {"VCO12 FM", 27}, {"VCO123 FM", 28}, {"VCO12 PWM", 29},
    {"VCO123 PWM", 30}, {"VCO12 AM", 31}, {"CutOff", 11}, {"Emphasis", 12}, {"EG VCF Lev.", 16},
    {"EG VCA Lev.", 20}, {"Glide", 21}, {"Mix Mod.", 22}, {"Mod. Wheel", 23}, {"VCA AM", 24}, {"LFO FM", 25},
    {"LFO AM", 26}, {"Noise AM", 9}, {"Ext. AM", 10}, {"Pan Mod", 33}, {"Vocal Filter X", 34},
    {"Vocal Filter Y", 35}, {"Off", 32},
}};

inline constexpr std::array<ChoiceItem, 8> kSyncDivisions = {{
    {"Off", -1}, {"/16", -1}, {"/12", -1}, {"/8", -1}, {"/6", -1}, {"/4", -1}, {"/3", -1}, {"/2", -1},
}};

enum class ChoiceContent { Sources, Destinations, ReducedDestinations, SyncDivisions, Labels };

inline constexpr const char* kUnisonLabels[] = {"UniLow", "UniHigh", "UniLast"};
inline constexpr const char* kPolyphonyLabels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "16"};
inline constexpr const char* kChannelLabels[] = {"Omni", "1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                                 "9",    "10", "11", "12", "13", "14", "15", "16"};

struct ChoiceLook {
  ChoiceContent content;
  int fontSize;
  int enabled[3];
  int disabled[3];
  const char* const* labels = nullptr;  // Labels only
  int labelCount = 0;
};

// Choice looks 0..12.
inline constexpr std::array<ChoiceLook, 13> kChoiceLookRows = {{
    {ChoiceContent::Sources, 8, {0, 230, 0}, {0, 128, 0}},
    {ChoiceContent::Destinations, 8, {0, 230, 0}, {0, 128, 0}},
    {ChoiceContent::Labels, 10, {0, 230, 0}, {0, 128, 0}, kUnisonLabels, 3},
    {ChoiceContent::Labels, 10, {0, 230, 0}, {0, 128, 0}, kPolyphonyLabels, 9},
    {ChoiceContent::Labels, 10, {0, 230, 0}, {0, 128, 0}, kChannelLabels, 17},
    // 5..8: the quantisation of motion tracks 1..4
    {ChoiceContent::SyncDivisions, 10, {255, 0, 0}, {128, 0, 0}},
    {ChoiceContent::SyncDivisions, 10, {0, 171, 9}, {0, 128, 0}},
    {ChoiceContent::SyncDivisions, 10, {90, 144, 249}, {0, 0, 128}},
    {ChoiceContent::SyncDivisions, 10, {255, 255, 255}, {128, 128, 128}},
    // 9..12: the destination of motion tracks 1..4
    {ChoiceContent::ReducedDestinations, 8, {255, 0, 0}, {128, 0, 0}},
    {ChoiceContent::ReducedDestinations, 8, {0, 230, 0}, {0, 128, 0}},
    {ChoiceContent::ReducedDestinations, 8, {76, 105, 255}, {0, 0, 128}},
    {ChoiceContent::ReducedDestinations, 8, {255, 255, 255}, {128, 128, 128}},
}};

struct ChoiceItems {
  const ChoiceItem* first = nullptr;
  std::size_t count = 0;
  const ChoiceItem* begin() const { return first; }
  const ChoiceItem* end() const { return first + count; }
};

template <std::size_t N>
constexpr ChoiceItems itemsIn(const std::array<ChoiceItem, N>& list) {
  return ChoiceItems{list.data(), N};
}

inline ChoiceItems itemsOf(ChoiceContent content) {
  switch (content) {
    case ChoiceContent::Sources: return itemsIn(kModulationSources);
    case ChoiceContent::Destinations: return itemsIn(kModulationDestinations);
    case ChoiceContent::ReducedDestinations: return itemsIn(kReducedDestinations);
    case ChoiceContent::SyncDivisions: return itemsIn(kSyncDivisions);
    default: return {};
  }
}

}  // namespace lumo::editor::tables
