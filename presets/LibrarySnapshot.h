#pragma once
// The name snapshot "ambt.dat": every bank, sub-bank and preset name of the
// library in one file of tagged chunks, so a start can fill the lists from
// one file instead of walking the tree. Chunks, in order: the file tag with
// the library's four-byte stamp; "NBBK" the bank count; per bank "BANK" its
// name, "TYPE" "FACTORY" or "USER", "NBSB" its sub-bank count; per sub-bank
// "SBNK" its name and "NBPR" its preset count; per preset "PRST" its name;
// last "CSUM" the checksum of every byte before it (FNV-1a, 64 bits, as 16
// lowercase hexadecimal digits), then nothing. Counts are decimal text of at
// least two digits; names carry no NUL. Readers that stop after the last
// preset (earlier versions) read such a file as before.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "presets/PresetBank.h"

namespace lumo::presets {

class CCPFileIO;
class PresetFileSettings;

namespace snapshot {
constexpr int32_t kImpossibleCount = -5;  // a count of 0 or less, or no count at all
constexpr int32_t kDamaged = -2;          // a chunk of the wrong kind or a name no name file can hold
// No checksum, or one that does not match (a file of an earlier version, or
// one damaged on disk): its lists are not trusted.
constexpr int32_t kUnchecked = -7;
}  // namespace snapshot

using LibraryStamp = std::array<char, 4>;
using BankList = std::vector<std::unique_ptr<PresetBank>>;

// Writes the snapshot of `banks` into an opened file; 0 or the first failing
// code (the caller then must not trust the file).
[[nodiscard]] int32_t writeSnapshot(CCPFileIO& file, const PresetFileSettings& settings, const LibraryStamp& stamp,
                                    const BankList& banks);

// Reads a snapshot from an opened file into `banks`, each entry numbered by
// its position. 0, or a read error (-2), an impossible count (-5), a missing
// or wrong checksum (-7) or the chunk stream's code; on failure `banks` is
// left empty, so a damaged file never hands on part of a library. Every tag
// is checked, every count must be written exactly as the writer writes it,
// and nothing may follow the checksum.
[[nodiscard]] int32_t readSnapshot(CCPFileIO& file, const PresetFileSettings& settings, LibraryStamp& stamp,
                                   BankList& banks);

}  // namespace lumo::presets
