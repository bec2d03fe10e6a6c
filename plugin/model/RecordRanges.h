#pragma once
// A program record that came from outside (a host's state chunk, a preset
// file, a curve the editor hands over) made fit to play: every value the
// sound is made of is a finite number inside its range. The raw choices
// (voice count, MIDI channel, routings, curve destination and quantisation)
// keep their own rules for values outside their lists (ValueRanges.h).

#include <cstddef>

#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin {

// Every value with a parameter (and the modulation slots' carried fields)
// that is no finite number takes the default sound's value; every value with
// a parameter is held to that parameter's range; every curve point is held
// to the curve points' range, a point that is no finite number becoming 0.
void holdRecordToRanges(const ParameterTable& table, ProgramRecord& record);

// The points of one curve held to their range (holdCurvePoint).
void holdCurvePoints(float* points, std::size_t count);

}  // namespace lumo::plugin
