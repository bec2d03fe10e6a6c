#pragma once
// The wrapper of kind "vst3" hosting the VST 3 probe: the probe's folder is
// the only VST 3 folder; the test loads the probe's binary too, to read its
// record and to act as the probe's own editor would.

#include "tests/torvalin/fixtures/Vst3ProbeRecord.h"
#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/TestFolders.h"

#include "platform/aax/AAX_IViewContainer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace torvalin_test {

class Vst3ProbeLibrary {
public:
  explicit Vst3ProbeLibrary(const std::string& path) {
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) return;
    resolve("vst3probe_record", recordProc);
    resolve("vst3probe_reset", reset);
    resolve("vst3probe_edit", edit);
    resolve("vst3probe_restart", restart);
    resolve("vst3probe_resize", resize);
    if (reset != nullptr) reset();
  }
  ~Vst3ProbeLibrary() {
    if (mHandle != nullptr) ::dlclose(mHandle);
  }
  Vst3ProbeLibrary(const Vst3ProbeLibrary&) = delete;
  Vst3ProbeLibrary& operator=(const Vst3ProbeLibrary&) = delete;

  bool loaded() const { return recordProc != nullptr && reset != nullptr; }
  Vst3ProbeRecord& record() const { return *recordProc(); }

  Vst3ProbeResetProc reset = nullptr;
  Vst3ProbeEditProc edit = nullptr;
  Vst3ProbeRestartProc restart = nullptr;
  Vst3ProbeResizeProc resize = nullptr;

private:
  template <class Proc>
  void resolve(const char* name, Proc& proc) {
    proc = reinterpret_cast<Proc>(::dlsym(mHandle, name));
  }
  void* mHandle = nullptr;
  Vst3ProbeRecordProc recordProc = nullptr;
};

// A view container of the X11 type that records the sizes it is asked for
// (no X server: the probe's view never touches the window).
class RecordingContainer final : public AAX_IViewContainer {
public:
  std::int32_t GetType() override { return AAX_eViewContainer_Type_X11Window; }
  void* GetPtr() override { return reinterpret_cast<void*>(kWindow); }
  AAX_Result SetViewSize(AAX_Point& size) override {
    sizes.push_back(size);
    return AAX_SUCCESS;
  }
  static constexpr std::uintptr_t kWindow = 0x5A17;
  std::vector<AAX_Point> sizes;
};

class Vst3ProbeFixture : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(probe.loaded()) << TORVALIN_VST3_PROBE_BINARY; }

  // Loads the wrapper (once) and creates an instance of it.
  std::unique_ptr<HostedEffect> start(EffectSettings settings = {}) {
    if (!wrapper) wrapper = std::make_unique<LoadedWrapper>(TORVALIN_VST3_MODULE);
    return wrapper->instance(settings);
  }
  Vst3ProbeRecord& record() const { return probe.record(); }

  // The input changes of process calls for one parameter, in order.
  std::vector<Vst3ProbeChange> changesOf(std::uint32_t id) const {
    std::vector<Vst3ProbeChange> found;
    for (int i = 0; i < std::min(record().changeCount, 256); ++i)
      if (record().changes[i].id == id) found.push_back(record().changes[i]);
    return found;
  }
  std::vector<Vst3ProbeChange> controllerSetsOf(std::uint32_t id) const {
    std::vector<Vst3ProbeChange> found;
    for (int i = 0; i < std::min(record().controllerSetCount, 256); ++i)
      if (record().controllerSets[i].id == id) found.push_back(record().controllerSets[i]);
    return found;
  }

  TestFolders folders{"", TORVALIN_VST3_PROBE_DIR};
  Vst3ProbeLibrary probe{TORVALIN_VST3_PROBE_BINARY};
  std::unique_ptr<LoadedWrapper> wrapper;
};

}  // namespace torvalin_test
