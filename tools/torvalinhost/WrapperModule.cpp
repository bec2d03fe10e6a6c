/*
 * Opens a module with dlopen, resolves its seven entry points, checks the interface version and
 * starts it, undoing the load on any failure. describe and canUnloadNow act only while a handle is
 * held.
 */
#include "tools/torvalinhost/WrapperModule.h"

#include <dlfcn.h>

namespace lumo::torvalinhost {

namespace {

template <class Proc>
bool Resolve(void* handle, const char* name, Proc& proc, std::string& error) {
  proc = reinterpret_cast<Proc>(::dlsym(handle, name));
  if (proc == nullptr) error = std::string("the module does not export ") + name;
  return proc != nullptr;
}

}  // namespace

bool WrapperModule::load(const std::string& path) {
  // Releasing any previous module first lets one object load again.
  unload();
  mError.clear();
  // RTLD_NOW resolves all of the module's symbols here, so a missing dependency fails the load
  // rather than a later call.
  mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mHandle == nullptr) {
    const char* why = ::dlerror();
    mError = "cannot load " + path + ": " + (why != nullptr ? why : "unknown reason");
    return false;
  }
  const bool complete = Resolve(mHandle, "ACFStartup", mStartup, mError) &&
                        Resolve(mHandle, "ACFShutdown", mShutdown, mError) &&
                        Resolve(mHandle, "ACFGetSDKVersion", mVersion, mError) &&
                        Resolve(mHandle, "ACFRegisterPlugin", mRegisterPlugin, mError) &&
                        Resolve(mHandle, "ACFRegisterComponent", mRegisterComponent, mError) &&
                        Resolve(mHandle, "ACFGetClassFactory", mClassFactory, mError) &&
                        Resolve(mHandle, "ACFCanUnloadNow", mCanUnloadNow, mError);
  std::uint64_t version = 0;
  // Only the upper 32 bits of the version must equal the host's; start-up runs only after that
  // check passes.
  if (complete && (mVersion(&version) != AAX_SUCCESS || (version >> 32) != (kAAX_InterfaceVersion >> 32)))
    mError = "the module speaks another interface version";
  else if (complete && mStartup(nullptr) != AAX_SUCCESS)
    mError = "the module failed to start";
  // A failed module is closed without shut-down, since its start-up never succeeded.
  if (!mError.empty()) {
    ::dlclose(mHandle);
    mHandle = nullptr;
    return false;
  }
  return true;
}

void WrapperModule::unload() {
  if (mHandle == nullptr) return;
  mShutdown(nullptr);
  ::dlclose(mHandle);
  mHandle = nullptr;
}

AAX_Result WrapperModule::describe(RecordingCollection& collection) {
  if (mHandle == nullptr) return AAX_ERROR_NULL_OBJECT;
  return mRegisterPlugin(nullptr, &collection);
}

// With nothing loaded, the answer is success.
AAX_Result WrapperModule::canUnloadNow() { return mHandle != nullptr ? mCanUnloadNow(nullptr) : AAX_SUCCESS; }

}  // namespace lumo::torvalinhost
