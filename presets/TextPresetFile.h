#pragma once
// The text file "Parametres" of a preset: three header lines, the preset's
// attributes, the 48 host parameters, the internal parameters (plain,
// encoded as four integers, or a motion curve of 384 points) and
// PARAM_FREQ_ECOUT, all by id name. Values come from and go to a program
// record through the parameter table.

#include <cstdint>
#include <string>

#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"

namespace lumo::presets {

class CCPFileIO;
class PresetRecord;

struct PresetTextHeader {
  std::string bankName;
  std::string subBankName;
  std::string presetName;
};

// Writes the whole file on a file opened for writing (the caller closes it).
// `attributes` may be null. 0 or the first failing write's code.
int32_t writePresetText(CCPFileIO& file, const lumo::plugin::ParameterTable& table,
                        const lumo::plugin::ProgramRecord& record, int32_t freqEcoutValue,
                        const PresetTextHeader& header, const PresetRecord* attributes);

// Whether two sounds make the same lines in a preset file: what a file holds
// of a sound, its header and attributes aside.
bool sameSoundInFile(const lumo::plugin::ParameterTable& table, const lumo::plugin::ProgramRecord& first,
                     int32_t firstFreqEcout, const lumo::plugin::ProgramRecord& second, int32_t secondFreqEcout);

// Reads a file opened for reading into `record`, which the caller has set to
// its defaults (names the file lacks keep them). Attributes go to
// `attributes` when it is not null. Values that are no finite numbers are
// passed over; the others are held to their ranges, curve points too. The
// reading ends at the end of the file or at the first value that cannot be
// read.
void readPresetText(CCPFileIO& file, const lumo::plugin::ParameterTable& table, lumo::plugin::ProgramRecord& record,
                    int32_t& freqEcoutValue, PresetRecord* attributes);

// A double as "%e" writes it in the "C" locale (5.000000e-01), whatever
// locale the host has set.
std::string scientificText(double value);

}  // namespace lumo::presets
