#include "plugin/presetsession/ProcessWideState.h"

namespace lumo::plugin {

// Function-local statics: created on first use, destroyed when the shared
// object unloads.
lumo::platform::CriticalSection& instanceLock() {
  static lumo::platform::CriticalSection lock;
  return lock;
}

lumo::platform::CriticalSection& autoloadLock() {
  static lumo::platform::CriticalSection lock;
  return lock;
}

ProcessWideState& processWideState() {
  static ProcessWideState state;
  return state;
}

}  // namespace lumo::plugin
