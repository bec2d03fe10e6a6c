// Fuzz target for the text preset file reader: any bytes read into a record
// set to the default sound leave every value a finite number inside its
// parameter's range, and what was read survives being written and read
// again (a preset saved and reopened sounds the same).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <juce_core/juce_core.h>

#include "MemoryFileWriter.h"
#include "RecordChecks.h"
#include "presets/CJuceFileIO.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"

namespace {

using lumo::plugin::ParameterTable;
using lumo::plugin::ProgramRecord;
using lumo::presets::PresetRecord;

const ParameterTable& table() {
  static const ParameterTable built = [] {
    ParameterTable t;
    t.build();
    return t;
  }();
  return built;
}

ProgramRecord defaultRecord() {
  ProgramRecord record;
  std::memset(&record, 0, sizeof record);
  record.setDefaults();
  return record;
}

struct ReadResult {
  ProgramRecord record = defaultRecord();
  int32_t freqEcout = 0;
  PresetRecord attributes;
};

// Reads bytes as the plug-in reads a preset file: through the file layer's
// buffered text reading.
void readText(const uint8_t* data, std::size_t size, ReadResult& into) {
  lumo::presets::CJuceFileIO file(nullptr);
  if (file.openStream(std::make_unique<juce::MemoryInputStream>(data, size, false)) != 0) std::abort();
  lumo::presets::readPresetText(file, table(), into.record, into.freqEcout, &into.attributes);
  file.close();
}

// Written values keep the seven digits "%e" gives them.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(a)); }

bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

void requireSameSound(const ReadResult& first, const ReadResult& again) {
  for (const lumo::plugin::ParameterDescriptor& d : table())
    if (!nearlyEqual(table().getValue(d.index, first.record), table().getValue(d.index, again.record))) std::abort();
  for (int c = 0; c < lumo::plugin::kMotionCurveCount; ++c)
    for (int k = 0; k < lumo::plugin::MotionCurve::kPointCount; ++k)
      if (!nearlyEqual(first.record.curves[c].points[k], again.record.curves[c].points[k])) std::abort();
  if (!nearlyEqual(first.freqEcout, again.freqEcout)) std::abort();
  if (first.attributes.attributeCount() != again.attributes.attributeCount()) std::abort();
  for (int32_t a = 0; a < first.attributes.attributeCount(); ++a) {
    const auto* was = first.attributes.attributeAt(a);
    const auto* now = again.attributes.attributeAt(a);
    if (!sameText(was->name(), now->name()) || !sameText(was->value(), now->value())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadResult first;
  readText(data, size, first);
  lumo::fuzz::requireSoundValues(table(), first.record);

  lumo::fuzz::MemoryFileWriter written;
  if (lumo::presets::writePresetText(written, table(), first.record, first.freqEcout, {"Bank", "Sub", "Preset"},
                                     &first.attributes) != 0)
    std::abort();
  ReadResult again;
  readText(written.bytes().data(), written.bytes().size(), again);
  requireSameSound(first, again);
  return 0;
}
