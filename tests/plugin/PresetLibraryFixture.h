#pragma once
// The plug-in object on a small library tree, with dialogs that never block:
// the fixture of the tests of the plug-in's preset operations, its vendor
// calls and its place among several instances and processes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/LumoBrakV.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "presets/RecordingUserDialogs.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/LibraryTree.h"
#include "tests/support/PluginFixture.h"

namespace lumo::testing {

// A one-preset bank file.
inline std::string bankFile(const std::string& bank, const std::string& preset = "P") {
  return chunk("LUMO", "0000") + chunk("BANK", bank) + chunk("NBSB", "01") + chunk("SBNK", "S") +
         chunk("NBPR", "01") + chunk("PRST", preset) + chunk("NBPA", "01") + chunk("PARA", "VOLUME") +
         chunk("PARV", "0.25");
}

class PresetLibraryPluginTest : public PluginTest {
 protected:
  PresetLibraryPluginTest() {
    // The host is told to refresh its display at the end of every preset
    // load; it notes whether the audio was silenced (process lock raised) meanwhile.
    FakeHost::onOtherCall = [this](AEffect* effect, VstInt32 opcode) {
      if (opcode != audioMasterUpdateDisplay || effect == nullptr || effect->object == nullptr) return;
      auto* plugin = static_cast<LumoBrakV*>(static_cast<AudioEffect*>(effect->object));
      // The host is called while the plug-in holds no lock of its own: a
      // host's callback may wait for a thread that waits for one of them.
      locksHeldAtDisplayUpdates.push_back(plugin->liveProgram().processLock().isProcessLocked() ||
                                          plugin->liveProgram().ownedByThisThread() ||
                                          lumo::presets::LibraryLock::heldByThisThread());
    };
  }

  LibraryTree tree{data};
  lumo::presets::RecordingUserDialogs dialogs;
  lumo::presets::ScopedUserDialogs scoped{dialogs};
  std::vector<bool> locksHeldAtDisplayUpdates;

  static BankLibrary& library() { return *lumo::plugin::processWideState().theBankLibrary; }

  // Keys (factory): Bass {Deep, Sub}, Lead {Saw}; Pads: Lead {Glass}.
  void buildLibrary() {
    tree.addBank(0, "Keys", true);
    tree.addSubBank(0, 0, "Bass");
    tree.addPreset(0, 0, 0, "Deep", "VOLUME 0.1\nPARAM_FREQ_ECOUT 7\n");
    tree.addPreset(0, 0, 1, "Sub", "VOLUME 0.2\n");
    tree.addSubBank(0, 1, "Lead");
    tree.addPreset(0, 1, 0, "Saw", "VOLUME 0.3\n");
    tree.addBank(1, "Pads");
    tree.addSubBank(1, 0, "Lead");
    tree.addPreset(1, 0, 0, "Glass", "VOLUME 0.4\nTUNE 0.75\n");
  }

  // Another process's change to Keys/Bass, one per round: a preset "Extra"
  // is added in even rounds and deleted again in odd ones.
  static void changeAsAnotherProcess(BankLibrary& other, int round) {
    std::string name = "Extra";
    if (round % 2 == 0) {
      ASSERT_EQ(other.createPreset(name, 0, 0), 0);
    } else {
      const lumo::presets::LibraryLock lock;
      other.deletePreset(0, 0, other.bankAt(0)->subBankAt(0)->findPreset("Extra"));
    }
  }

  static std::string current(const LumoBrakV& p) {
    constexpr int kCapacity = lumo::plugin::PresetSession::kPresetNameCapacity;
    char b[kCapacity], s[kCapacity], i[kCapacity];
    p.presetSession().copyCurrentNames(b, s, i);
    return std::string(b) + "/" + s + "/" + i;
  }
  static std::string position(const LumoBrakV& p) {
    const lumo::plugin::PresetSession& session = p.presetSession();
    return std::to_string(session.currentBankIndex()) + "," + std::to_string(session.currentSubBankIndex()) + "," +
           std::to_string(session.currentPresetIndex());
  }
  std::unique_ptr<lumo::presets::CCPFileIO> openInData(const char* name, const char* mode) {
    auto file = lumo::presets::CCPFileIO::create(nullptr);
    EXPECT_EQ(file->openInDataFolder(name, mode), 0);
    return file;
  }
};

}  // namespace lumo::testing
