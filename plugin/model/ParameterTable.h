#pragma once
// The instrument's vocabulary of parameters: one descriptor per index saying
// where the value lives in the program record, its id name in preset files,
// its display label, its host name, and how MIDI learn, the sound map and the
// preset writer treat it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin {

struct ParameterDescriptor {
  int16_t index = -1;
  const char* idName = nullptr;     // preset-file key; null for the 15 without one
  const char* label = nullptr;      // display label; null when none
  int32_t recordOffset = -1;        // byte of the value; -1 for slot and curve parameters
  const char* presetKey = nullptr;  // host name; only indices 0-47 have one
  int16_t slot = -1;                // modulation slot 0-7, curve 1-4, -1 for record fields
  int32_t slotOffset = -1;          // 0 destination, 4 source, 8 amount; -1 otherwise
  int32_t reserved = 0;
  float maxValue = 1.0f;            // largest value the field holds (informative)
  float soundMapWeight = 0.0f;      // weight in the sound map's feature vectors
  bool learnable = false;           // a MIDI controller may be assigned
  bool curveData = false;           // a whole motion curve, no single value
  bool morphBlend = false;          // blended continuously when morphing
  bool encoded = false;             // written as four integers in preset files
};

// Codes of ParameterTable::findByName.
constexpr int kNameUnknown = 0;
constexpr int kNamePlain = -1;
constexpr int kNameEncoded = -100;
// A curve parameter answers -1 minus its curve number (-2 .. -5).

// Codes of ParameterTable::describeForPresetFile.
constexpr int kPresetLinePlain = 0;
constexpr int kPresetLineEncoded = 100;
constexpr int kPresetLineCurve = 384;

class ParameterTable {
 public:
  // Fills the table; the table is empty until then and unchanged afterwards.
  void build();
  // Sets the sound-map weights (part of build).
  void setSoundMapWeights();

  // The descriptor of an index, or null for any index without one (out of
  // range included). Allocation-free: safe on the audio thread.
  const ParameterDescriptor* find(int index) const;

  // Value at the descriptor's location; 0 without descriptor or for a curve.
  float getValue(int index, const ProgramRecord& record) const;
  // True when the index has a value in the record (getValue reads it).
  bool storesValue(int index) const;
  // Stores the value held to its range (ValueRanges.h); nothing without
  // descriptor or for a curve.
  void setValue(int index, float value, ProgramRecord& record) const;

  // Looks up an exact, case-sensitive id name: kNamePlain or kNameEncoded with
  // the index, -2..-5 for the curve of curve 1..4 (index unchanged), or
  // kNameUnknown (index unchanged).
  int findByName(const char* idName, int& index) const;
  // setValue by id name; unknown names and curves are ignored.
  void setValueByName(const char* idName, float value, ProgramRecord& record) const;

  // One line of a text preset file. With hostIndex clear the index is taken as
  // 100 + index. idName is never null ("" when the writer writes no line);
  // value is left unchanged when there is no descriptor.
  int describeForPresetFile(int index, bool hostIndex, const ProgramRecord& record,
                            int freqEcoutValue, const char*& idName, float& value) const;

  // The display label, "" when none. The text is static, so it stays valid
  // for the life of the program and is safe to read from any thread.
  const char* getLabel(int index) const;
  // Copies the host name into text (size bytes, cut to fit, zero-terminated):
  // the preset key, "param <index>" without one, "" without descriptor.
  void getPresetKey(int index, char* text, std::size_t size) const;
  bool isLearnable(int index) const;

  // Descriptors in increasing index (the sound map walks them this way).
  const ParameterDescriptor* begin() const { return descriptors_.data(); }
  const ParameterDescriptor* end() const { return descriptors_.data() + count_; }
  std::size_t size() const { return count_; }

 private:
  ParameterDescriptor* findMutable(int index);
  static const unsigned char* valueAddress(const ParameterDescriptor& d,
                                           const ProgramRecord& record);

  // Descriptors are kept sorted by index in a fixed array, and a flat table
  // maps every index 0..234 to its position (-1 = no descriptor). Lookups are
  // one bounds check and two array reads with no allocation, cheaper than an
  // ordered map on the audio thread, and iteration stays in increasing index.
  std::array<ParameterDescriptor, kDescriptorCount> descriptors_{};
  std::array<int16_t, kParameterIndexLimit> positionOfIndex_ = emptyPositions();
  std::size_t count_ = 0;

  static constexpr std::array<int16_t, kParameterIndexLimit> emptyPositions() {
    std::array<int16_t, kParameterIndexLimit> positions{};
    for (auto& p : positions) p = -1;
    return positions;
  }
};

// Splits an index into the editor's addressing: 100 and above give group 3,
// base 100 and index - 100; smaller indices give group 2, base 0 and the index.
void splitParameterIndex(int index, int& localIndex, int& group, int& base);

}  // namespace lumo::plugin
