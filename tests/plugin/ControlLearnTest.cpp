// MIDI control maps in the plug-in object: controllers driving parameters
// through processEvents and the audio callback, MIDI learn end to end, the
// state chunk's choice of map, and two instances sharing configurations.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/controlmaps/ControlMapLocks.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "tests/support/ControlMapFiles.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/PluginFixture.h"

using namespace lumo::plugin;

namespace {

using lumo::testing::MidiEventList;
using lumo::testing::readBytes;
using lumo::testing::writeBytes;

constexpr int kLearnCc = ControlMap::kController;
constexpr int kLearnNrpn = ControlMap::kNrpn;
constexpr int kBlocksFromZeroToOne = 939;  // the glide's steps from 0 to 1

using lumo::testing::controllerXml;
using lumo::testing::controlMapXml;

class ControlLearn : public lumo::testing::PluginTest {
 protected:
  void putMap(const std::string& name, int id, const std::string& entries = "") const {
    writeBytes(data.file("control").getChildFile(name + ".xml"), controlMapXml(name, id, entries));
  }

  std::unique_ptr<LumoBrakV> start() {
    auto plugin = make();
    EXPECT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    render(*plugin, 64);  // lets the engine take what construction handed over
    return plugin;
  }

  // Messages on channel 1, all at frame 0: {status, data1, data2}.
  static void send(LumoBrakV& plugin, std::initializer_list<std::array<unsigned char, 3>> messages) {
    MidiEventList events;
    for (const auto& m : messages) events.add(0, m[0], m[1], m[2]);
    plugin.processEvents(events.get());
  }
  static void cc(LumoBrakV& plugin, int controller, int value) {
    send(plugin, {{0xB0, static_cast<unsigned char>(controller), static_cast<unsigned char>(value)}});
  }

