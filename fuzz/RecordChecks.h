#pragma once
// What every program record handed on by a reader must satisfy, whatever
// bytes it came from: each value the sound is made of is a finite number
// inside its parameter's range, and so is each curve point. A failed check
// aborts, which the fuzzer reports.

#include <cmath>

#include "FuzzCheck.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/model/ValueRanges.h"

namespace lumo::fuzz {

inline void requireSoundValues(const lumo::plugin::ParameterTable& table, const lumo::plugin::ProgramRecord& record) {
  for (const lumo::plugin::ParameterDescriptor& d : table) {
    if (d.curveData) continue;
    const float value = table.getValue(d.index, record);
    if (!std::isfinite(value) || lumo::plugin::holdToRange(d.index, value) != value)
      failCheck("parameter %d holds %g, outside its range", int(d.index), double(value));
  }
  for (const lumo::plugin::MotionCurve& curve : record.curves)
    for (float point : curve.points)
      if (!std::isfinite(point) || lumo::plugin::holdCurvePoint(point) != point)
        failCheck("a motion curve holds %g, outside its range", double(point));
}

}  // namespace lumo::fuzz
