// A host reopens a project (one host alone): the state it restores names
// the preset it was saved on by its bank, sub-bank and preset names. Names
// the state cannot tell apart never stand for another entry: a name longer
// than older states kept (which a sibling bears cut short), a sub-bank and
// preset that every bank holds seen in "All", two presets of one name. The
// state's own entry takes the save where its names single it out; where
// they do not, the save makes a new entry and says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/plugin/PresetsOnDisk.h"
#include "tests/support/ChunkBytes.h"

namespace {

using namespace lumo::plugin;
using lumo::testing::LibraryTree;

class RestoredNamesTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  // Every preset on disk by its names ("Bank/Sub/Preset", those beginning
  // with `of`), with the volumes of the presets bearing them, in folder order.
  static std::map<std::string, std::string> presetsByName(const LibraryTree& tree, const std::string& of = "") {
    std::map<std::string, std::string> found;
    for (int b = 0; tree.bank(b).isDirectory(); ++b)
      for (int s = 0; tree.subBank(b, s).isDirectory(); ++s)
        for (int i = 0; tree.preset(b, s, i).isDirectory(); ++i) {
          std::string& volumes = found[lumo::testing::nameIn(tree.bank(b).getChildFile("NomPreset")) + "/" +
                                       lumo::testing::nameIn(tree.subBank(b, s).getChildFile("NomBanque")) + "/" +
                                       lumo::testing::nameIn(tree.preset(b, s, i).getChildFile("NomInstrument"))];
          volumes += (volumes.empty() ? "" : " ") + lumo::testing::volumeIn(tree.parameters(b, s, i));
        }
    for (auto it = found.begin(); it != found.end();) it = it->first.rfind(of, 0) == 0 ? std::next(it) : found.erase(it);
    return found;
  }

  // The last box shown, or "".
  std::string lastBox() const {
    return dialogs.shown().empty() ? std::string() : dialogs.shown().back().text.toStdString();
  }
};

const std::string kCut = "StringsEnsembleWarmAirP";  // 23 characters: what older states kept
const std::string kLong = kCut + "adLong";            // 29 characters
// Longer than the editor lets a user type (a bank file may hold it): the
// three names no longer fit the state whole.
const std::string kTooLong = kLong + std::string(71, 'x');

std::string named(const std::string& bank, const std::string& sub, const std::string& preset) {
  return "bank \"" + bank + "\", sub-bank \"" + sub + "\", preset \"" + preset + "\"";
}
const std::string kUncertain =
    "When this sound's state was restored, the preset its names name could not be told for certain: another "
    "program was changing the library, or the names fit more than one entry.";

