#pragma once
// Where the log file may go: only inside the data root, so that a
// "log.conf" can never make the wrapper create or empty a file elsewhere.
//   a bare name (no "/" or "\")  -> <data root>/<name>_<time stamp>
//   a path                       -> as written when absolute, from the data
//                                   root when relative; refused unless it
//                                   lies inside the data root

#include <string>

// The file's path, or "" with the reason in why.
std::string ResolveLogFilePath(const std::string& dataRoot, const std::string& value, const std::string& timeStamp,
                               std::string& why);

// Opens the resolved path for writing, creating it or emptying it. Refused
// (answer -1, reason in why): a folder that resolves outside the data root
// through symbolic links, a final symbolic link, anything but a regular file.
int OpenLogFile(const std::string& dataRoot, const std::string& path, std::string& why);
