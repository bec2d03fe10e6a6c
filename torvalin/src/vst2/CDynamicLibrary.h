#pragma once
// One loaded shared object (a VST 2.4 plug-in or a VST 3 module); released
// when the object goes.

#include <string>

class CDynamicLibrary {
public:
  CDynamicLibrary() = default;
  ~CDynamicLibrary();

  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  // Loads the object at an absolute path (a bare name would make the system
  // search its own folders). The flag is kept for callers; it changes nothing.
  bool Load(const std::string& path, bool flag = true);
  bool IsLoaded() const { return mHandle != nullptr; }
  // The dlopen handle (a VST 3 module's ModuleEntry takes it); null when nothing is loaded.
  void* Handle() const { return mHandle; }

  // The exported function of that name as a pointer of the given function
  // type; null when nothing is loaded or there is no such export.
  template <class Signature>
  Signature* GetFunction(const char* name) const {
    return reinterpret_cast<Signature*>(Symbol(name));
  }

private:
  void* Symbol(const char* name) const;

  void* mHandle = nullptr;
};
