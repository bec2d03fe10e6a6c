#pragma once
// What every program record handed on by a reader must satisfy, whatever
// bytes it came from: each value the sound is made of, curve points included,
// is a finite number. A failed check aborts, which the fuzzer reports.

#include <cmath>
#include <cstdlib>

#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"

namespace lumo::fuzz {

inline void requireFiniteValues(const lumo::plugin::ParameterTable& table, const lumo::plugin::ProgramRecord& record) {
  for (const lumo::plugin::ParameterDescriptor& d : table)
    if (!d.curveData && !std::isfinite(table.getValue(d.index, record))) std::abort();
  for (const lumo::plugin::MotionCurve& curve : record.curves)
    for (float point : curve.points)
      if (!std::isfinite(point)) std::abort();
}

}  // namespace lumo::fuzz
