// A host loading presets (from its editor, and by a MIDI program change)
// beside another host that stopped in the middle of a renumbering of the
// presets' folders, at every step of it: whatever the stopped host left on
// disk, a load shows the names of the sound it holds, or is refused with a
// message and leaves sound and names as they were; a MIDI load's message is
// posted, never shown from the audio thread. When the other host goes on,
// the names stay.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "presets/UserDialogs.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/PeerProcess.h"

namespace {

using lumo::testing::MidiEventList;
using lumo::testing::PeerProcess;
using namespace lumo::plugin;

// Boxes from any thread, with the thread that asked and whether the box
// was posted (shown later by the message loop) or shown at once.
class ThreadNotingDialogs : public lumo::presets::IUserDialogs {
 public:
  struct Box {
    bool posted;
    std::thread::id thread;
    juce::String text;
  };
  std::optional<juce::File> chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override {
    return std::nullopt;
  }
  std::optional<juce::File> chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override {
    return std::nullopt;
  }
  bool askQuestion(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override {
    return false;
  }
  void showWarning(const juce::String&, const juce::String& message) override { note(false, message); }
  void postWarning(const juce::String&, const juce::String& message) override { note(true, message); }

  std::vector<Box> taken() {
    const std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Box> boxes;
    boxes.swap(boxes_);
    return boxes;
  }

 private:
  void note(bool posted, const juce::String& message) {
    const std::lock_guard<std::mutex> guard(mutex_);
    boxes_.push_back(Box{posted, std::this_thread::get_id(), message});
  }
  std::mutex mutex_;
  std::vector<Box> boxes_;
};

class LoadBesideAStoppedChangeTest : public lumo::testing::PresetLibraryPluginTest {};

// Sub-bank "Main" of bank "Lib": preset k plays at the volume 0.5 + k / 100.
const std::vector<std::string> kPresets = {"Random50", "Random51", "Random52", "Random53"};

// What the host shows, and the volume of the sound it plays.
struct Heard {
  std::string names;
  float volume = 0.0f;
  bool operator==(const Heard& other) const { return names == other.names && volume == other.volume; }
  bool operator!=(const Heard& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
  return out << "shows " << heard.names << ", plays the volume " << heard.volume;
}

std::string nameIn(const juce::File& nameFile) {
  const std::string bytes = lumo::testing::readBytes(nameFile);
  return juce::String(bytes.substr(0, bytes.find('\0'))).trim().toStdString();
}

// The names on disk of the preset folder whose file holds a sound of this
// volume, wherever the stopped host left it ("bank/sub-bank/preset").
std::string namesOnDiskOf(const lumo::testing::TestDataFolder& data, float volume) {
  std::string found = "no preset of that volume";
  for (const juce::File& file : data.file("save").findChildFiles(juce::File::findFiles, true, "Parametres")) {
    const std::string text = lumo::testing::readBytes(file);
    const std::size_t at = text.find("VOLUME ");
    if (at == std::string::npos || std::fabs(std::strtof(text.c_str() + at + 7, nullptr) - volume) > 1e-4f) continue;
    const juce::File preset = file.getParentDirectory(), subBank = preset.getParentDirectory();
    found = nameIn(subBank.getParentDirectory().getChildFile("NomPreset")) + "/" +
            nameIn(subBank.getChildFile("NomBanque")) + "/" + nameIn(preset.getChildFile("NomInstrument"));
  }
  return found;
}

TEST_F(LoadBesideAStoppedChangeTest, ALoadShowsTheNamesOfTheSoundItHoldsOrSaysItWasRefused) {
  tree.addBank(0, "Lib");
  tree.addSubBank(0, 0, "Main");
  for (std::size_t k = 0; k < kPresets.size(); ++k)
    tree.addPreset(0, 0, int(k), kPresets[k], "VOLUME 0.5" + std::to_string(k) + "\n");
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  plugin->setSampleRate(44100.0f);
  PresetSession& session = plugin->presetSession();
  ThreadNotingDialogs boxes;
  const lumo::presets::ScopedUserDialogs scopedBoxes(boxes);

  auto heard = [&] { return Heard{current(*plugin), plugin->getParameter(VOLUME)}; };
  // A load that went through shows the names of what it plays; one that was
  // refused says so and leaves sound and names as they were.
  auto expectTrueToItsSound = [&](const char* how, const Heard& before, bool mustBePosted) {
    const Heard now = heard();
    const std::vector<ThreadNotingDialogs::Box> told = boxes.taken();
    bool refused = false;
    for (const ThreadNotingDialogs::Box& box : told) {
      EXPECT_TRUE(box.text.contains("could not be loaded")) << how << ": " << box.text;
      refused = refused || box.text.contains("could not be loaded");
      if (mustBePosted) {
        EXPECT_TRUE(box.posted) << how << ": a box that waits for the user";
        EXPECT_NE(box.thread, std::this_thread::get_id()) << how << ": shown from the audio thread";
      }
    }
    if (refused) {
      EXPECT_EQ(now, before) << how << ": refused";
    } else {
      EXPECT_NE(now, before) << how << ": refused without a word";
      EXPECT_EQ(now.names, namesOnDiskOf(data, now.volume)) << how << ": the names of another preset";
    }
    return now;
  };

  PeerProcess other(LUMO_PLUGIN_PEER);
  ASSERT_EQ(other.readLine(), "ready");
  // The renames of one renumbering (Random50 becomes Random59, which sorts
  // last: every preset folder moves), counted on a whole run.
  auto renameFirstToLast = [&] {
    ASSERT_EQ(other.ask("select Lib Main Random50"), "0");
    other.send("rename-current 2 Random59");
  };
  auto renameBack = [&] {
    ASSERT_EQ(other.ask("select Lib Main Random59"), "0");
    ASSERT_EQ(other.ask("rename-current 2 Random50"), "0");
  };
  // A first round trip writes every name file as the library writes it
  // (files made by the fixture differ in their ending): from then on each
  // renumbering makes the same renames, which are counted on the second.
  renameFirstToLast();
  ASSERT_EQ(other.readLine(), "0");
  renameBack();
  const int renamesBefore = std::stoi(other.ask("renames-made"));
  renameFirstToLast();
  ASSERT_EQ(other.readLine(), "0");
  const int steps = std::stoi(other.ask("renames-made")) - renamesBefore;
  ASSERT_GE(steps, 2 * int(kPresets.size())) << "every folder is parked and put in place";
  renameBack();

  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("the other host stopped after rename " + std::to_string(step) + " of " + std::to_string(steps));
    library().syncWithOtherInstances();  // as the editor's idle does
    ASSERT_EQ(session.selectPreset(0, 0, 3), 0);
    boxes.taken();
    const Heard start = heard();
    ASSERT_EQ(start.names, namesOnDiskOf(data, start.volume));

    ASSERT_EQ(other.ask("stop-after-renames " + std::to_string(step)), "armed");
    renameFirstToLast();
    if (!other.awaitItsStop()) {
      // A peer still armed would stop itself at a later rename, on its way
      // out, and never be waited for.
      other.kill();
      FAIL() << "the other host did not stop after rename " << step << ": " << other.state();
    }

    // The first two presets: while folders are parked, or put in place
    // under another's number. The editor loads one, MIDI the other.
    const int byEditor = step % 2, byMidi = 1 - step % 2;
    const int32_t answer = session.selectPreset(0, 0, byEditor);
    const Heard afterEditor = expectTrueToItsSound("the editor's load", start, false);
    EXPECT_EQ(answer == 0, !(afterEditor == start)) << "the load's answer";

    MidiEventList events;
    events.add(0, 0xC0, static_cast<unsigned char>(byMidi));
    std::vector<float> left(256), right(256);
    float* outputs[] = {left.data(), right.data()};
    plugin->processEvents(events.get());
    plugin->processReplacing(nullptr, outputs, 256);
    ASSERT_TRUE(plugin->waitForPresetWorker(30000));
    const Heard afterMidi = expectTrueToItsSound("a MIDI program change", afterEditor, true);

    // The other host goes on and ends its change; this one takes it up.
    other.resume();
    EXPECT_EQ(other.readLine(), "0");
    library().syncWithOtherInstances();
    const Heard afterwards = heard();
    EXPECT_EQ(afterwards.volume, afterMidi.volume);
    EXPECT_EQ(afterwards.names, namesOnDiskOf(data, afterwards.volume)) << "after the other host's change";
    renameBack();
  }
  other.send("quit");
  EXPECT_EQ(other.finish(), 0);
}

}  // namespace