// A project's state restored in a fresh instance, the sound edited and
// saved: the save lands in the entry the state was taken on, or, where the
// state's names do not single it out, in a new entry the user is told of.
TEST_F(RestoredNamesTest, ASaveAfterARestoreGoesOnlyToTheEntryTheNamesSingleOut) {
  struct Case {
    const char* what;
    std::function<void(const LibraryTree&)> build;
    // Where the host stands when the project is saved: names, or the k-th
    // preset of a sub-bank of "All" (bank "All").
    std::string bank, subBank, preset;
    int k;
    // The library path the state keeps, where the project was saved by an
    // older version that kept 23 characters of each name ("" for as taken).
    std::string olderPath;
    std::map<std::string, std::string> after;
    std::string told;
  };
  auto preset = [](int b, int s, int i, const std::string& name, const char* volume) {
    return [=](const LibraryTree& t) { t.addPreset(b, s, i, name, std::string("VOLUME ") + volume + "\n"); };
  };
  auto all = [](std::vector<std::function<void(const LibraryTree&)>> steps) {
    return [=](const LibraryTree& t) {
      for (const auto& step : steps) step(t);
    };
  };
  auto bank = [](int b, const std::string& name) { return [=](const LibraryTree& t) { t.addBank(b, name); }; };
  auto sub = [](int b, int s, const std::string& name) {
    return [=](const LibraryTree& t) { t.addSubBank(b, s, name); };
  };
  // Banks X, Y and Z each hold S/P (0.1, 0.2, 0.3): whichever "All" shows,
  // the save makes a new bank.
  const auto threeBanksOfSP = all({bank(0, "X"), sub(0, 0, "S"), preset(0, 0, 0, "P", "0.1"), bank(1, "Y"),
                                   sub(1, 0, "S"), preset(1, 0, 0, "P", "0.2"), bank(2, "Z"), sub(2, 0, "S"),
                                   preset(2, 0, 0, "P", "0.3")});
  const std::map<std::string, std::string> threeBanksAndTheNewOne = {
      {"X/S/P", "0.1000"}, {"Y/S/P", "0.2000"}, {"Z/S/P", "0.3000"}, {"Default0/S/P", "0.2500"}};
  const std::string savedInTheNewBank =
      kUncertain + " The sound was saved in a new bank: " + named("Default0", "S", "P") + ".";
  const Case cases[] = {
      {"a preset named longer, a sibling bearing its first 23 characters",
       all({bank(0, "B"), sub(0, 0, "S"), preset(0, 0, 0, kCut, "0.1"), preset(0, 0, 1, kLong, "0.2")}), "B", "S",
       kLong, 0, "",
       {{"B/S/" + kCut, "0.1000"}, {"B/S/" + kLong, "0.2500"}}, ""},
      {"a preset named longer, alone",
       all({bank(0, "B"), sub(0, 0, "S"), preset(0, 0, 0, kLong, "0.2"), preset(0, 0, 1, "Z", "0.3")}), "B", "S",
       kLong, 0, "",
       {{"B/S/" + kLong, "0.2500"}, {"B/S/Z", "0.3000"}}, ""},
      {"a sub-bank named longer, a sibling bearing its first 23 characters",
       all({bank(0, "B"), sub(0, 0, kCut), preset(0, 0, 0, "P", "0.1"), sub(0, 1, kLong), preset(0, 1, 0, "P", "0.2")}),
       "B", kLong, "P", 0, "",
       {{"B/" + kCut + "/P", "0.1000"}, {"B/" + kLong + "/P", "0.2500"}}, ""},
      {"a sub-bank named longer, alone",
       all({bank(0, "B"), sub(0, 0, kLong), preset(0, 0, 0, "P", "0.2"), sub(0, 1, "Z"), preset(0, 1, 0, "P", "0.3")}),
       "B", kLong, "P", 0, "",
       {{"B/" + kLong + "/P", "0.2500"}, {"B/Z/P", "0.3000"}}, ""},
      {"a bank named longer, a sibling bearing its first 23 characters",
       all({bank(0, kCut), sub(0, 0, "S"), preset(0, 0, 0, "P", "0.1"), bank(1, kLong), sub(1, 0, "S"),
            preset(1, 0, 0, "P", "0.2")}),
       kLong, "S", "P", 0, "",
       {{kCut + "/S/P", "0.1000"}, {kLong + "/S/P", "0.2500"}}, ""},
      {"a bank named longer, alone",
       all({bank(0, kLong), sub(0, 0, "S"), preset(0, 0, 0, "P", "0.2"), bank(1, "Z"), sub(1, 0, "S"),
            preset(1, 0, 0, "P", "0.3")}),
       kLong, "S", "P", 0, "",
       {{kLong + "/S/P", "0.2500"}, {"Z/S/P", "0.3000"}}, ""},
      {"a preset named longer in a project of an older version, a sibling bearing the name it kept",
       all({bank(0, "B"), sub(0, 0, "S"), preset(0, 0, 0, kCut, "0.1"), preset(0, 0, 1, kLong, "0.2")}), "B", "S",
       kLong, 0, "B/S/" + kCut,
       {{"B/S/" + kCut, "0.1000"}, {"B/S/" + kLong, "0.2000"}, {"B/S/" + kCut + "0", "0.2500"}},
       kUncertain + " The sound was saved as a new preset: " + named("B", "S", kCut + "0") + "."},
      {"a preset named too long for the state (a bank file's), a sibling bearing the 31 characters it keeps",
       all({bank(0, "B"), sub(0, 0, "S"), preset(0, 0, 0, kTooLong.substr(0, 31), "0.1"),
            preset(0, 0, 1, kTooLong, "0.2")}),
       "B", "S", kTooLong, 0, "",
       {{"B/S/" + kTooLong.substr(0, 31), "0.1000"}, {"B/S/" + kTooLong, "0.2000"},
        {"B/S/" + kTooLong.substr(0, 31) + "0", "0.2500"}},
       kUncertain + " The sound was saved as a new preset: " + named("B", "S", kTooLong.substr(0, 31) + "0") + "."},
      {"a preset two sub-banks of \"All\" hold, the second seen there", threeBanksOfSP, "All", "S", "", 1, "",
       threeBanksAndTheNewOne, savedInTheNewBank},
      {"a preset two sub-banks of \"All\" hold, the first seen there", threeBanksOfSP, "All", "S", "", 0, "",
       threeBanksAndTheNewOne, savedInTheNewBank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::testing::TestDataFolder caseData;
    const LibraryTree caseTree(caseData);
    c.build(caseTree);
    std::vector<char> project;
    {
      auto before = make();
      ASSERT_NE(before, nullptr);
      PresetSession& session = before->presetSession();
      const lumo::presets::LibraryLock lock;
      const int32_t b = c.bank == "All" ? library().realBankCount() : library().findBank(c.bank);
      ASSERT_GE(b, 0);
      const int32_t s = library().bankAt(b)->findSubBank(c.subBank);
      ASSERT_GE(s, 0);
      const int32_t i = c.preset.empty() ? c.k : library().bankAt(b)->subBankAt(s)->findPreset(c.preset);
      ASSERT_EQ(session.selectPreset(b, s, i), 0);
      void* data = nullptr;
      const VstInt32 size = before->getChunk(&data, false);
      project.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    if (!c.olderPath.empty()) {
      ProgramRecord record;
      ASSERT_EQ(project.size(), sizeof record);
      std::memcpy(&record, project.data(), sizeof record);
      std::memset(record.libraryPath, 0, sizeof record.libraryPath);
      std::memcpy(record.libraryPath, c.olderPath.data(), c.olderPath.size());
      std::memcpy(project.data(), &record, sizeof record);
    }
    auto reopened = make();
    ASSERT_NE(reopened, nullptr);
    reopened->setChunk(project.data(), VstInt32(project.size()), false);
    reopened->setParameter(VOLUME, 0.25f);
    dialogs.forget();
    EXPECT_EQ(reopened->presetSession().savePresetText(), 0);
    EXPECT_EQ(lastBox(), c.told);
    EXPECT_EQ(presetsByName(caseTree), c.after);
  }
}

// A bank file holding two sub-banks of one name, and two presets of one name
// in a sub-bank (another program wrote it): the import gives each later one
// a name of its own and says so; the file stays as it was. A project saved
// on the second preset then saves into it, never over the first.
TEST_F(RestoredNamesTest, AnImportGivesDoubledNamesNamesOfTheirOwn) {
  using lumo::testing::chunk;
  auto presetChunks = [](const std::string& name, const std::string& volume) {
    return chunk("PRST", name) + chunk("NBPA", "01") + chunk("PARA", "VOLUME") + chunk("PARV", volume);
  };
  const std::string bankBytes = chunk("LUMO", "0000") + chunk("BANK", "Imp") + chunk("NBSB", "02") + chunk("SBNK", "S") +
                                chunk("NBPR", "02") + presetChunks("P", "0.1") + presetChunks("P", "0.2") +
                                chunk("SBNK", "S") + chunk("NBPR", "01") + presetChunks("Q", "0.3");
  lumo::testing::writeBytes(data.file("doubled.lumobank"), bankBytes);
  std::vector<char> project;
  {
    auto plugin = make();
    ASSERT_NE(plugin, nullptr);
    auto file = openInData("doubled.lumobank", "rb");
    dialogs.forget();
    ASSERT_EQ(plugin->presetSession().importBankFile(file.get()), 0);
    EXPECT_EQ(lastBox(),
              "Entries of the bank file bore the name of one before them: they were imported under names of their own, "
              "the sub-bank \"S\" as \"S0\", the preset \"P\" of the sub-bank \"S\" as \"P0\".");
    EXPECT_EQ(lumo::testing::readBytes(data.file("doubled.lumobank")), bankBytes) << "the file was changed";
    const std::map<std::string, std::string> imported = {{"Imp/S/P", "0.1000"}, {"Imp/S/P0", "0.2000"}, {"Imp/S0/Q", "0.3000"}};
    EXPECT_EQ(presetsByName(tree, "Imp/"), imported);

    // The second preset of the first sub-bank, as its lists show it.
    const lumo::presets::LibraryLock lock;
    const int32_t b = library().findBank("Imp");
    ASSERT_GE(b, 0);
    ASSERT_EQ(plugin->presetSession().selectPreset(b, 0, 1), 0);
    void* data = nullptr;
    const VstInt32 size = plugin->getChunk(&data, false);
    project.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
  }
  auto reopened = make();
  ASSERT_NE(reopened, nullptr);
  reopened->setChunk(project.data(), VstInt32(project.size()), false);
  reopened->setParameter(VOLUME, 0.25f);
  EXPECT_EQ(reopened->presetSession().savePresetText(), 0);
  const std::map<std::string, std::string> saved = {{"Imp/S/P", "0.1000"}, {"Imp/S/P0", "0.2500"}, {"Imp/S0/Q", "0.3000"}};
  EXPECT_EQ(presetsByName(tree, "Imp/"), saved);
}

// A project whose preset the library does not hold (made elsewhere): the
// user types a new name for it and saves. The entries the names did not
// name are made under the names typed; nothing else changes.
TEST_F(RestoredNamesTest, ARenameOfARestoredPresetTheLibraryDoesNotHoldMakesItUnderTheNamesTyped) {
  tree.addBank(0, "B");
  tree.addSubBank(0, 0, "S");
  tree.addPreset(0, 0, 0, "P", "VOLUME 0.1\n");
  std::vector<char> project;
  {
    auto before = make();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->presetSession().selectPreset(0, 0, 0), 0);
    void* data = nullptr;
    const VstInt32 size = before->getChunk(&data, false);
    project.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    ProgramRecord record;
    std::memcpy(&record, project.data(), sizeof record);
    std::memset(record.libraryPath, 0, sizeof record.libraryPath);
    std::strcpy(record.libraryPath, "B/S/Elsewhere");
    std::memcpy(project.data(), &record, sizeof record);
  }
  auto reopened = make();
  ASSERT_NE(reopened, nullptr);
  reopened->setChunk(project.data(), VstInt32(project.size()), false);
  reopened->setParameter(VOLUME, 0.25f);
  PresetSession& session = reopened->presetSession();
  session.setCurrentNames("B", "S", "Mine");
  dialogs.forget();
  EXPECT_EQ(session.savePresetText(), 0) << lastBox();
  EXPECT_EQ(lastBox(), "");
  EXPECT_EQ(current(*reopened), "B/S/Mine");
  const std::map<std::string, std::string> saved = {{"B/S/P", "0.1000"}, {"B/S/Mine", "0.2500"}};
  EXPECT_EQ(presetsByName(tree, "B/"), saved);
}

}  // namespace
