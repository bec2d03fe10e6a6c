// Writes the seed corpora of the text preset and state chunk fuzz targets
// from our own writers: default and changed sounds as the plug-in saves them,
// short or cut-off forms of both, and the chunks and sequences of chunks
// that once sounded louder than they should.
//
// Usage: fuzz_seed_corpus <corpus folder>   (writes text_preset/ and state_chunk/ in it)

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChunkSequence.h"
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

// The motion recorder on, curve 1 routed to `destination` (0 oscillator 1's
// pitch, 2 its level in the mixer).
ProgramRecord curveRoutedTo(float destination) {
  ProgramRecord record = defaultSound();
  record.motionRecorderOn = 1.0f;
  record.curves[0].destination = destination;
  return record;
}

std::vector<uint8_t> bytesOf(const ProgramRecord& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

// A first curve point far outside its range, playing into oscillator 1's
// pitch when the next sounds come: the default sound, then a sound that
// records curve 1 routed to oscillator 1's level. The track's output of the
// first sound used to stay and raise that level 158 times.
std::vector<uint8_t> hugePointLeftOnTheTracksOutput() {
  ProgramRecord first = curveRoutedTo(0.0f);
  first.curves[0].points[0] = 2.73e10f;
  std::vector<uint8_t> input = bytesOf(first);
  lumo::fuzz::appendStep(input, true, {});
  const std::size_t curve = offsetof(ProgramRecord, curves);
  lumo::fuzz::appendStep(input, true,
                         {{offsetof(ProgramRecord, motionRecorderOn), 1.0f},
                          {curve + offsetof(lumo::plugin::MotionCurve, destination), 2.0f},
                          {curve + offsetof(lumo::plugin::MotionCurve, recordArm), 1.0f}});
  return input;
}

// Sounds that each move a little from the one before, some from the default
// sound: room for a fuzzer's longer sequences (it makes inputs no longer
// than its longest seed).
std::vector<uint8_t> soundsMovingOneAfterAnother(const ProgramRecord& first) {
  std::vector<uint8_t> input = bytesOf(first);
  const std::size_t curve = offsetof(ProgramRecord, curves);
  lumo::fuzz::appendStep(input, false,
                         {{offsetof(ProgramRecord, cutoff), 0.9f},
                          {offsetof(ProgramRecord, emphasis), 1.0f},
                          {offsetof(ProgramRecord, delayFeedbackLeft), 1.0f}});
  lumo::fuzz::appendStep(input, false,
                         {{offsetof(ProgramRecord, motionRecorderOn), 1.0f},
                          {curve + offsetof(lumo::plugin::MotionCurve, destination), 2.0f},
                          {offsetof(ProgramRecord, lfoRate), 0.2f}});
  lumo::fuzz::appendStep(input, true,
                         {{offsetof(ProgramRecord, modulationMatrixOpen), 1.0f},
                          {offsetof(ProgramRecord, modulation), 2.0f},
                          {offsetof(ProgramRecord, modulation) + 4, 8.0f},
                          {offsetof(ProgramRecord, modulation) + 8, 1.0f}});
  lumo::fuzz::appendStep(input, false,
                         {{offsetof(ProgramRecord, delayOn), 1.0f},
                          {offsetof(ProgramRecord, delayWet), 1.0f},
                          {offsetof(ProgramRecord, chorusOn), 1.0f},
                          {offsetof(ProgramRecord, formantFilterOn), 1.0f}});
  lumo::fuzz::appendStep(input, true, {{offsetof(ProgramRecord, volume), 1.0f}});
  return input;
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
    ProgramRecord pointOf100 = curveRoutedTo(2.0f);
    pointOf100.curves[0].points[0] = 100.0f;
    writeFile(chunk / "curve_point_of_100_on_oscillator_1s_level", &pointOf100, sizeof pointOf100);
    const std::vector<uint8_t> sequence = hugePointLeftOnTheTracksOutput();
    writeFile(chunk / "sequence_huge_point_left_on_the_tracks_output", sequence.data(), sequence.size());
    const std::vector<uint8_t> moving = soundsMovingOneAfterAnother(changed);
    writeFile(chunk / "sequence_of_sounds_moving_one_after_another", moving.data(), moving.size());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
