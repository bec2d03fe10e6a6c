#pragma once
// A stand-in for the operating system's major version number, which chooses
// between the modern and the legacy data-folder rule. It answers a modern
// version unless a test overrides it.

namespace lumo::platform {

constexpr int kModernOsMajorVersion = 10;

class OsVersion {
 public:
  static int majorVersion();
  // Makes majorVersion() answer `major` until resetMajorVersion().
  static void overrideMajorVersion(int major);
  static void resetMajorVersion();
};

}  // namespace lumo::platform
