#include "torvalin/src/vst3/Vst3Module.h"
#include "platform/juce/WindowManagerAtoms.h"

#include "torvalin/src/resources/PathHelpers.h"

#include <sys/stat.h>

namespace torvalin::vst3 {

namespace {

#if defined(__aarch64__)
constexpr const char* kArchitectureFolder = "aarch64-linux";
#else
constexpr const char* kArchitectureFolder = "x86_64-linux";
#endif

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string Vst3BundleBinary(const std::string& bundle) {
  std::string folder = bundle;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!IsFolder(folder)) return {};
  const std::string name = Corvane::RemoveExtension(Corvane::GetFileName(folder));
  if (name.empty()) return {};
  const std::string binary = folder + "/Contents/" + kArchitectureFolder + "/" + name + ".so";
  return Corvane::IsReadableRegularFile(binary) ? binary : std::string();
}

Vst3Module::~Vst3Module() { Unload(); }

void Vst3Module::Unload() {
  mFactory = nullptr;
  if (mLibrary != nullptr && mEntered) {
    if (auto* exit = mLibrary->GetFunction<bool()>("ModuleExit")) exit();
  }
  mEntered = false;
  mLibrary.reset();
  mBinary.clear();
}

bool Vst3Module::Load(const std::string& bundle, std::string& error) {
  Unload();
  mBinary = Vst3BundleBinary(bundle);
  if (mBinary.empty()) {
    error = "no module binary in the bundle " + bundle;
    return false;
  }
  // A module made with a toolkit that looks up window-manager atoms without
  // creating them (and keeps what it found from its start on) would meet
  // BadAtom errors on a server without a window manager: they exist first.
  lumo::platform::ensureWindowManagerAtoms();
  mLibrary = std::make_unique<CDynamicLibrary>();
  if (!mLibrary->Load(mBinary)) {
    error = "the module binary does not load: " + mBinary;
    Unload();
    return false;
  }
  // The Linux module protocol: ModuleEntry(handle) before anything else.
  if (auto* entry = mLibrary->GetFunction<bool(void*)>("ModuleEntry")) {
    if (!entry(mLibrary->Handle())) {
      error = "ModuleEntry failed: " + mBinary;
      Unload();
      return false;
    }
    mEntered = true;
  }
  auto* getFactory = mLibrary->GetFunction<Steinberg::IPluginFactory*()>("GetPluginFactory");
  Steinberg::IPluginFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
  if (factory == nullptr) {
    error = "no plug-in factory: " + mBinary;
    Unload();
    return false;
  }
  // GetPluginFactory hands over one reference.
  mFactory = Steinberg::owned(factory);
  return true;
}

}  // namespace torvalin::vst3
