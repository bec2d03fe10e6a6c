// A preset loaded and saved again gives back its file: every parameter in
// every form a file holds it (a number, four encoded integers or an encoded
// one written as a number, a curve, whole or shorter, the listening
// integer, attributes) comes back as the value the file reads as, each
// number written as the C library's "%e" writes it, but for what the
// instrument makes of a sound on purpose when it takes it up:
// - the sawtooth bands force their pulse width (0.5 on oscillators 1 and 2,
//   0 for both sawtooths of oscillator 3);
// - an extended LFO wave that is not set (negative) is derived from the
//   older LFO wave;
// - while the modulation matrix is open, a row source that is no choice
//   (outside 0-15 as a whole number) becomes "none" (12).
// A second load and save then gives the same file byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/model/ValueRanges.h"
#include "presets/CCPFileIO.h"
#include "presets/PresetRecord.h"
#include "presets/PresetValueCodec.h"
#include "presets/TextPresetFile.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/GeneratedLibrary.h"

namespace {

using lumo::plugin::ParameterDescriptor;
using lumo::plugin::ParameterTable;
using lumo::plugin::ProgramRecord;
namespace ids = lumo::plugin;

constexpr int kCurvePoints = lumo::plugin::MotionCurve::kPointCount;

// One name of a preset file with the values that follow it: one number, four
// encoded integers, or a curve's count and points.
struct FileEntry {
  std::string name;
  std::vector<std::string> values;
};

// The file after its three header lines, entry by entry. A line with a blank
// starts an entry (its trailing blank dropped), unless it repeats the name
// before it (an encoded value's four lines); a line without one adds a value
// to the entry before it (a curve's points).
std::vector<FileEntry> fileEntriesOf(const std::string& text) {
  std::vector<FileEntry> entries;
  std::istringstream lines(text);
  std::string line;
  for (int header = 0; header < 3 && std::getline(lines, line); ++header) {
  }
  while (std::getline(lines, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) {
      if (entries.empty()) entries.push_back({"", {}});
      entries.back().values.push_back(line);
      continue;
    }
    const std::string name = line.substr(0, blank);
    const std::string value = line.substr(blank + 1);
    if (!entries.empty() && entries.back().name == name && name != "@ATTR") {
      entries.back().values.push_back(value);
      continue;
    }
    entries.push_back({name, {value}});
  }
  return entries;
}

float numberIn(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// A number as preset files hold it: the C library's "%e" (a double, six
// digits after the point, an exponent of at least two digits).
std::string inPercentE(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%e", value);
  return text;
}

// Every number of a saved file is written as "%e" writes the value it reads
// as (one number, a curve's count and points); encoded integers and
// attributes aside.
void expectNumbersInPercentE(const std::vector<FileEntry>& entries, const std::string& what) {
  for (const FileEntry& e : entries) {
    if (e.name == "@ATTR" || e.values.size() == 4) continue;
    for (const std::string& number : e.values)
      if (number != inPercentE(numberIn(number))) {
        ADD_FAILURE() << what << ": " << e.name << " holds " << number << ", not " << inPercentE(numberIn(number));
        return;
      }
  }
}

// The value of a one-value entry as the reader takes it.
float entryValue(const FileEntry& e) {
  if (e.values.size() == 4) {
    int32_t w[4];
    for (int k = 0; k < 4; ++k) w[k] = std::stoi(e.values[std::size_t(k)]);
    return lumo::presets::PresetValueCodec::instance().decode(w[0], w[1], w[2], w[3]);
  }
  return numberIn(e.values.at(0));
}

// A value as the writer writes it: one number, or the four encoded integers.
std::vector<std::string> writtenForm(float value, bool encoded) {
  if (!encoded) return {inPercentE(value)};
  std::vector<std::string> words;
  for (int32_t w : lumo::presets::PresetValueCodec::instance().encode(value)) words.push_back(std::to_string(w));
  return words;
}

class WrittenValues {
 public:
  WrittenValues(const ParameterTable& table, const std::vector<FileEntry>& entries)
      : table_(table), entries_(entries) {}

  float of(int index) const {
    for (const FileEntry& e : entries_)
      if (e.name == table_.find(index)->idName) return entryValue(e);
    return 0.0f;
  }

 private:
  const ParameterTable& table_;
  const std::vector<FileEntry>& entries_;
};

// How often each change made on purpose came up, so that the cases hold
// what they are there for.
struct ChangesMade {
  int widths = 0;
  int lfoWaves = 0;
  int rowSources = 0;
};

// What the instrument makes of a value the file holds when it takes the
// preset up: the value itself, but for what it changes on purpose.
float valueTakenUp(const WrittenValues& written, int index, float value, ChangesMade& made) {
  // Oscillators 1 and 2: the sawtooth band (1/3 to below 1/2) holds the width at 0.5.
  if (index == ids::WIDTH_OSC1 || index == ids::WIDTH_OSC2) {
    const float wave = written.of(index == ids::WIDTH_OSC1 ? ids::WAVE_OSC1 : ids::WAVE_OSC2);
    if (wave >= 0.33333334f && wave < 0.5f) return ++made.widths, 0.5f;
  }
  // Oscillator 3: the inverted sawtooth and the sawtooth (1/6 to below 1/2) hold it at 0.
  if (index == ids::WIDTH_OSC3) {
    const float wave = written.of(ids::WAVE_OSC3);
    if (wave >= 0.16666667f && wave < 0.5f) return ++made.widths, 0.0f;
  }
  if (index == ids::LFO_WAVE_EXT && value < 0.0f) {
    ProgramRecord record{};
    record.lfoWave = written.of(ids::LFO_WAVE);
    record.lfoWaveExt = value;
    record.upgradeLfoWave();
    return ++made.lfoWaves, record.lfoWaveExt;
  }
  const bool rowSource = index >= ids::MODULATION01_INPUT && index <= ids::MODULATION08_INPUT &&
                         (index - ids::MODULATION01_INPUT) % 2 == 0;
  if (rowSource && written.of(ids::TRAPPE_MODUL) >= 0.5f) {
    const float whole = std::trunc(value);
    if (!(whole >= 0.0f && whole <= 15.0f)) return ++made.rowSources, 12.0f;
  }
  return value;
}

// The file the plug-in saves after loading `written`, entry by entry.
std::vector<FileEntry> expectedSave(const ParameterTable& table, const std::vector<FileEntry>& written,
                                    ChangesMade& made) {
  const WrittenValues values(table, written);
  std::vector<FileEntry> expected;
  for (const FileEntry& w : written) {
    FileEntry e{w.name, {}};
    int index = -1;
    const int kind = table.findByName(w.name.c_str(), index);
    if (w.name == "PARAM_FREQ_ECOUT") {
      e.values = {inPercentE(float(int32_t(numberIn(w.values.at(0)))))};
    } else if (kind == lumo::plugin::kNamePlain || kind == lumo::plugin::kNameEncoded) {
      // Host parameters are written as numbers, encoded or not.
      const bool encoded = kind == lumo::plugin::kNameEncoded && index >= ids::kFirstInternalParameter;
      e.values = writtenForm(valueTakenUp(values, index, entryValue(w), made), encoded);
    } else if (kind <= -2 && kind >= -5) {
      // A curve: its points as numbers, the points the file lacks at 0.
      e.values = {inPercentE(float(kCurvePoints))};
      for (int k = 0; k < kCurvePoints; ++k) {
        const std::size_t at = std::size_t(k) + 1;
        e.values.push_back(inPercentE(at < w.values.size() ? numberIn(w.values[at]) : 0.0f));
      }
    } else {
      e.values = w.values;  // attributes
    }
    expected.push_back(e);
  }
  return expected;
}

void expectSameEntries(const std::vector<FileEntry>& expected, const std::vector<FileEntry>& saved,
                       const std::string& what) {
  ASSERT_EQ(saved.size(), expected.size()) << what;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(saved[k].name, expected[k].name) << what << ", entry " << k;
    EXPECT_EQ(saved[k].values, expected[k].values) << what << ": " << expected[k].name;
  }
}

// A value for a parameter: over its range (raw choices over and beyond their
// lists), and now and then one the file must carry with care: the ends of
// the range, signed zeros, band edges, tiny values, values where seven
// digits barely tell floats apart.
float drawRoundTripValue(int index, std::mt19937& random) {
  const lumo::plugin::ValueRange range = lumo::plugin::valueRangeOf(index);
  const float low = range.held ? range.low : -3.0f;
  const float high = range.held ? range.high : 40.0f;
  const float special[] = {low,         high,          0.0f,  -0.0f,       1e-30f, 0.33333334f,
                           0.16666667f, 0.5f,          0.49999997f, 9.8765433e-4f, 9.9999994e-7f, 0.85f,
                           std::nextafter(high, low), 12.0f, 15.99f, 16.0f, -1.0f, 0.99999994f};
  const int k = std::uniform_int_distribution<int>(0, 3 * int(std::size(special)) - 1)(random);
  if (k < int(std::size(special)) && special[k] >= low && special[k] <= high) return special[k];
  if (!range.held && random() % 2 == 0) return float(int(random() % 44) - 3);  // a whole choice
  return std::uniform_real_distribution<float>(low, high)(random);
}

ProgramRecord randomRoundTripSound(const ParameterTable& table, std::mt19937& random) {
  ProgramRecord record;
  std::memset(&record, 0, sizeof record);
  record.setDefaults();
  for (const ParameterDescriptor& d : table)
    if (d.idName != nullptr && !d.curveData) table.setValue(d.index, drawRoundTripValue(d.index, random), record);
  std::uniform_real_distribution<float> point(-1.0f, 1.0f);
  for (lumo::plugin::MotionCurve& curve : record.curves)
    for (float& p : curve.points)
      p = random() % 5 == 0 ? drawRoundTripValue(ids::COURBE1_AMOUNT, random) : point(random);
  return record;
}

// Other writers' forms of the same values: an encoded value as one number,
// a curve of fewer points.
std::string inOtherForms(const std::string& text, const ParameterTable& table, const ProgramRecord& record,
                         std::mt19937& random) {
  std::string changed = text;
  for (const ParameterDescriptor& d : table) {
    if (!d.encoded || d.index < ids::kFirstInternalParameter || d.idName == nullptr || random() % 3 != 0) continue;
    const float value = table.getValue(d.index, record);
    std::string lines;
    for (const std::string& w : writtenForm(value, true)) lines += std::string(d.idName) + " " + w + "\n";
    const std::size_t at = changed.find("\n" + lines);
    if (at == std::string::npos) continue;
    const std::string number = random() % 2 == 0 ? inPercentE(value) : std::to_string(value);
    changed.replace(at + 1, lines.size(), std::string(d.idName) + " " + number + "\n");
  }
  const std::string curve = "COURBE3_RECORDER " + inPercentE(float(kCurvePoints)) + " \n";
  const std::size_t at = changed.find("\n" + curve);
  if (at != std::string::npos) {
    std::size_t end = at + 1 + curve.size();
    for (int k = 0; k < kCurvePoints; ++k) end = changed.find('\n', end) + 1;
    std::string shorter = "COURBE3_RECORDER 10 \n";
    for (int k = 0; k < 10; ++k) shorter += inPercentE(record.curves[2].points[k]) + "\n";
    changed.replace(at + 1, end - at - 1, shorter);
  }
  return changed;
}

class PresetRoundTripTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  PresetRoundTripTest() { table.build(); }

