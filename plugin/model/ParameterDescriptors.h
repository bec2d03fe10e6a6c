#pragma once
// The static rows from which ParameterTable::build fills its descriptors.

#include <array>
#include <cstdint>

#include "plugin/model/ParameterIds.h"

namespace lumo::plugin {

// Where a value lives: a record field, a modulation-slot field, or a curve.
struct ValueLocation {
  int32_t recordOffset;  // byte in the record, -1 for slots and curves
  int16_t slot;          // modulation slot 0-7, curve number 1-4, -1 for fields
  int32_t slotOffset;    // byte in the slot, -1 otherwise
};

constexpr ValueLocation field(int32_t byteOffset) { return {byteOffset, -1, -1}; }
constexpr ValueLocation slot(int16_t slotIndex, int32_t byteInSlot) { return {-1, slotIndex, byteInSlot}; }
constexpr ValueLocation curve(int16_t curveNumber) { return {-1, curveNumber, -1}; }

struct ParameterTableRow {
  ParameterIndex index;
  const char* idName;     // null: none
  const char* label;      // null: none
  const char* presetKey;  // null: none
  ValueLocation location;
  float maxValue;
};

// The 179 rows in increasing index.
extern const std::array<ParameterTableRow, kDescriptorCount> kParameterTableRows;

}  // namespace lumo::plugin
