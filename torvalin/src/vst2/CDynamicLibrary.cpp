/*
 * Owns one dlopen handle: Load replaces it, Symbol looks exports up in it, and the destructor
 * closes it.
 */
#include "torvalin/src/vst2/CDynamicLibrary.h"

#include <dlfcn.h>

CDynamicLibrary::~CDynamicLibrary() {
  if (mHandle != nullptr) ::dlclose(mHandle);
}

bool CDynamicLibrary::Load(const std::string& path, bool) {
  if (mHandle != nullptr) {
    ::dlclose(mHandle);
    mHandle = nullptr;
  }
  if (path.empty() || path.front() != '/') return false;
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call; RTLD_LOCAL keeps the
  // plug-in's symbols out of the global scope.
  mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return mHandle != nullptr;
}

void* CDynamicLibrary::Symbol(const char* name) const {
  if (mHandle == nullptr || name == nullptr) return nullptr;
  return ::dlsym(mHandle, name);
}
