// Writes the seed corpora of the text preset and state chunk fuzz targets
// from our own writers: default and changed sounds as the plug-in saves them,
// and short or cut-off forms of both.
//
// Usage: fuzz_seed_corpus <corpus folder>   (writes text_preset/ and state_chunk/ in it)

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "MemoryFileWriter.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"

namespace {

using lumo::plugin::ProgramRecord;
namespace fs = std::filesystem;

ProgramRecord defaultSound() {
  ProgramRecord record;
  std::memset(&record, 0, sizeof record);
  record.setDefaults();
  lumo::plugin::composeLibraryPath(record, "Bank", "Pads", "Warm");
  record.setProgramName("Bank/Pads/Warm");
  return record;
}

// A sound that leaves the defaults almost everywhere it can: voices in
// unison, the matrix routed, a motion curve with data, effects on.
ProgramRecord changedSound(const lumo::plugin::ParameterTable& table) {
  ProgramRecord record = defaultSound();
  for (const lumo::plugin::ParameterDescriptor& d : table)
    if (!d.curveData && d.recordOffset >= 0) table.setValue(d.index, 0.25f + 0.5f * float(d.index % 3) / 2.0f, record);
  record.polyOn = 1.0f;
  record.unisonOn = 1.0f;
  record.voiceCount = 7.0f;
  record.voiceDetune = 0.8f;
  record.modulation[0] = {1.0f, 3.0f, 0.9f};
  record.modulation[1] = {5.0f, 0.0f, 0.1f};
  record.motionRecorderOn = 1.0f;
  for (int k = 0; k < lumo::plugin::MotionCurve::kPointCount; ++k)
    record.curves[0].points[k] = float(k % 48) / 47.0f;
  record.curves[0].destination = 9.0f;
  record.curves[0].read = 1.0f;
  record.lfoWaveExt = -1.0f;  // taken from the older wave field
  return record;
}

void writeFile(const fs::path& path, const void* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), std::streamsize(size));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeFile(const fs::path& path, const std::string& text) { writeFile(path, text.data(), text.size()); }

std::string presetText(const lumo::plugin::ParameterTable& table, const ProgramRecord& record, int32_t freqEcout,
                       const lumo::presets::PresetRecord* attributes) {
  lumo::fuzz::MemoryFileWriter file;
  if (lumo::presets::writePresetText(file, table, record, freqEcout, {"Bank", "Pads", "Warm"}, attributes) != 0)
    throw std::runtime_error("the preset writer failed");
  return std::string(file.bytes().begin(), file.bytes().end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  try {
    lumo::plugin::ParameterTable table;
    table.build();
    const ProgramRecord plain = defaultSound();
    const ProgramRecord changed = changedSound(table);

    const fs::path text = fs::path(argv[1]) / "text_preset";
    fs::create_directories(text);
    lumo::presets::PresetRecord attributes;
    attributes.addAttributeText("Category=Pad");
    attributes.addAttributeText("Character=warm=soft");
    writeFile(text / "default", presetText(table, plain, 0, nullptr));
    writeFile(text / "changed_with_attributes", presetText(table, changed, 440, &attributes));
    writeFile(text / "short_crlf",
              "Nom du fichier      : Bank\r\nNom de la banque    : Pads\r\nNom de l'instrument : Warm\r\n"
              "# a comment\r\n@ATTR Category=Lead\r\nVOLUME 7.500000e-01\r\nCUT_OFF 2.5e-1\r\n"
              "PARAM_FREQ_ECOUT 4.400000e+02\r\n");

    const fs::path chunk = fs::path(argv[1]) / "state_chunk";
    fs::create_directories(chunk);
    writeFile(chunk / "default", &plain, sizeof plain);
    writeFile(chunk / "changed", &changed, sizeof changed);
    writeFile(chunk / "cut_after_the_names", &changed, offsetof(ProgramRecord, osc2Keyboard));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