  // Renders in host blocks of `block` frames.
  static void render(LumoBrakV& plugin, int frames, int block = 512) {
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    for (int done = 0; done < frames; done += block) {
      float* outs[2] = {left.data(), right.data()};
      plugin.processReplacing(nullptr, outs, std::min(block, frames - done));
    }
  }
  // Renders engine blocks until the parameter comes to rest (at most `limit` blocks).
  static void settle(LumoBrakV& plugin, int limit = 1200) { render(plugin, limit * 44, 44); }
};

// ---- Controllers driving parameters ----

TEST_F(ControlLearn, AMappedControllerGlidesItsParameterFromWhereItStands) {
  putMap("Live", 0, controllerXml(74, CUT_OFF) + controllerXml(20, EMPHASIS, "0.8", "0.2"));
  auto plugin = start();
  plugin->setParameter(CUT_OFF, 0.8f);

  cc(*plugin, 74, 0);
  render(*plugin, 44, 44);
  EXPECT_FLOAT_EQ(plugin->getParameter(CUT_OFF), 0.8f - 0.8f * kSmoothingFastCoefficient)
      << "the first step leaves from the parameter's value, not from 0";
  settle(*plugin);
  EXPECT_EQ(plugin->getParameter(CUT_OFF), 0.0f);

  cc(*plugin, 20, 32);  // 0.8 + (0.2 - 0.8) * 32/127
  settle(*plugin);
  EXPECT_FLOAT_EQ(plugin->getParameter(EMPHASIS), 0.8f - 0.6f * (32.0f / 127.0f));

  cc(*plugin, 21, 127);  // nothing is mapped to it
  settle(*plugin, 10);
  EXPECT_FLOAT_EQ(plugin->getParameter(EMPHASIS), 0.8f - 0.6f * (32.0f / 127.0f));
}

TEST_F(ControlLearn, TheGlideStepsOncePerEngineBlockWhateverTheHostBlock) {
  putMap("Live", 0, controllerXml(74, CUT_OFF));
  auto plugin = start();
  for (int hostBlock : {32, 44, 512, 7, 1000}) {
    SCOPED_TRACE(hostBlock);
    plugin->setParameter(CUT_OFF, 0.0f);
    cc(*plugin, 74, 127);
    // Every host call either stays below the target or, once 939 engine
    // blocks have been rendered since the controller moved, sits on it.
    const int64_t first = plugin->engine().renderedBlockCount();
    int64_t blocks = 0;
    while (blocks < kBlocksFromZeroToOne + 20) {
      render(*plugin, hostBlock, hostBlock);
      blocks = plugin->engine().renderedBlockCount() - first;
      if (blocks < kBlocksFromZeroToOne)
        ASSERT_LT(plugin->getParameter(CUT_OFF), 1.0f) << blocks << " blocks";
      else
        ASSERT_EQ(plugin->getParameter(CUT_OFF), 1.0f) << blocks << " blocks";
    }
  }
}

// ---- MIDI learn ----

TEST_F(ControlLearn, TheFirstControllerThatMovesIsLearnt) {
  struct Case {
    const char* what;
    std::vector<std::array<unsigned char, 3>> messages;
    int type;        // learnt, 0 = nothing
    int controller;  // learnt
  };
  const std::vector<Case> cases = {
      {"a controller, three messages", {{0xB0, 7, 10}, {0xB0, 7, 20}, {0xB0, 7, 30}}, kLearnCc, 7},
      {"the modulation wheel is a controller too", {{0xB0, 1, 64}}, kLearnCc, 1},
      {"an NRPN", {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 64}}, kLearnNrpn, 128 + 1 * 128 + 2},
      {"the pitch-bend range is no controller", {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}}, 0, -1},
      {"selecting a number alone learns nothing", {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 38, 5}}, 0, -1},
      {"sustain, bank select and all notes off are the plug-in's own",
       {{0xB0, 64, 127}, {0xB0, 0, 1}, {0xB0, 32, 1}, {0xB0, 123, 0}}, 0, -1},
      {"notes, bends and pressure are no controllers", {{0x90, 60, 100}, {0xE0, 0, 64}, {0xD0, 40, 0}}, 0, -1},
      {"another channel is filtered before learning", {{0xB5, 7, 64}}, 0, -1},
  };
  putMap("Live", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plugin = start();
    plugin->setParameter(CANAL_MIDI, 1.0f);  // channel 1 only
    IControlManager& learn = plugin->controlMaps();
    learn.unassignParameter(EMPHASIS);
    learn.setEditedParameter(EMPHASIS);
    learn.setLearnMode(true);
    MidiEventList events;
    for (const auto& m : c.messages) events.add(0, m[0], m[1], m[2]);
    plugin->processEvents(events.get());
    EXPECT_EQ(learn.controllerForParameter(EMPHASIS), -1) << "nothing is assigned before the next apply";
    learn.applyPendingAssignments();
    EXPECT_EQ(learn.controllerTypeForParameter(EMPHASIS), c.type);
    EXPECT_EQ(learn.controllerForParameter(EMPHASIS), c.controller);
    learn.unassignParameter(EMPHASIS);
  }
}

