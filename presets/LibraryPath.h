#pragma once
// Turns the library's path texts into file-system files. Relative paths are
// split into components at "\" (and "/"), then joined to the data folder one
// component at a time; components are never parsed again, so no text inside a
// component can reach the file system as a separator, "~" or "..".

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace lumo::presets {

enum class PathReach {
  // "." and ".." step in place and up, and an absolute path ("\x" or "/x")
  // replaces the data folder, as reading and creating operations expect.
  Anywhere,
  // For deleting and renaming: ".." and absolute paths are refused, and so is
  // the data folder itself.
  StrictlyInsideDataFolder,
};

// The file named by `relativePath` under `dataFolder`, or nothing when the
// data folder is no absolute path or the reach refuses the path. Drive-letter
// paths ("C:\...") name nothing on this system and are refused.
std::optional<juce::File> resolveLibraryPath(const std::string& dataFolder,
                                             const std::string& relativePath, PathReach reach);

// A full path as open() receives it: a path below the data folder that
// continues with "\" components (the data folder, "\" and "autoload") is
// resolved component by component; any other text is a native path used as it
// is, so names the file system gave us are never re-split.
std::optional<juce::File> resolveFullPath(const std::string& dataFolder, const std::string& fullPath);

// Joins two library path texts with the library separator.
std::string joinLibraryPath(const std::string& parent, const std::string& child);

// A library path as the user reads it on this system, its components joined
// with "/" ("save\P2\B0" reads "save/P2/B0").
std::string shownLibraryPath(const std::string& libraryPath);

}  // namespace lumo::presets
