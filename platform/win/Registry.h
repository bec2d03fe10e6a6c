#pragma once
// A stand-in for the Windows registry: an in-memory store of string values
// under hive\key paths. Nothing on this system writes the real registry, so
// the store starts empty; tests (or an installer step) fill it. Key paths and
// value names compare ignoring letter case, as the Windows registry does.

#include <optional>
#include <string>

namespace lumo::platform {

enum class RegistryHive { LocalMachine, CurrentUser };

class Registry {
 public:
  // The value `valueName` under `keyPath` ("SOFTWARE\Maker\Product"), or
  // nothing when the key or the value is missing.
  static std::optional<std::string> readString(RegistryHive hive, const std::string& keyPath,
                                               const std::string& valueName);
  static void writeString(RegistryHive hive, const std::string& keyPath,
                          const std::string& valueName, const std::string& value);
  // True when the value existed.
  static bool deleteValue(RegistryHive hive, const std::string& keyPath,
                          const std::string& valueName);
  // Forgets every key of every hive.
  static void clear();
};

}  // namespace lumo::platform
