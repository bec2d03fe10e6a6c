// A host block crowded with MIDI, built in-process: every release reaches
// the engine however many events share the block, and the audio thread
// allocates nothing on the way.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/ThreadHeapCalls.h"

namespace {

using lumo::testing::MidiEventList;

class CrowdedMidi : public lumo::testing::PluginTest {
 protected:
  void SetUp() override {
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    render(2);
  }
  void render(int blocks) {
    for (int b = 0; b < blocks; ++b) {
      float* outs[2] = {left.data(), right.data()};
      plugin->processReplacing(nullptr, outs, kBlock);
    }
  }
  static constexpr int kBlock = 512;
  std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
  std::unique_ptr<LumoBrakV> plugin;
};

TEST_F(CrowdedMidi, EveryReleaseArrivesAndTheAudioThreadAllocatesNothing) {
  // Three keys held, then at one frame: a note-on and a release of every
  // other key three times over, a release of a held key as a note-on of
  // velocity 0 and another's release beyond the block; then all notes off
  // after a crowd of releases.
  MidiEventList held;
  for (unsigned char key : {48, 60, 72}) held.add(0, 0x90, key, 100);
  MidiEventList crowd;
  for (int round = 0; round < 3; ++round)
    for (int key = 0; key < 128; ++key) {
      if (key == 48 || key == 60 || key == 72) continue;
      crowd.add(200, 0x90, static_cast<unsigned char>(key), 90);
      crowd.add(200, 0x80, static_cast<unsigned char>(key), 0);
    }
  crowd.add(200, 0x90, 48, 0);
  crowd.add(kBlock + 100, 0x80, 60, 0);
  MidiEventList allOff;
  for (int i = 0; i < 200; ++i) allOff.add(10, 0x80, 0, 0);
  allOff.add(10, 0xB0, 123, 0);
  VstEvents* heldEvents = held.get();
  VstEvents* crowdEvents = crowd.get();
  VstEvents* allOffEvents = allOff.get();

  lumo::testing::startCountingThreadAllocations();
  plugin->processEvents(heldEvents);
  render(2);
  const int keysHeld = plugin->engine().heldCount();
  plugin->processEvents(crowdEvents);
  render(3);
  const int keysAfterCrowd = plugin->engine().heldCount();
  plugin->processEvents(heldEvents);
  render(1);
  plugin->processEvents(allOffEvents);
  render(2);
  const int allocations = lumo::testing::stopCountingThreadAllocations();

  EXPECT_EQ(keysHeld, 3);
  EXPECT_EQ(keysAfterCrowd, 1) << "only key 72 is still down";
  EXPECT_EQ(plugin->engine().heldCount(), 0) << "all notes off, after a crowd of releases";
  EXPECT_EQ(allocations, 0);
}

}  // namespace
