// Two instances' control managers used from their audio and GUI threads at
// once: one side creates, edits, renames, learns into and removes the
// configurations the other is playing through, while another process writes
// and deletes files in the folder. Run under the sanitizers, a removed map
// that stayed current, or an unguarded change, shows up as an error here.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "plugin/controlmaps/ControlManager.h"
#include "plugin/controlmaps/ControlMapRepository.h"
#include "plugin/model/ParameterIds.h"
#include "tests/support/PluginTestAccess.h"
#include "tests/support/ControlMapFiles.h"
#include "tests/support/TestDataFolder.h"

namespace {

using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;
using namespace lumo::plugin;

constexpr int kCc = ControlMap::kController;

// The audio side's receiver: values per parameter, touched by one thread only.
struct Parameters : ControlMapHandler {
  std::array<float, kParameterIndexLimit> values{};
  long applied = 0;
  void applyControlMapValue(int index, float value) override {
    if (index >= 0 && index < kParameterIndexLimit) values[size_t(index)] = value;
    ++applied;
  }
  float controlMapStartValue(int index) override { return values[size_t(index)]; }
};

// One instance's audio thread: controllers, learning and one glide step per block.
void play(ControlManager& manager, int blocks) {
  Parameters parameters;
  for (int block = 0; block < blocks; ++block) {
    const int controller = 20 + block % 8;
    const float value = float(block % 128) / 127.0f;
    if (manager.learnModeOn) manager.learnController(kCc, controller, value);
    manager.applyController(kCc, controller, value);
    manager.applyController(kCc, 74, value);
    manager.tickSmoothing(&parameters);
  }
}

TEST(ControlMapThreads, InstancesShareAndRemoveConfigurationsWhilePlaying) {
  TestDataFolder data;
  const juce::File control = data.file("control");
  writeBytes(control.getChildFile("Default.xml"),
             lumo::testing::controlMapXml("Default", 0, lumo::testing::controllerXml(74, CUT_OFF)));
  {
    ControlManager first, second;
    first.openConfigurations(control.getFullPathName().toStdString());
    second.openConfigurations(control.getFullPathName().toStdString());
    second.setEditedParameter(lumo::plugin::EMPHASIS);
    second.setLearnMode(true);

    constexpr int kBlocks = 20000;
    std::thread firstAudio([&] { play(first, kBlocks); });
    std::thread secondAudio([&] { play(second, kBlocks); });
    // The second instance's editor: learns what its audio thread queues and
    // follows whatever configuration exists.
    std::thread secondGui([&] {
      for (int round = 0; round < 300; ++round) {
        second.applyPendingAssignments();
        const auto names = second.configurationNames();
        if (!names.empty()) second.selectConfiguration(names[size_t(round) % names.size()]);
        second.setEditedParameter(lumo::plugin::EMPHASIS);
        second.setEditedMax(0.5f);
        second.refreshConfigurations();
      }
    });
    // Another process on the same folder: writes and deletes its own files.
    std::thread otherProcess([&] {
      for (int round = 0; round < 200; ++round) {
        const juce::File file = control.getChildFile("Other" + juce::String(round % 3) + ".xml");
        if (round % 4 == 3)
          file.deleteFile();
        else
          writeBytes(file, lumo::testing::controlMapXml("Other", round % 5, lumo::testing::controllerXml(20 + round % 8, VOLUME)));
      }
    });
    // The first instance's editor: makes, edits and removes configurations,
    // among them the one the second has current.
    for (int round = 0; round < 150; ++round) {
      const std::string name = "T" + std::to_string(round % 4);
      first.createConfiguration(name);
      first.assignControl(kCc, 20 + round % 8, lumo::plugin::CUT_OFF + round % 3);
      first.saveConfigurationAs(name + "-" + std::to_string(round));
      first.renameCurrentConfiguration(name + "-renamed");
      first.deleteCurrentConfiguration();
      if (round % 2 == 0) {
        first.selectConfiguration(name);
        first.deleteCurrentConfiguration();
      }
    }
    firstAudio.join();
    secondAudio.join();
    secondGui.join();
    otherProcess.join();

    // Whatever each instance has current is a stored configuration (or none).
    for (ControlManager* manager : {&first, &second}) {
      if (manager->currentMapId() >= 0) {
        EXPECT_FALSE(manager->currentConfigurationName().empty()) << "a map with an id is a stored one";
      }
    }
  }
  EXPECT_EQ(lumo::plugin::TestAccess::controlMapRepositoryReferences(), 0);
}

}  // namespace
