/*
 * Turns library path texts into juce::File objects on a system whose native paths begin with "/",
 * and turns them into shown texts. resolveLibraryPath splits a path at both separators and appends
 * each component literally through childNamed, counting real components so a strict reach can
 * refuse the data folder itself. resolveFullPath recognises the data folder followed by "\" and
 * hands the rest to resolveLibraryPath with the Anywhere reach.
 */
#include "presets/LibraryPath.h"

#include <algorithm>
#include <vector>

namespace lumo::presets {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Separators never yield empty components: "\a\\b/" splits into "a" and "b".
std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (isSeparator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// Appends one component as a literal name, never parsed by juce::File.
juce::File childNamed(const juce::File& parent, const std::string& name) {
  juce::String base = parent.getFullPathName();
  if (!base.endsWithChar('/')) base << '/';
  return juce::File(base + juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
}

bool hasDriveLetter(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

std::optional<juce::File> resolveLibraryPath(const std::string& dataFolder,
                                             const std::string& relativePath, PathReach reach) {
  // Only a data folder beginning with "/" is accepted; an empty one is refused.
  if (dataFolder.empty() || dataFolder[0] != '/') return std::nullopt;
  if (hasDriveLetter(relativePath)) return std::nullopt;

  const bool absolute = !relativePath.empty() && isSeparator(relativePath[0]);
  const bool strict = reach == PathReach::StrictlyInsideDataFolder;
  if (absolute && strict) return std::nullopt;

  juce::File result = absolute ? juce::File("/") : juce::File(juce::String::fromUTF8(dataFolder.c_str()));
  int depth = 0;
  for (const std::string& part : splitComponents(relativePath)) {
    if (part == ".") continue;
    if (part == "..") {
      if (strict) return std::nullopt;
      result = result.getParentDirectory();
      continue;
    }
    result = childNamed(result, part);
    ++depth;
  }
  // Strictly, "", "." or "\.\" name the data folder itself and are refused.
  if (strict && depth == 0) return std::nullopt;
  return result;
}

std::optional<juce::File> resolveFullPath(const std::string& dataFolder, const std::string& fullPath) {
  if (fullPath.empty()) return std::nullopt;
  // With data folder "/d", "/d\save\P0" resolves "save\P0" through the library rules, while
  // "/d/save" takes the native branch.
  if (!dataFolder.empty() && dataFolder[0] == '/' && fullPath.size() > dataFolder.size() &&
      fullPath.compare(0, dataFolder.size(), dataFolder) == 0 && fullPath[dataFolder.size()] == '\\')
    return resolveLibraryPath(dataFolder, fullPath.substr(dataFolder.size() + 1), PathReach::Anywhere);
  if (fullPath[0] != '/') return std::nullopt;
  return juce::File(juce::String::fromUTF8(fullPath.c_str()));
}

std::string joinLibraryPath(const std::string& parent, const std::string& child) {
  // An empty parent gives the child alone, since a leading "\" would make the path absolute.
  if (parent.empty()) return child;
  if (child.empty()) return parent;
  return parent + "\\" + child;
}

std::string shownLibraryPath(const std::string& libraryPath) {
  std::string shown = libraryPath;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return shown;
}

}  // namespace lumo::presets
