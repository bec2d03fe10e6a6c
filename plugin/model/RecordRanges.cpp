#include "plugin/model/RecordRanges.h"

#include <cmath>
#include <cstring>

#include "plugin/model/ValueRanges.h"

namespace lumo::plugin {
namespace {

// Replaces every value the sound is made from that is not a finite number
// (not-a-number, infinities) by the default sound's value.
void replaceNonFiniteValues(const ParameterTable& table, ProgramRecord& record) {
  ProgramRecord defaults;
  std::memset(&defaults, 0, sizeof defaults);
  defaults.setDefaults();
  for (const ParameterDescriptor& d : table) {
    if (d.recordOffset < 0) continue;
    float value;
    auto* bytes = reinterpret_cast<unsigned char*>(&record) + d.recordOffset;
    std::memcpy(&value, bytes, sizeof value);
    if (std::isfinite(value)) continue;
    std::memcpy(bytes, reinterpret_cast<const unsigned char*>(&defaults) + d.recordOffset, sizeof value);
  }
  for (int slot = 0; slot < kModulationSlotCount; ++slot) {
    ModulationSlot& s = record.modulation[slot];
    const ModulationSlot& fallback = defaults.modulation[slot];
    if (!std::isfinite(s.destination)) s.destination = fallback.destination;
    if (!std::isfinite(s.source)) s.source = fallback.source;
    if (!std::isfinite(s.amount)) s.amount = fallback.amount;
  }
}

}  // namespace

void holdRecordToRanges(const ParameterTable& table, ProgramRecord& record) {
  replaceNonFiniteValues(table, record);
  // Storing through the table holds a value to its parameter's range.
  for (const ParameterDescriptor& d : table) table.setValue(d.index, table.getValue(d.index, record), record);
  for (MotionCurve& curve : record.curves) holdCurvePoints(curve.points, MotionCurve::kPointCount);
}

void holdCurvePoints(float* points, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) points[k] = holdCurvePoint(points[k]);
}

}  // namespace lumo::plugin