  // Loads the preset at (b, s, i), saves it and returns the file it saved.
  std::string loadAndSave(LumoBrakV& plugin, int b, int s, int i) {
    EXPECT_EQ(plugin.presetSession().selectPreset(b, s, i), 0);
    EXPECT_EQ(plugin.presetSession().savePresetText(), 0);
    return tree.parameters(b, s, i);
  }

  // Loads the file `written` holds at (b, s, i) and saves it: the saved file
  // holds what the instrument made of it; a second load and save changes
  // nothing more.
  void expectLoadAndSaveKeep(LumoBrakV& plugin, int b, int s, int i, const std::string& written, ChangesMade& made,
                             const std::string& what) {
    const std::string saved = loadAndSave(plugin, b, s, i);
    expectSameEntries(expectedSave(table, fileEntriesOf(written), made), fileEntriesOf(saved), what);
    expectNumbersInPercentE(fileEntriesOf(saved), what);
    EXPECT_EQ(loadAndSave(plugin, b, s, i), saved) << what << ", saved a second time";
  }

  std::string writtenBy(const ProgramRecord& record, int32_t freqEcout, const lumo::presets::PresetRecord& attributes) {
    auto file = lumo::presets::CCPFileIO::create(nullptr);
    EXPECT_EQ(file->openInDataFolder("Written", "wb"), 0);
    EXPECT_EQ(lumo::presets::writePresetText(*file, table, record, freqEcout, {"Random", "Every", "P"}, &attributes),
              0);
    EXPECT_EQ(file->close(), 0);
    return lumo::testing::readBytes(data.file("Written"));
  }

