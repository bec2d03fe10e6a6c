/*
 * One atomic holds the answered version; overriding and resetting just store into it, with relaxed
 * ordering since no other data is published alongside.
 */
#include "platform/win/OsVersion.h"

#include <atomic>

namespace lumo::platform {
namespace {
std::atomic<int> currentMajor{kModernOsMajorVersion};
}

int OsVersion::majorVersion() { return currentMajor.load(std::memory_order_relaxed); }

void OsVersion::overrideMajorVersion(int major) {
  currentMajor.store(major, std::memory_order_relaxed);
}

void OsVersion::resetMajorVersion() {
  currentMajor.store(kModernOsMajorVersion, std::memory_order_relaxed);
}

}  // namespace lumo::platform
