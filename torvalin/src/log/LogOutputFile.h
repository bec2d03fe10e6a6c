#pragma once
// Where the log file may go: only into the log folder "logs" of the data
// root, so that a "log.conf" can never make the wrapper create or empty a
// file of the library (presets, control maps, the map cache, preferences)
// or anything elsewhere.
//   a bare name (no "/" or "\")  -> <data root>/logs/<name>_<time stamp>
//   a path                       -> as written when absolute, from the data
//                                   root when relative; refused unless it
//                                   lies inside <data root>/logs
//
// Every log file starts with kLogFileHeader. An existing file is reused
// (emptied) only when it starts with that line, so nothing but an earlier
// log of ours is ever emptied.

#include <string>
#include <string_view>

inline constexpr std::string_view kLogFolderName = "logs";
inline constexpr std::string_view kLogFileHeader = "#### Lumo V2 wrapper log\n";

// The file's path, or "" with the reason in why.
std::string ResolveLogFilePath(const std::string& dataRoot, const std::string& value, const std::string& timeStamp,
                               std::string& why);

// Opens the resolved path for writing, the log folder created when missing,
// and writes the header. A missing file is created; an existing one is
// emptied when it is a log of ours. A stamped name (fresh) that is already
// taken, by another process started in the same second, gets "-<pid>" added
// and the final path goes back in path. Refused (answer -1, reason in why):
// a folder that is not the log folder or inside it once symbolic links are
// resolved, a final symbolic link, anything but a regular file, a file with
// other names (hard links), a file that is not one of our logs.
int OpenLogFile(const std::string& dataRoot, std::string& path, bool fresh, std::string& why);
