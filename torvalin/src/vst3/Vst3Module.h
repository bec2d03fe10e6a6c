#pragma once
// One VST 3 module: a ".vst3" bundle folder whose binary is
// Contents/<architecture>-linux/<bundle name>.so. Loading binds the binary,
// calls its ModuleEntry with the library handle (the Linux module protocol)
// and takes its plug-in factory; the module calls ModuleExit before the
// binary is released.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "torvalin/src/vst2/CDynamicLibrary.h"

#include <memory>
#include <string>

namespace torvalin::vst3 {

// The binary inside a bundle folder, when it is a readable regular file; "" otherwise.
std::string Vst3BundleBinary(const std::string& bundle);

class Vst3Module {
public:
  Vst3Module() = default;
  // Releases the factory, calls ModuleExit (when ModuleEntry succeeded), then the binary.
  ~Vst3Module();

  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  // false, with a reason, when the bundle has no binary, the binary does not
  // load, its ModuleEntry fails or it has no factory; nothing stays loaded then.
  bool Load(const std::string& bundle, std::string& error);
  void Unload();

  // The factory while the module is loaded (one reference held by the module).
  Steinberg::IPluginFactory* Factory() const { return mFactory.get(); }
  const std::string& BinaryPath() const { return mBinary; }

private:
  std::unique_ptr<CDynamicLibrary> mLibrary;
  Steinberg::IPtr<Steinberg::IPluginFactory> mFactory;
  bool mEntered = false;
  std::string mBinary;
};

}  // namespace torvalin::vst3
