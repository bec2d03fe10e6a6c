#pragma once
// The preset cache "presetCache.dat": the map entries of the last build, one
// text line per entry, "id,category,x,y,flagA,flagB,name,author", x and y in
// "%e" notation. The map view reads it when it opens, so a second opening of
// the map needs no build.

#include <cstddef>
#include <string>
#include <string_view>

#include "soundmap/PresetMapEntry.h"

namespace lumo::presets {
class PresetFileSettings;
}

namespace lumo::soundmap {

// Tokens longer than this are cut (the rest of the token is passed over).
constexpr std::size_t kCacheTokenBufferSize = 256;

// The most entries a map holds. An identifier names a bank, a sub-bank and a
// preset with up to 999 of each, which bounds no real library (over 10^9
// positions); the map bounds itself instead, far above any library a user
// builds (each entry is a button of about 1.4 kB on the open map), so that
// a damaged or foreign cache cannot take the host's memory.
constexpr std::size_t kMaxMapEntries = 131072;

// What a reading of the cache left out, besides tokens that are no entry.
struct CacheReadReport {
  std::size_t impossible = 0;  // identifiers no library position has
  std::size_t repeated = 0;    // a later entry of an identifier already read
  bool overLimit = false;      // more than kMaxMapEntries entries: the rest was not read
  bool refusedAny() const { return impossible > 0 || repeated > 0 || overLimit; }
};

// The line of one entry, with its line end ("\n"; the file layer writes CR LF).
std::string formatCacheLine(const PresetMapEntry& entry);

// Parses one token of the cache. False (entry untouched) unless the token
// holds two integers, two numbers, two integers and a non-empty text; an
// identifier or a flag beyond the 32-bit range and a position that is no
// finite number are refused too. The text is split at its first ',' into
// name and bank name, each cut to 23 bytes. A position outside the map is
// brought onto its edge and a category outside 0-11 becomes 0, so whatever
// the file holds, the map can draw it.
bool parseCacheToken(std::string_view token, PresetMapEntry& entry);

// Replaces the file at `path` (relative to the data folder) by the entries.
// False when it could not be opened or written; the old file then stays.
bool writePresetCache(const PresetMapEntries& entries, const std::string& path,
                      const lumo::presets::PresetFileSettings* settings);

// The notice that tells the user what a reading refused and how to mend it.
std::string cacheRefusalNotice(const CacheReadReport& report);

// Fills `entries` from the file, in one pass with the memory of the entries
// kept: tokens that do not parse are skipped; entries whose identifier no
// library position has, and later entries of an identifier already read,
// are refused; reading stops after kMaxMapEntries entries. What was refused
// goes into `report` when given. A file that does not open leaves the list
// as it was and answers false.
bool readPresetCache(PresetMapEntries& entries, const std::string& path,
                     const lumo::presets::PresetFileSettings* settings, CacheReadReport* report = nullptr);

}  // namespace lumo::soundmap
