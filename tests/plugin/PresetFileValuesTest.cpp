// Values a text preset file brings into the plug-in: whatever number a file
// holds for a parameter, the sound loaded from it stays within a small bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "plugin/model/ParameterTable.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/MidiEventList.h"

namespace {

using lumo::plugin::ParameterDescriptor;
using lumo::plugin::ParameterTable;
using lumo::plugin::ProgramRecord;

class PresetFileValuesTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  // Renders in host blocks of 512 frames; returns the left channel's peak
  // (infinite when a sample is not finite).
  float peakOf(LumoBrakV& plugin, int frames) {
    std::vector<float> left(512), right(512);
    float peak = 0.0f;
    for (int done = 0; done < frames; done += 512) {
      float* outs[2] = {left.data(), right.data()};
      plugin.processReplacing(nullptr, outs, 512);
      for (float s : left) peak = std::isfinite(s) ? std::max(peak, std::fabs(s)) : std::numeric_limits<float>::infinity();
    }
    return peak;
  }

  static std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", double(value));
    return text;
  }

  // The preset-file key of the record field at `offset`.
  static std::string keyAt(const ParameterTable& table, std::size_t offset) {
    for (const ParameterDescriptor& d : table)
      if (d.idName != nullptr && d.recordOffset == int(offset)) return d.idName;
    ADD_FAILURE() << "no key for byte " << offset;
    return "";
  }
};

// Every key a preset file can hold, one after another, set to a huge but
// finite value after a chord-friendly start (no attack, full sustain, four
// voices), with poly and unison on and off; the motion curves' points all at
// once. A four-voice chord never gets past a small bound.
TEST_F(PresetFileValuesTest, HugeValuesKeepTheOutputBounded) {
  ParameterTable table;
  table.build();
  std::vector<std::string> lines;  // one line (or curve block) per case, {} for the value
  for (const ParameterDescriptor& d : table) {
    if (d.idName == nullptr) continue;
    if (!d.curveData) {
      lines.push_back(std::string(d.idName) + " {}\n");
      continue;
    }
    std::string points = std::string(d.idName) + " " + std::to_string(lumo::plugin::MotionCurve::kPointCount);
    for (int k = 0; k < lumo::plugin::MotionCurve::kPointCount; ++k) points += " {}";
    lines.push_back(points + "\n");
  }
  ASSERT_GT(lines.size(), 150u);
  const std::string start = keyAt(table, offsetof(ProgramRecord, ampAttack)) + " 0\n" +
                            keyAt(table, offsetof(ProgramRecord, ampSustain)) + " 1\n" +
                            keyAt(table, offsetof(ProgramRecord, voiceCount)) + " 3\n";
  const std::string poly = keyAt(table, offsetof(ProgramRecord, polyOn));
  const std::string unison = keyAt(table, offsetof(ProgramRecord, unisonOn));

  tree.addBank(0, "Loud");
  tree.addSubBank(0, 0, "Huge");
  tree.addPreset(0, 0, 0, "Case", start);
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);

  for (const std::string& line : lines) {
    for (float value : {1e6f, -1e6f, 1e30f, -1e30f}) {
      std::string huge = line;
      for (std::size_t at = huge.find("{}"); at != std::string::npos; at = huge.find("{}"))
        huge.replace(at, 2, number(value));
      for (int keyboard = 0; keyboard < 3; ++keyboard) {  // poly, unison, neither
        const std::string text = start + poly + (keyboard == 0 ? " 1\n" : " 0\n") + unison +
                                 (keyboard == 1 ? " 1\n" : " 0\n") + huge;
        tree.addPreset(0, 0, 0, "Case", text);
        ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0) << huge;
        lumo::testing::MidiEventList chord;
        for (int note : {36, 48, 60, 72}) chord.add(0, 0x90, static_cast<unsigned char>(note), 100);
        plugin->processEvents(chord.get());
        EXPECT_LT(peakOf(*plugin, 4096), 4.0f)
            << huge.substr(0, huge.find(' ')) << " = " << value << ", poly " << (keyboard == 0) << ", unison "
            << (keyboard == 1);
        lumo::testing::MidiEventList off;
        off.add(0, 0xB0, 123, 0);
        plugin->processEvents(off.get());
        peakOf(*plugin, 1024);
      }
    }
  }
}

}  // namespace
