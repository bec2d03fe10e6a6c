// The audio thread while another process holds the library's and the control
// folder's lock files: it waits for neither. What MIDI asks of the files (a
// program change, a bank select, a controller learnt) is handed on and done
// once the other process lets go.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "plugin/controlmaps/ControlMap.h"
#include "plugin/model/ParameterIds.h"
#include "presets/LibraryLock.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/plugin/RenderingHost.h"
#include "tests/support/LockHolder.h"
#include "tests/support/MidiEventList.h"

namespace {

using lumo::testing::LockHolder;
using lumo::testing::MidiEventList;
using namespace lumo::plugin;

class LockedLibraryAudioTest : public lumo::testing::PresetLibraryPluginTest {};

// Dialogs that count the boxes shown while their thread held the library
// lock: a box waits for the user, and whatever needs the library with it.
struct LockNotingDialogs : lumo::presets::RecordingUserDialogs {
  int shownUnderTheLock = 0;
  void showWarning(const juce::String& title, const juce::String& message) override {
    if (lumo::presets::LibraryLock::heldByThisThread()) ++shownUnderTheLock;
    RecordingUserDialogs::showWarning(title, message);
  }
};

// Returns once a thread of this process (a save) holds the library and has
// had a moment to start waiting for the other process's lock file.
void waitUntilTheSaveHoldsTheLibrary() {
  for (;;) {
    const lumo::presets::LibraryLock::Attempt free;
    if (!free) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The library's lock file in a data folder.
std::string libraryLockFile(const lumo::testing::TestDataFolder& folder) {
  return folder.path() + "/Lumo V2/library.lock";
}

// A save on the host's GUI thread while another process holds the
// library's lock file. Once made, it holds the library and waits for that
// process (when that process could take the lock file: started()).
class SaveWaitingForAnotherProcess {
 public:
  SaveWaitingForAnotherProcess(const lumo::testing::TestDataFolder& folder, std::function<int32_t()> save)
      : other_({libraryLockFile(folder)}) {
    if (!other_.held()) return;
    gui_ = std::thread([this, save = std::move(save)] { answer_.set_value(save()); });
    waitUntilTheSaveHoldsTheLibrary();
  }
  ~SaveWaitingForAnotherProcess() {
    other_.letGo();
    if (gui_.joinable()) gui_.join();
  }
  SaveWaitingForAnotherProcess(const SaveWaitingForAnotherProcess&) = delete;
  SaveWaitingForAnotherProcess& operator=(const SaveWaitingForAnotherProcess&) = delete;

  bool started() const { return gui_.joinable(); }
  // The other process lets go of the lock file.
  void letGo() { other_.letGo(); }
  // The save's answer, once it is over.
  int32_t answer() {
    gui_.join();
    return answer_.get_future().get();
  }

 private:
  LockHolder other_;
  std::promise<int32_t> answer_;
  std::thread gui_;
};

// Renders one block on this thread, the host's audio thread.
void playBlock(LumoBrakV& plugin) {
  std::vector<float> left(256), right(256);
  float* outputs[] = {left.data(), right.data()};
  plugin.processReplacing(nullptr, outputs, 256);
}

// Renders one block on this thread, the host's audio thread, with a MIDI
// program change at its start.
void playProgramChangeBlock(LumoBrakV& plugin, unsigned char program) {
  std::vector<float> left(256), right(256);
  float* outputs[] = {left.data(), right.data()};
  MidiEventList events;
  events.add(0, 0xC0, program);
  plugin.processEvents(events.get());
  plugin.processReplacing(nullptr, outputs, 256);
}

TEST_F(LockedLibraryAudioTest, TheAudioThreadNeverWaitsForAnotherProcesssLock) {
  buildLibrary();
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);  // Keys/Bass/Deep
  IControlManager& maps = plugin->controlMaps();
  maps.setEditedParameter(EMPHASIS);
  maps.setLearnMode(true);

  const std::string libraryLock = libraryLockFile(data);
  const std::string controlLock = data.file("control").getChildFile("configurations.lock").getFullPathName().toStdString();
  ASSERT_TRUE(juce::File(libraryLock).existsAsFile());
  LockHolder other({libraryLock, controlLock});
  ASSERT_TRUE(other.held());

  // Either wait lasts at least a quarter of a second; a block renders in
  // far less, even under a sanitizer. A thread that waited would wait at
  // every program change, bank select or learn (30 of the 40 blocks); a
  // loaded machine may hold up a block or two on its own. The host's audio
  // thread is scheduled in real time and keeps a sound card's pace: a plain
  // thread, or blocks rendered back to back, are an offline renderer's,
  // which waits for the sound a program change asks for (it is left out
  // where the system refuses real-time scheduling).
  int slowBlocks = 0;
  bool realTime = false;
  std::thread audio([&] {
    realTime = lumo::testing::scheduleInRealTime();
    lumo::testing::SoundCardPace pace(44100.0f);
    std::vector<float> left(256), right(256);
    float* outputs[] = {left.data(), right.data()};
    for (int block = 0; block < 40; ++block) {
      MidiEventList events;
      if (block % 4 == 0) events.add(0, 0xB0, 74, static_cast<unsigned char>(block));  // to be learnt
      if (block % 4 == 1 && realTime)
        events.add(0, 0xC0, static_cast<unsigned char>(1 + block / 4 % 2));  // program change
      if (block % 4 == 2) events.add(0, 0xB0, 32, 0);                        // bank select
      const auto start = std::chrono::steady_clock::now();
      plugin->processEvents(events.get());
      plugin->processReplacing(nullptr, outputs, 256);
      if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(200)) ++slowBlocks;
      pace.played(256);
    }
  });
  audio.join();
  EXPECT_LE(slowBlocks, 2);
  if (!realTime) std::cout << "[ NOTE ] the system refuses real-time scheduling: no program change on a plain thread\n";

  // The editor's idle looks only briefly at the busy folder; the learnt
  // controller waits for a later idle.
  maps.applyPendingAssignments();
  EXPECT_EQ(maps.controllerTypeForParameter(EMPHASIS), ControlMap::kNone);

  other.letGo();
  ASSERT_TRUE(plugin->waitForPresetWorker(10000));
  if (realTime) {
    EXPECT_EQ(current(*plugin), "Keys/Bass/Sub") << "the last program change";
  }
  maps.applyPendingAssignments();
  EXPECT_EQ(maps.controllerTypeForParameter(EMPHASIS), ControlMap::kController);
  EXPECT_EQ(maps.controllerForParameter(EMPHASIS), 74);
}

// A MIDI program change that comes while the host's GUI thread saves, the
// save waiting for another process's lock file: the program change waits
// about as long as a load alone waits for that process (a second), not for
// the save's ten seconds. The save gives way and waits on; when the other
// process never lets go, it says that the library was busy and that the
// sound it was asked to save was not saved, a program change having
// replaced it, without asking to try again (in a box shown once the library
// is let go); nothing of it is stored.
TEST_F(LockedLibraryAudioTest, AProgramChangeDoesNotWaitBehindASaveThatWaitsForAnotherProcess) {
  LockNotingDialogs boxes;
  const lumo::presets::ScopedUserDialogs scopedBoxes(boxes);
  buildLibrary();
  tree.addPreset(1, 0, 1, "Choir", "VOLUME 0.5\n");
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  ASSERT_EQ(plugin->presetSession().selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
  const std::string glassBefore = tree.parameters(1, 0, 0);

  SaveWaitingForAnotherProcess save(data, [&] { return plugin->presetSession().savePresetText(); });
  ASSERT_TRUE(save.started());

  const auto asked = std::chrono::steady_clock::now();
  playProgramChangeBlock(*plugin, 1);  // Pads/Lead/Choir
  ASSERT_TRUE(plugin->waitForPresetWorker(30000));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_EQ(current(*plugin), "Pads/Lead/Choir");
  const int32_t answer = save.answer();

  // A load alone waits a second for the other process; the save would wait
  // ten. Far apart enough for a loaded machine.
  EXPECT_LT(waited, 5.0) << "the program change waited for the save";
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(boxes.shown().size(), 1u);
  const juce::String told = boxes.shown()[0].text;
  EXPECT_TRUE(told.contains("kept it busy")) << told;
  EXPECT_TRUE(told.contains("not saved") && told.contains("program change")) << told;
  EXPECT_FALSE(told.contains("try again")) << told;
  EXPECT_EQ(boxes.shownUnderTheLock, 0) << "the box kept the library from the program change";
  EXPECT_EQ(tree.parameters(1, 0, 0), glassBefore);
  std::cout << "[ figures  ] the program change took " << waited << " s behind a save waiting for another process\n";

  save.letGo();
  EXPECT_EQ(plugin->presetSession().savePresetText(), 0);
}

// The host's audio thread (real-time scheduled, 64 frames at 48 kHz, paced
// as by a sound card) while another process holds the library's lock file,
// so that a program change's load waits for it (a second at most). The MIDI
// after the program change waits a moment, then plays on the sound in
// place: a 127 ms note struck with it is heard while the load still waits,
// as long as the same note without the program change. A note held from
// before the program change ends as that MIDI plays; a note struck after it
// and held is not ended by the preset that lands once the other process
// lets go.
TEST_F(LockedLibraryAudioTest, MidiBehindALoadThatWaitsForAnotherProcessPlaysOnAndKeepsItsNotes) {
  buildLibrary();
  const char* const held = "VOLUME 0.8\nLEVEL_SUSTAIN_VCA 1\nTEMPS_ATTAQUE_VCA 0\nTEMPS_DECAY_VCA 0\n";
  tree.addPreset(0, 0, 0, "Deep", held);
  tree.addPreset(0, 0, 1, "Sub", std::string(held) + "CUT_OFF 0.3\n");
  constexpr float kRate = 48000.0f;
  constexpr VstInt32 kBlock = 64;
  constexpr int kNoteFrames = int(0.127 * kRate);
  const auto renderBlock = [&](LumoBrakV& plugin, std::vector<float>* into) {
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[] = {left.data(), right.data()};
    plugin.processReplacing(nullptr, outputs, kBlock);
    if (into != nullptr) into->insert(into->end(), left.begin(), left.end());
  };
  const auto send = [](LumoBrakV& plugin, const std::vector<std::array<int, 4>>& messages) {
    MidiEventList events;
    for (const auto& m : messages)
      events.add(m[0], static_cast<unsigned char>(m[1]), static_cast<unsigned char>(m[2]), static_cast<unsigned char>(m[3]));
    plugin.processEvents(events.get());
  };
  const auto span = [](const std::vector<float>& sound) {
    float peak = 0.0f;
    for (float sample : sound) peak = std::max(peak, std::fabs(sample));
    int first = -1, last = -1;
    for (std::size_t i = 0; i < sound.size(); ++i)
      if (std::fabs(sound[i]) > 0.1f * peak) {
        if (first < 0) first = int(i);
        last = int(i);
      }
    return first < 0 ? 0 : last - first + 1;
  };
  // The 127 ms note, with the program change (the library held by another
  // process) or without.
  const auto note = [&](bool programChange, std::vector<float>& sound) {
    auto plugin = make();
    plugin->setSampleRate(kRate);
    plugin->resume();
    EXPECT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);
    std::optional<LockHolder> other;
    if (programChange) {
      other.emplace(std::vector<std::string>{libraryLockFile(data)});
      EXPECT_TRUE(other->held());
    }
    const bool realTime = lumo::testing::runOnARealTimeThread([&] {
      lumo::testing::SoundCardPace pace(kRate);
      if (programChange)
        send(*plugin, {{0, 0xC0, 1, 0}, {0, 0x90, 60, 100}});
      else
        send(*plugin, {{0, 0x90, 60, 100}});
      for (int block = 0; block * kBlock < int(0.4 * kRate); ++block) {
        if (block * kBlock <= kNoteFrames && (block + 1) * kBlock > kNoteFrames)
          send(*plugin, {{kNoteFrames - block * kBlock, 0x80, 60, 0}});
        renderBlock(*plugin, &sound);
        pace.played(kBlock);
      }
    });
    if (programChange) {
      EXPECT_FALSE(plugin->waitForPresetWorker(0)) << "the load waited throughout";
    }
    return realTime;
  };
  {
    std::vector<float> plain, kept;
    if (!note(false, plain)) GTEST_SKIP() << "the system refuses real-time scheduling";
    note(true, kept);
    ASSERT_GT(span(plain), kNoteFrames / 2);
    EXPECT_NEAR(span(kept), span(plain), 2 * 44) << "frames the note sounds";
    std::cout << "[ figures  ] a 127 ms note behind a load waiting for another process: heard from "
              << 1000.0 * double(std::find_if(kept.begin(), kept.end(), [](float x) { return std::fabs(x) > 1e-3f; }) -
                                 kept.begin()) / kRate
              << " ms, for " << 1000.0 * span(kept) / kRate << " ms\n";
  }

  // A note held before, one struck after and held through the landing.
  auto plugin = make();
  plugin->setSampleRate(kRate);
  plugin->resume();
  ASSERT_EQ(plugin->presetSession().selectPreset(0, 0, 0), 0);
  LockHolder other({libraryLockFile(data)});
  ASSERT_TRUE(other.held());
  std::vector<float> last;
  bool loadWaited = false;
  int heldWhileWaiting = -1;
  std::thread([&] {
    lumo::testing::scheduleInRealTime();
    lumo::testing::SoundCardPace pace(kRate);
    send(*plugin, {{0, 0x90, 48, 100}});
    for (int block = 0; block < 10; ++block) {
      renderBlock(*plugin, nullptr);
      pace.played(kBlock);
    }
    send(*plugin, {{0, 0xC0, 1, 0}, {0, 0x90, 64, 100}});
    for (int block = 0; block * kBlock < int(0.2 * kRate); ++block) {
      renderBlock(*plugin, nullptr);
      pace.played(kBlock);
    }
    heldWhileWaiting = plugin->engine().heldCount();
    loadWaited = !plugin->waitForPresetWorker(0);
    other.letGo();
    for (int block = 0; block * kBlock < int(2.0 * kRate) && !plugin->waitForPresetWorker(0); ++block) {
      renderBlock(*plugin, nullptr);
      pace.played(kBlock);
    }
    for (int block = 0; block < 20; ++block) {
      last.clear();
      renderBlock(*plugin, &last);
      pace.played(kBlock);
    }
  }).join();
  ASSERT_TRUE(loadWaited);
  EXPECT_EQ(heldWhileWaiting, 1) << "keys held while the load waits: the one struck after the program change";
  EXPECT_EQ(current(*plugin), "Keys/Bass/Sub") << "the preset landed";
  EXPECT_EQ(plugin->engine().heldCount(), 1) << "keys held once it landed";
  float peak = 0.0f;
  for (float sample : last) peak = std::max(peak, std::fabs(sample));
  EXPECT_GT(peak, 0.01f) << "the note struck after the program change sounds on";
}

float volumeIn(const std::string& parameters) {
  const std::size_t at = parameters.find("VOLUME ");
  return at == std::string::npos ? -1.0f : std::strtof(parameters.c_str() + at + 7, nullptr);
}

// The preset file of the preset of these names, found by the name files on
// disk (a new bank sorts in before the others); "" when there is none.
std::string parametersOf(const lumo::testing::TestDataFolder& data, const std::string& bank, const std::string& subBank,
                         const std::string& preset) {
  const lumo::testing::TreeContents contents = lumo::testing::bankFolders(data);
  auto named = [&](const std::string& folder, const char* nameFile, const std::string& name) {
    const auto file = contents.find(folder + "/" + nameFile);
    return file != contents.end() && file->second.substr(0, file->second.find('\0')) == name;
  };
  for (const auto& [path, bytes] : contents) {
    const std::size_t end = path.rfind("/Parametres");
    if (end == std::string::npos || end + 11 != path.size()) continue;
    const std::string presetFolder = path.substr(0, end);
    const std::string subBankFolder = presetFolder.substr(0, presetFolder.rfind('/'));
    const std::string bankFolder = subBankFolder.substr(0, subBankFolder.rfind('/'));
    if (named(presetFolder, "NomInstrument", preset) && named(subBankFolder, "NomBanque", subBank) &&
        named(bankFolder, "NomPreset", bank))
      return bytes;
  }
  return "";
}

// The library of the saves below: Keys/Bass/Deep; Pads/Lead/Glass (0.4),
// Hum (0.5) and Iris (0.6).
void buildSaveLibrary(const lumo::testing::TestDataFolder& folder) {
  lumo::testing::LibraryTree t(folder);
  t.addBank(0, "Keys", true);
  t.addSubBank(0, 0, "Bass");
  t.addPreset(0, 0, 0, "Deep", "VOLUME 0.1\n");
  t.addBank(1, "Pads");
  t.addSubBank(1, 0, "Lead");
  t.addPreset(1, 0, 0, "Glass", "VOLUME 0.4\n");
  t.addPreset(1, 0, 1, "Hum", "VOLUME 0.5\n");
  t.addPreset(1, 0, 2, "Iris", "VOLUME 0.6\n");
}

// A save waiting for another process (stopped while it held the library's
// lock file) gives way to a MIDI program change, which replaces the sound
// with another preset. Once the other process lets go, the edited sound is
// what is on disk, where the save was asked to put it, and the instance
// plays and shows the preset the program change asked for. Saves that
// cannot be made later (over a chosen slot, as a new entry of a chosen
// sub-bank) say that this sound was not saved, and store nothing. No
// message asks to try again, which would store the other preset's sound.
TEST_F(LockedLibraryAudioTest, ASaveThatGivesWayToAProgramChangeStoresTheSoundAskedForOrSaysItWasNot) {
  constexpr float kEdited = 0.66f;
  struct Case {
    const char* what;
    std::function<int32_t(PresetSession&)> save;
    // Where the edited sound must end (bank, sub-bank and preset names), or
    // nowhere (no bank).
    const char* bank;
    const char* subBank;
    const char* preset;
  };
  const std::vector<Case> cases = {
      {"a save", [](PresetSession& s) { return s.savePresetText(); }, "Pads", "Lead", "Glass"},
      {"a save renaming the preset",
       [](PresetSession& s) {
         s.setCurrentNames("Pads", "Lead", "Glassy");
         return s.savePresetText();
       },
       "Pads", "Lead", "Glassy"},
      {"a save as a new bank", [](PresetSession& s) { return s.saveAsNewBank(); }, "Default0", "Default0",
       "Default0"},
      {"a save over a chosen preset", [](PresetSession& s) { return s.savePresetTextAt(1, 0, 2); }, "", "", ""},
      {"a save as a new preset of a chosen sub-bank", [](PresetSession& s) { return s.saveAsNewPreset(1, 0); }, "",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::testing::TestDataFolder caseData;
    buildSaveLibrary(caseData);
    const lumo::testing::TreeContents before = lumo::testing::bankFolders(caseData);
    LockNotingDialogs boxes;
    const lumo::presets::ScopedUserDialogs scopedBoxes(boxes);
    auto plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    PresetSession& session = plugin->presetSession();
    ASSERT_EQ(session.selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
    plugin->setParameter(VOLUME, kEdited);         // the edit the user saves

    SaveWaitingForAnotherProcess save(caseData, [&] { return c.save(session); });
    ASSERT_TRUE(save.started());

    const auto asked = std::chrono::steady_clock::now();
    playProgramChangeBlock(*plugin, 1);  // Pads/Lead/Hum
    ASSERT_TRUE(plugin->waitForPresetWorker(30000));
    const auto loaded = std::chrono::steady_clock::now();
    // (The names wait for the library, which the save may hold again.)
    save.letGo();
    const int32_t answer = save.answer();
    std::cout << "[ figures  ] " << c.what << ": the program change took "
              << std::chrono::duration<double>(loaded - asked).count() << " s; the save answered "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - loaded).count()
              << " s after it, once the other process let go\n";

    // The instance plays and shows the preset the program change asked for.
    EXPECT_EQ(current(*plugin), "Pads/Lead/Hum");
    EXPECT_FLOAT_EQ(plugin->getParameter(VOLUME), 0.5f);
    for (const auto& box : boxes.shown()) EXPECT_FALSE(box.text.contains("try again")) << box.text;
    EXPECT_EQ(boxes.shownUnderTheLock, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const juce::String told = boxes.shown()[0].text;
    if (*c.bank == '\0') {
      EXPECT_EQ(answer, 1);
      EXPECT_TRUE(told.contains("not saved") && told.contains("program change")) << told;
      EXPECT_EQ(lumo::testing::bankFolders(caseData), before) << "something was stored in its place";
      continue;
    }
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(told.contains(c.preset)) << told;
    EXPECT_EQ(volumeIn(parametersOf(caseData, c.bank, c.subBank, c.preset)), kEdited);
    // Nothing else changed: the program change's preset keeps its sound.
    EXPECT_EQ(parametersOf(caseData, "Pads", "Lead", "Hum"), "VOLUME 0.5\n");
    EXPECT_EQ(parametersOf(caseData, "Pads", "Lead", "Iris"), "VOLUME 0.6\n");
  }
}

// The host restores a project (a chunk of Pads/Lead/Hum) while a save of
// the edited Pads/Lead/Glass waits for another process: the save stores
// the edit it was asked for where it was asked to go, never the chunk's
// sound; the instance then stands on the chunk's preset with the chunk's
// sound. A plain save says where the edit went.
TEST_F(LockedLibraryAudioTest, ASaveWaitingForAnotherProcessStoresTheSoundItWasAskedForWhateverAChunkSetsMeanwhile) {
  constexpr float kEdited = 0.66f;
  struct Case {
    const char* what;
    std::function<int32_t(PresetSession&)> save;
    const char* edited;  // the preset of Pads/Lead the edit goes to
    const char* told;    // in the one box shown, or "" for none
  };
  const std::vector<Case> cases = {
      {"a save", [](PresetSession& s) { return s.savePresetText(); }, "Glass", "\"Glass\""},
      {"a save over a chosen preset", [](PresetSession& s) { return s.savePresetTextAt(1, 0, 2); }, "Iris", ""},
      {"a save as a new preset of a chosen sub-bank", [](PresetSession& s) { return s.saveAsNewPreset(1, 0); },
       "Default0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumo::testing::TestDataFolder caseData;
    buildSaveLibrary(caseData);
    LockNotingDialogs boxes;
    const lumo::presets::ScopedUserDialogs scopedBoxes(boxes);
    auto plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    PresetSession& session = plugin->presetSession();
    ASSERT_EQ(session.selectPreset(1, 0, 1), 0);  // Pads/Lead/Hum
    std::vector<char> project;
    {
      void* data = nullptr;
      const VstInt32 size = plugin->getChunk(&data, false);
      project.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    ASSERT_EQ(session.selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
    plugin->setParameter(VOLUME, kEdited);         // the edit the user saves
    const std::map<std::string, std::string> before = {
        {"Glass", parametersOf(caseData, "Pads", "Lead", "Glass")},
        {"Hum", parametersOf(caseData, "Pads", "Lead", "Hum")},
        {"Iris", parametersOf(caseData, "Pads", "Lead", "Iris")}};

    SaveWaitingForAnotherProcess save(caseData, [&] { return c.save(session); });
    ASSERT_TRUE(save.started());
    plugin->setChunk(project.data(), VstInt32(project.size()), false);  // the host's other thread
    save.letGo();
    const int32_t answer = save.answer();
    ASSERT_TRUE(plugin->waitForPresetWorker(30000));

    EXPECT_EQ(answer, 0);
    EXPECT_EQ(volumeIn(parametersOf(caseData, "Pads", "Lead", c.edited)), kEdited);
    for (const auto& [preset, parameters] : before) {
      if (preset != c.edited) {
        EXPECT_EQ(parametersOf(caseData, "Pads", "Lead", preset), parameters) << preset;
      }
    }
    if (*c.told != '\0') {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_TRUE(boxes.shown()[0].text.contains(c.told)) << boxes.shown()[0].text;
    } else {
      EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    }
    EXPECT_EQ(boxes.shownUnderTheLock, 0);
    EXPECT_EQ(current(*plugin), "Pads/Lead/Hum");
    EXPECT_FLOAT_EQ(plugin->getParameter(VOLUME), 0.5f);
  }
}

// Program changes away from the preset being saved and back to it while
// the save waits for another process: the save stores the edit, and the
// instance, back on that preset, holds what is now on disk: a later save
// keeps the edit.
TEST_F(LockedLibraryAudioTest, BackOnThePresetASaveThatGaveWayStoredTheInstanceHoldsWhatItStored) {
  constexpr float kEdited = 0.66f;
  lumo::testing::TestDataFolder caseData;
  buildSaveLibrary(caseData);
  LockNotingDialogs boxes;
  const lumo::presets::ScopedUserDialogs scopedBoxes(boxes);
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  PresetSession& session = plugin->presetSession();
  ASSERT_EQ(session.selectPreset(1, 0, 0), 0);  // Pads/Lead/Glass
  plugin->setParameter(VOLUME, kEdited);

  SaveWaitingForAnotherProcess save(caseData, [&] { return session.savePresetText(); });
  ASSERT_TRUE(save.started());
  // (The names wait for the library, which the save holds: the sound tells.)
  playProgramChangeBlock(*plugin, 1);  // Pads/Lead/Hum
  ASSERT_TRUE(plugin->waitForPresetWorker(30000));
  ASSERT_FLOAT_EQ(plugin->getParameter(VOLUME), 0.5f);
  playBlock(*plugin);
  playProgramChangeBlock(*plugin, 0);  // back to Pads/Lead/Glass, as it is on disk
  ASSERT_TRUE(plugin->waitForPresetWorker(30000));
  ASSERT_FLOAT_EQ(plugin->getParameter(VOLUME), 0.4f);
  save.letGo();
  const int32_t answer = save.answer();
  ASSERT_TRUE(plugin->waitForPresetWorker(30000));

  EXPECT_EQ(answer, 0);
  EXPECT_EQ(volumeIn(parametersOf(caseData, "Pads", "Lead", "Glass")), kEdited);
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
  EXPECT_FLOAT_EQ(plugin->getParameter(VOLUME), kEdited) << "the instance holds the older sound";
  EXPECT_EQ(session.savePresetText(), 0);
  EXPECT_EQ(volumeIn(parametersOf(caseData, "Pads", "Lead", "Glass")), kEdited) << "a later save undid the edit";
}

}  // namespace
