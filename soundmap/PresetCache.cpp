/*
 * Writes and reads the map's cache as one comma-separated line per entry. formatCacheLine and
 * writePresetCache turn entries into lines through the preset file layer. readPresetCache reads
 * tokens from that layer and parses each one with parseCacheToken, which is built on takeField,
 * parseInteger and parseCoordinate. It then refuses impossible, repeated and surplus entries and
 * counts them in a CacheReadReport, which cacheRefusalNotice turns into text for the user.
 */
#include "soundmap/PresetCache.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "presets/CCPFileIO.h"
#include "presets/TextPresetFile.h"
#include "soundmap/PresetId.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {
namespace {

using lumo::presets::CCPFileIO;
namespace fileio = lumo::presets::fileio;

// Reads one field ending at a ',' (or at the end when `last`), advancing `rest`.
bool takeField(std::string_view& rest, std::string_view& field, bool last = false) {
  // The last field takes the rest of the token, commas included, so "Pad,Bank" stays whole for the
  // later split into name and author.
  if (last) {
    field = rest;
    rest = {};
    return true;
  }
  const std::size_t comma = rest.find(',');
  // A missing comma before the last field means there are too few fields, and the token is
  // refused.
  if (comma == std::string_view::npos) return false;
  field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return true;
}

bool parseInteger(std::string_view text, int32_t& value) {
  // std::from_chars does not accept a leading '+', so one is dropped here. The whole text must
  // then be consumed, so " 12" and "12x" fail, and a value beyond int32_t fails as out of range.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseCoordinate(std::string_view text, float& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  // Values off the map land on an edge: "-3.5e+00" becomes 0, and anything past
  // kMapLargestCoordinate becomes that value. NaN and infinities were refused just above.
  value = float(std::clamp(parsed, 0.0, double(kMapLargestCoordinate)));
  return true;
}

}  // namespace

std::string formatCacheLine(const PresetMapEntry& entry) {
  std::string line = std::to_string(entry.presetId) + "," + std::to_string(entry.category) + ",";
  line += lumo::presets::scientificText(double(entry.x)) + "," + lumo::presets::scientificText(double(entry.y)) + ",";
  line += std::to_string(entry.flagA != 0 ? 1 : 0) + "," + std::to_string(entry.flagB != 0 ? 1 : 0) + ",";
  // strnlen stops at kTextSize, so a name that fills its whole array without a terminator is still
  // written at that length and no longer.
  line += std::string(entry.name, strnlen(entry.name, PresetMapEntry::kTextSize)) + ",";
  line += std::string(entry.author, strnlen(entry.author, PresetMapEntry::kTextSize)) + "\n";
  return line;
}

bool parseCacheToken(std::string_view token, PresetMapEntry& entry) {
  std::string_view rest = token;
  std::string_view id, category, x, y, flagA, flagB, text;
  if (!takeField(rest, id) || !takeField(rest, category) || !takeField(rest, x) || !takeField(rest, y) ||
      !takeField(rest, flagA) || !takeField(rest, flagB) || !takeField(rest, text, true))
    return false;
  // Parsed into a local copy, so a token that fails any check leaves `entry` as it was.
  PresetMapEntry parsed;
  int32_t categoryNumber = 0, a = 0, b = 0;
  if (!parseInteger(id, parsed.presetId) || !parseInteger(category, categoryNumber) || !parseCoordinate(x, parsed.x) ||
      !parseCoordinate(y, parsed.y) || !parseInteger(flagA, a) || !parseInteger(flagB, b) || text.empty())
    return false;
  parsed.category = validCategory(categoryNumber);
  parsed.flagA = a != 0 ? 1 : 0;
  parsed.flagB = b != 0 ? 1 : 0;
  // With no comma, substr(0, npos) keeps the whole text as the name and the author is empty. For
  // example, "Pad,Bank" gives the name "Pad" and the author "Bank".
  const std::size_t comma = text.find(',');
  setEntryText(parsed.name, text.substr(0, comma));
  setEntryText(parsed.author, comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1));
  entry = parsed;
  return true;
}

bool writePresetCache(const PresetMapEntries& entries, const std::string& path,
                      const lumo::presets::PresetFileSettings* settings) {
  auto file = CCPFileIO::create(settings);
  if (file->openInDataFolder(path.c_str(), "w") != fileio::kOk) return false;
  bool written = true;
  for (const PresetMapEntry& entry : entries) {
    const std::string line = formatCacheLine(entry);
    if (file->write(line.data(), 1, int32_t(line.size())) != fileio::kOk) {
      written = false;
      break;
    }
  }
  // Closing stores the new file only when every write went through.
  return file->close() == fileio::kOk && written;
}

std::string cacheRefusalNotice(const CacheReadReport& report) {
  std::string parts;
  // Joins the non-empty parts with ", ". For example, impossible 2 and repeated 1 give "2 with a
  // preset number no library has, 1 repeating a preset already placed".
  auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
  if (report.impossible > 0) add(std::to_string(report.impossible) + " with a preset number no library has");
  if (report.repeated > 0) add(std::to_string(report.repeated) + " repeating a preset already placed");
  if (report.overLimit) add("every entry after the first " + std::to_string(kMaxMapEntries) + ", the most a map shows");
  return "The preset map (\"presetCache.dat\") holds entries no preset library can hold; they are left out: " +
         parts + ". Rebuild the map (right click on the map, \"Rebuild map...\") to place every preset again.";
}

bool readPresetCache(PresetMapEntries& entries, const std::string& path,
                     const lumo::presets::PresetFileSettings* settings, CacheReadReport* report) {
  auto file = CCPFileIO::create(settings);
  if (file->openInDataFolder(path.c_str(), "r") != fileio::kOk) return false;
  CacheReadReport refused;
  entries.clear();
  std::unordered_set<int32_t> identifiers;
  char token[kCacheTokenBufferSize];
  while (!file->isEndOfFile()) {
    // A token that fails to read ends the loop. The entries read before it are kept, and the call
    // still answers true.
    if (file->readToken(token) != fileio::kOk) break;
    PresetMapEntry entry;
    if (!parseCacheToken(std::string_view(token), entry)) continue;
    if (!isPossiblePresetId(entry.presetId)) {
      ++refused.impossible;
    } else if (identifiers.count(entry.presetId) != 0) {
      ++refused.repeated;
    } else if (entries.size() == kMaxMapEntries) {
      refused.overLimit = true;
      break;
    } else {
      identifiers.insert(entry.presetId);
      entries.push_back(entry);
    }
  }
  file->close();
  if (report != nullptr) *report = refused;
  return true;
}

}  // namespace lumo::soundmap
