#include "plugin/controlmaps/ControlMapLocks.h"

namespace lumo::plugin {

// Built on first use and kept to the end of the process, so no instance can
// outlive them.
std::recursive_mutex& controlManagerLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::recursive_mutex& controlMapLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace lumo::plugin
