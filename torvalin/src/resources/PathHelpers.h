#pragma once
// Small path and time helpers of the wrapper. Paths may arrive with "/" or
// "\" as separators; the answers use "/", the separator of this platform.

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// The full path of the wrapper module itself ("" when unknown).
std::string GetModulePath();

std::string GetPathSeparator();

// Trailing separators dropped, "\" turned into "/"; everything before the
// last separator ("" when there is none).
std::string GetDirectoryPath(const std::string& path);

// The part after the last separator (the whole path when there is none).
std::string GetFileName(const std::string& path);

// The path without the extension of its last component.
std::string RemoveExtension(const std::string& path);

// Every occurrence of what replaced by by, scanning on after each insertion.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& by);

// Appends every maximal run of characters that are not delimiters.
void SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens);

// The local time of t as the 24-character date text ("Sat Dec 12 16:56:23 2026")
// followed by a newline.
std::string TimeToString(std::int64_t secondsSince1970);

// The same local time as a file-name stamp: "2026_Dec_12_16-56-23".
std::string FileTimeStamp(std::int64_t secondsSince1970);

// A readable regular file (not a directory, FIFO or device).
bool IsReadableRegularFile(const std::string& path);

}  // namespace Corvane