  ParameterTable table;
};

TEST_F(PresetRoundTripTest, EveryParameterInEveryFormComesBackAsTheFileReads) {
  constexpr int kPresets = 24;
  std::mt19937 random(5);
  tree.addBank(0, "Random");
  tree.addSubBank(0, 0, "Every");
  std::vector<std::string> written;
  for (int p = 0; p < kPresets; ++p) {
    const ProgramRecord record = randomRoundTripSound(table, random);
    const int32_t freqEcout = p % 3 == 0 ? int32_t(random() % 200000001) - 100000000 : int32_t(random() % 20000);
    lumo::presets::PresetRecord attributes;
    attributes.addAttributeText(("category=" + std::to_string(p % 4)).c_str());
    attributes.addAttributeText("mood=dark=deep");
    const std::string text = writtenBy(record, freqEcout, attributes);
    written.push_back(p % 2 == 1 ? inOtherForms(text, table, record, random) : text);
    // Names that sort in the order written, so the saves keep the positions.
    tree.addPreset(0, 0, p, "P" + std::to_string(100 + p), written.back());
  }
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  ChangesMade made;
  for (int p = 0; p < kPresets; ++p)
    expectLoadAndSaveKeep(*plugin, 0, 0, p, written[std::size_t(p)], made, "preset " + std::to_string(p));
  EXPECT_GT(made.widths, 0);
  EXPECT_GT(made.lfoWaves, 0);
  EXPECT_GT(made.rowSources, 0);
}

