#pragma once
// The plug-in object built in-process, as a host creates it: a fake host
// callback that answers the version and records what the plug-in tells it,
// and a fresh data folder for every test.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/vst2/VstPluginEntry.h"
#include "plugin/LumoBrakV.h"
#include "tests/support/TestDataFolder.h"

namespace lumo::testing {

// The host side of the plug-in's callback. One per process; every test starts it afresh.
struct FakeHost {
  // The answer to audioMasterVersion; 0 plays a host too old for the plug-in.
  static inline VstIntPtr versionAnswer = 2400;
  // Parameter index and value of every audioMasterAutomate, in order.
  static inline std::vector<std::pair<int, float>> automated;
  // Called for every other request (the effect may be null during construction).
  static inline std::function<void(AEffect* effect, VstInt32 opcode)> onOtherCall;
  // Plug-ins call back from several threads (a preset worker, the audio thread).
  static inline std::recursive_mutex callbackMutex;

  static void reset() {
    versionAnswer = 2400;
    automated.clear();
    onOtherCall = nullptr;
  }

  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    const std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    switch (opcode) {
      case audioMasterVersion: return versionAnswer;
      case audioMasterAutomate: automated.emplace_back(index, opt); return 0;
      default:
        if (onOtherCall) onOtherCall(effect, opcode);
        return 0;
    }
  }
};

// A test with its own data folder ($LUMO_DATA_DIR) and a fresh fake host.
class PluginTest : public ::testing::Test {
 protected:
  PluginTest() { FakeHost::reset(); }
  ~PluginTest() override { FakeHost::reset(); }

  // A plug-in object as the factory makes it; null when the factory refuses.
  static std::unique_ptr<LumoBrakV> make() {
    return std::unique_ptr<LumoBrakV>(static_cast<LumoBrakV*>(createEffectInstance(&FakeHost::callback)));
  }

  TestDataFolder data;
};

}  // namespace lumo::testing
