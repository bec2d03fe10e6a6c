#pragma once
// What a library entry is, apart from its name and its place: the file
// system's number of each folder on the way to it (bank, sub-bank, preset)
// on its device, with the moment the folder was made where the file system
// keeps one (a number freed by a removal may be given to a folder made
// later). Renaming and renumbering move folders without changing them, and a
// save replaces a preset's files, never its folder: an entry another process
// renamed, moved or saved over is still the same entry; one it removed and
// made again is not. Nothing is stored for this: the folders are looked at.

#include <cstdint>
#include <string>

namespace lumo::presets {

class PresetFileSettings;

struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t bornSeconds = 0;  // 0 where the file system keeps no birth time
  uint32_t bornNanoseconds = 0;

  bool known() const { return inode != 0; }
  bool operator==(const FolderIdentity& other) const {
    return known() && device == other.device && inode == other.inode && bornSeconds == other.bornSeconds &&
           bornNanoseconds == other.bornNanoseconds;
  }
  bool operator!=(const FolderIdentity& other) const { return !(*this == other); }
};

// A preset by the folders of its bank, its sub-bank and itself.
struct EntryIdentity {
  FolderIdentity bank;
  FolderIdentity subBank;
  FolderIdentity preset;

  bool known() const { return bank.known() && subBank.known() && preset.known(); }
  bool operator==(const EntryIdentity& other) const {
    return bank == other.bank && subBank == other.subBank && preset == other.preset;
  }
  bool operator!=(const EntryIdentity& other) const { return !(*this == other); }
};

// Looks at folders of one data folder, given by library paths.
class FolderIdentities {
 public:
  explicit FolderIdentities(const PresetFileSettings& settings);
  // The folder at a library path ("save\P2\B0"), unknown when there is none.
  FolderIdentity of(const std::string& libraryPath) const;

 private:
  std::string dataFolder_;
};

}  // namespace lumo::presets