TEST_F(ControlLearn, LearningEndToEnd) {
  putMap("Live", 0);
  auto plugin = start();
  IControlManager& learn = plugin->controlMaps();
  plugin->setParameter(EMPHASIS, 0.0f);

  // Learn mode without a parameter learns nothing.
  learn.setLearnMode(true);
  cc(*plugin, 7, 64);
  learn.applyPendingAssignments();
  EXPECT_EQ(learn.controllerForParameter(EMPHASIS), -1);

  // The learn window's click: the parameter, then learning.
  plugin->editorServices().setEditedParameter(EMPHASIS);
  cc(*plugin, 7, 64);
  cc(*plugin, 7, 127);
  // The editor's idle applies what was learnt.
  plugin->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(learn.controllerForParameter(EMPHASIS), 7);
  EXPECT_EQ(plugin->editorServices().getAssignmentMin(kLearnCc, 7, EMPHASIS), 0.0f);
  EXPECT_EQ(plugin->editorServices().getAssignmentMax(kLearnCc, 7, EMPHASIS), 1.0f);
  cc(*plugin, 7, 127);
  settle(*plugin);
  EXPECT_EQ(plugin->getParameter(EMPHASIS), 1.0f) << "the learnt controller drives the parameter";

  // Still learning: the same controller queues nothing, a second one takes over.
  cc(*plugin, 7, 0);
  cc(*plugin, 10, 0);
  learn.applyPendingAssignments();
  EXPECT_EQ(learn.controllerForParameter(EMPHASIS), 10);
  learn.setLearnMode(false);
  settle(*plugin);
  const float held = plugin->getParameter(EMPHASIS);
  cc(*plugin, 7, 127);
  settle(*plugin, 20);
  EXPECT_EQ(plugin->getParameter(EMPHASIS), held) << "the old controller no longer moves it";

  // The learn window's range fields.
  plugin->editorServices().setAssignmentMax(0.5f);
  EXPECT_EQ(plugin->editorServices().getAssignmentMax(kLearnCc, 10, EMPHASIS), 0.5f);
  cc(*plugin, 10, 127);
  settle(*plugin);
  EXPECT_EQ(plugin->getParameter(EMPHASIS), 0.5f);

  // The range of a parameter without an assignment is kept for the panel only.
  plugin->editorServices().setEditedParameter(CUT_OFF);
  plugin->editorServices().setAssignmentMax(0.6f);
  EXPECT_EQ(plugin->editorServices().getAssignmentMax(0, -1, CUT_OFF), 0.6f);
  plugin->editorServices().assignControl(kLearnCc, 30, CUT_OFF);
  EXPECT_EQ(plugin->editorServices().getAssignmentMax(kLearnCc, 30, CUT_OFF), 1.0f) << "a new assignment starts at 0..1";
  plugin->editorServices().setAssignmentMax(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(plugin->editorServices().getAssignmentMax(kLearnCc, 30, CUT_OFF), 1.0f) << "not a number: ignored";

  // What was learnt is on disk at once.
  ControlMap saved(-1, "");
  ASSERT_TRUE(saved.loadFromXml(data.file("control").getChildFile("Live.xml")).parsed);
  EXPECT_TRUE(saved.isAssignedTo(kLearnCc, 10, EMPHASIS));
  EXPECT_EQ(saved.getAssignmentMax(kLearnCc, 10, EMPHASIS), 0.5f);
}

TEST_F(ControlLearn, AControllerIsSkippedWhileTheGuiSideHoldsTheLock) {
  putMap("Live", 0, controllerXml(74, CUT_OFF));
  auto plugin = start();
  plugin->setParameter(CUT_OFF, 0.0f);
  plugin->controlMaps().setEditedParameter(EMPHASIS);
  plugin->controlMaps().setLearnMode(true);

  std::promise<void> held, done;
  std::thread gui([&] {
    std::lock_guard<std::recursive_mutex> lock(controlManagerLock());
    held.set_value();
    done.get_future().wait();
  });
  held.get_future().wait();
  cc(*plugin, 74, 127);  // neither applied nor learnt, and it does not wait
  cc(*plugin, 75, 127);
  render(*plugin, 44 * 4, 44);
  done.set_value();
  gui.join();

  plugin->controlMaps().applyPendingAssignments();
  EXPECT_EQ(plugin->controlMaps().controllerForParameter(EMPHASIS), -1);
  settle(*plugin, 10);
  EXPECT_EQ(plugin->getParameter(CUT_OFF), 0.0f);
  cc(*plugin, 74, 127);
  settle(*plugin);
  EXPECT_EQ(plugin->getParameter(CUT_OFF), 1.0f) << "the next value after the lock is free goes through";
}

// ---- Configurations and the state chunk ----

TEST_F(ControlLearn, TheStateChunkSelectsItsMapById) {
  putMap("A", 0, controllerXml(74, CUT_OFF));
  putMap("B", 5, controllerXml(74, EMPHASIS));
  auto plugin = start();
  EXPECT_EQ(plugin->controlMaps().currentConfigurationName(), "A");
  plugin->controlMaps().selectConfiguration("B");
  void* data = nullptr;
  const VstInt32 size = plugin->getChunk(&data, false);
  const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  EXPECT_EQ(plugin->currentRecord()->controlMapId, 5);

  auto other = start();
  EXPECT_EQ(other->controlMaps().currentConfigurationName(), "A");
  other->setChunk(const_cast<unsigned char*>(chunk.data()), VstInt32(chunk.size()), false);
  EXPECT_EQ(other->controlMaps().currentConfigurationName(), "B");
  other->setParameter(EMPHASIS, 0.0f);
  cc(*other, 74, 127);
  settle(*other);
  EXPECT_EQ(other->getParameter(EMPHASIS), 1.0f);

  // A chunk too short to name a map selects the default one.
  other->setChunk(const_cast<unsigned char*>(chunk.data()), 1000, false);
  EXPECT_EQ(other->controlMaps().currentConfigurationName(), "A");
  // An id no configuration has: an empty map, nothing is driven.
  std::vector<unsigned char> unknown = chunk;
  const int32_t missing = 77;
  std::memcpy(unknown.data() + 7180, &missing, sizeof missing);
  other->setChunk(unknown.data(), VstInt32(unknown.size()), false);
  EXPECT_EQ(other->controlMaps().currentConfigurationName(), "");
  EXPECT_EQ(other->controlMaps().controllerForParameter(EMPHASIS), -1);
}

TEST_F(ControlLearn, TwoInstancesShareTheirConfigurations) {
  putMap("Default", 0, controllerXml(74, CUT_OFF));
  auto first = start();
  auto second = start();
  IControlManager& a = first->controlMaps();
  IControlManager& b = second->controlMaps();

  a.createConfiguration("Shared");
  a.setEditedParameter(EMPHASIS);
  a.setLearnMode(true);
  cc(*first, 20, 64);
  a.applyPendingAssignments();
  a.setLearnMode(false);
  EXPECT_EQ(b.configurationNames(), (std::vector<std::string>{"Default", "Shared"}));
  b.selectConfiguration("Shared");
  EXPECT_EQ(b.controllerForParameter(EMPHASIS), 20) << "one map, seen by both";

  // A change made in one instance drives the other's parameters at once.
  a.assignControl(kLearnCc, 21, VOLUME);
  second->setParameter(VOLUME, 0.0f);
  cc(*second, 21, 127);
  settle(*second);
  EXPECT_EQ(second->getParameter(VOLUME), 1.0f);

  // Removing the map the other instance has current moves both to the
  // default; nobody keeps the removed map.
  ASSERT_TRUE(a.isCurrentConfiguration("Shared"));
  a.deleteCurrentConfiguration();
  EXPECT_EQ(a.currentConfigurationName(), "Default");
  EXPECT_EQ(b.currentConfigurationName(), "Default");
  second->setParameter(CUT_OFF, 0.0f);
  cc(*second, 20, 127);
  cc(*second, 74, 127);
  settle(*second);
  EXPECT_EQ(second->getParameter(CUT_OFF), 1.0f) << "the default's controllers act at once";

  // Removing the only one leaves no map in either instance: controllers and
  // learning do nothing.
  a.deleteCurrentConfiguration();
  EXPECT_EQ(a.configurationCount(), 0);
  EXPECT_EQ(first->controlMaps().currentMapId(), -1);
  EXPECT_EQ(second->controlMaps().currentMapId(), -1);
  b.setEditedParameter(EMPHASIS);
  b.setLearnMode(true);
  cc(*second, 30, 64);
  b.applyPendingAssignments();
  EXPECT_EQ(b.controllerForParameter(EMPHASIS), -1);
  cc(*second, 74, 0);
  settle(*second, 10);
  EXPECT_EQ(second->getParameter(CUT_OFF), 1.0f);
  first.reset();
  second.reset();
  EXPECT_EQ(data.file("control").findChildFiles(juce::File::findFiles, false, "*.xml").size(), 0);
}

}  // namespace