// A sound made through the parameters' road, every parameter set in a random
// order, comes back the same way from a save, a load and a save.
TEST_F(PresetRoundTripTest, ASoundMadeParameterByParameterComesBackAsSaved) {
  tree.addBank(0, "Host");
  tree.addSubBank(0, 0, "Made");
  tree.addPreset(0, 0, 0, "Sound", "VOLUME 0.5\n");
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  std::mt19937 random(9);
  std::vector<int> indices;
  for (const ParameterDescriptor& d : table)
    if (d.idName != nullptr && !d.curveData) indices.push_back(d.index);
  ChangesMade made;
  for (int round = 0; round < 12; ++round) {
    ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);
    std::shuffle(indices.begin(), indices.end(), random);
    for (int index : indices) plugin->setParameter(index, drawRoundTripValue(index, random));
    ASSERT_EQ(plugin->presetSession().savePresetText(), 0);
    // The file holds each host parameter as the plug-in reports it, to the
    // seven significant digits of "%e".
    const std::vector<FileEntry> saved = fileEntriesOf(tree.parameters(0, 0, 0));
    const WrittenValues written(table, saved);
    for (int index = 0; index < lumo::plugin::kHostParameterCount; ++index) {
      const float reported = plugin->getParameter(index);
      EXPECT_NEAR(written.of(index), reported, 6e-7 * std::fabs(reported))
          << "round " << round << ": " << table.find(index)->idName;
    }
    expectLoadAndSaveKeep(*plugin, 0, 0, 0, tree.parameters(0, 0, 0), made, "round " + std::to_string(round));
  }
}

// The random sounds write_sound_library writes to measure the sound map on
// are sounds the instrument could have saved: they come back whole.
TEST_F(PresetRoundTripTest, GeneratedSoundsComeBackWhole) {
  lumo::testing::GeneratedLibrary library;
  library.clear();
  constexpr int kPresets = 40;
  library.addRandomPresets(kPresets, 11);
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  // The library keeps each sub-bank sorted by name, its folders numbered so.
  for (int i = 0; i < kPresets; ++i) {
    const std::string name = tree.presetName(0, 0, i);
    const std::vector<FileEntry> before = fileEntriesOf(tree.parameters(0, 0, i));
    const std::vector<FileEntry> after = fileEntriesOf(loadAndSave(*plugin, 0, 0, i));
    ASSERT_STREQ(tree.presetName(0, 0, i).c_str(), name.c_str());  // a rename ends the name with a NUL
    expectSameEntries(before, after, name);
    expectNumbersInPercentE(after, name);
  }
}

}  // namespace
