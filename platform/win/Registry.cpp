/*
 * Keeps string values in one process-wide in-memory map behind a mutex, so no operating-system
 * registry is touched and values last until deleted, cleared or the process ends. Every call
 * builds its map key through makeId, so hive, key path and value name match regardless of letter
 * case and of slash or backslash.
 */
#include "platform/win/Registry.h"

#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

namespace lumo::platform {
namespace {

// Key paths are compared without letter case and with "/" and "\" alike,
// trailing separators ignored.
std::string normaliseKey(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/') c = '\\';
    // A separator is skipped when nothing precedes it or one already does, dropping leading ones
    // and collapsing runs; with the trailing trim, "/Software//Synth/" becomes "software\synth".
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string lowerCase(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

using ValueId = std::tuple<RegistryHive, std::string, std::string>;

struct Store {
  std::mutex mutex;
  std::map<ValueId, std::string> values;
};

// Built on first use and shared by every Registry call.
Store& store() {
  static Store instance;
  return instance;
}

ValueId makeId(RegistryHive hive, const std::string& keyPath, const std::string& valueName) {
  return {hive, normaliseKey(keyPath), lowerCase(valueName)};
}

}  // namespace

std::optional<std::string> Registry::readString(RegistryHive hive, const std::string& keyPath,
                                                const std::string& valueName) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.values.find(makeId(hive, keyPath, valueName));
  if (it == s.values.end()) return std::nullopt;
  return it->second;
}

void Registry::writeString(RegistryHive hive, const std::string& keyPath,
                           const std::string& valueName, const std::string& value) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.values[makeId(hive, keyPath, valueName)] = value;
}

bool Registry::deleteValue(RegistryHive hive, const std::string& keyPath,
                           const std::string& valueName) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Each id is held once, so erase removes 0 or 1 entries and false means the value was absent.
  return s.values.erase(makeId(hive, keyPath, valueName)) > 0;
}

void Registry::clear() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.values.clear();
}

}  // namespace lumo::platform
