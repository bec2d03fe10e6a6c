#pragma once
// A module of the wrapper's plug-in format loaded the way a host of that
// format loads it: dlopen, the seven entry points, the interface version,
// start-up, the description into a recording collection; at the end the
// unload check, shut-down and dlclose.

#include "platform/aax/AAX_Entry.h"
#include "tools/torvalinhost/RecordingDescription.h"

#include <string>

namespace lumo::torvalinhost {

class WrapperModule {
public:
  WrapperModule() = default;
  ~WrapperModule() { unload(); }

  WrapperModule(const WrapperModule&) = delete;
  WrapperModule& operator=(const WrapperModule&) = delete;

  // False with error() set when the module does not load, misses an entry
  // point, reports another interface version or fails to start.
  bool load(const std::string& path);
  // Shut-down and dlclose; every effect object must be gone before.
  void unload();
  bool isLoaded() const { return mHandle != nullptr; }
  const std::string& error() const { return mError; }

  // Runs the module's description into the collection; the collection must
  // outlive every object created through its procedures.
  AAX_Result describe(RecordingCollection& collection);
  // AAX_SUCCESS when the module may be unloaded now.
  AAX_Result canUnloadNow();

private:
  void* mHandle = nullptr;
  std::string mError;
  ACFStartupProc mStartup = nullptr;
  ACFShutdownProc mShutdown = nullptr;
  ACFGetSDKVersionProc mVersion = nullptr;
  ACFRegisterPluginProc mRegisterPlugin = nullptr;
  ACFRegisterComponentProc mRegisterComponent = nullptr;
  ACFGetClassFactoryProc mClassFactory = nullptr;
  ACFCanUnloadNowProc mCanUnloadNow = nullptr;
};

}  // namespace lumo::torvalinhost
