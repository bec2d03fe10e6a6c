#include "presets/LibraryLock.h"

namespace lumo::presets {

// A function-local static: created on first use, before any library exists,
// and alive as long as the shared object.
std::recursive_mutex& libraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace lumo::presets
