#pragma once
// The display text of a parameter's value in a program record, as the editor
// shows it next to a knob ("1044.00 Hz", "Note Hold", "sawtooth", ...).
// Parameters without a text give "".

#include <cstddef>

#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin {

// Writes the text of `index` into `text` (size bytes, always terminated).
// The waveform decoders still force the sawtooth widths into the record,
// as any setParameter of that oscillator already does; nothing else changes.
void formatDisplayText(const ParameterTable& table, int index, ProgramRecord& record, char* text,
                       std::size_t size);

}  // namespace lumo::plugin
