#pragma once
// What a library entry is, apart from its name and its place: the file
// system's number of each folder on the way to it (bank, sub-bank, preset)
// on its device, with a mark of the folder's making, since a number freed by
// a removal may be given to a folder made later. Renaming and renumbering
// move folders without changing them, and a save replaces a preset's files,
// never its folder: an entry another process renamed or moved is still the
// same entry; one it removed and made again is not. Nothing is stored for
// this: the folders are looked at.
//
// The mark is the folder's birth time where the file system keeps one, else
// its inode generation (ext2/3/4 made with 128-byte inodes keep no birth
// time, but give a reused inode a new generation). Where it keeps neither
// (ramfs, some network file systems) the folder's name file vouches
// for its number: it is replaced, never changed in place, and only by a
// rename of that entry (a save leaves a name file that holds its bytes
// already as it is), while a folder made anew has a new one. A folder whose
// name file changed counts as another folder, whoever changed it (another
// host renamed the entry; removed it and made another; or made the first
// save into it, which ends the name files as they were made with a NUL),
// unless a level below it is found as the entry's own
// (BankLibrary::locateEntry): a save then makes a new entry and says so,
// rather than write over a folder that may be another's.

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::presets {

class PresetFileSettings;

// A file as it stands: its number, size, last modification and a digest of
// its bytes. Two stamps are equal only for the same file with the same bytes
// (the digest tells apart another file that got the same number in the same
// tick of a coarse clock, unless it holds the same bytes).
struct FileStamp {
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  uint32_t modifiedNanoseconds = 0;
  uint64_t digest = 0;

  bool known() const { return inode != 0; }
  bool operator==(const FileStamp& other) const {
    return known() && inode == other.inode && size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds && digest == other.digest;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t bornSeconds = 0;  // both 0 where the file system keeps no birth time
  uint32_t bornNanoseconds = 0;
  uint32_t generation = 0;  // where there is no birth time and the file system gives one
  bool generationKnown = false;
  FileStamp nameFile;  // only where there is neither

  bool known() const { return inode != 0; }
  bool bornKnown() const { return bornSeconds != 0 || bornNanoseconds != 0; }
  // The same folder number with the same mark of its making. Where the file
  // system keeps no mark this is the number alone, which a removal may have
  // freed for another folder: enough to pick the one folder that may be
  // this one, never to take it for this one.
  bool sameNumber(const FolderIdentity& other) const {
    return known() && device == other.device && inode == other.inode && bornSeconds == other.bornSeconds &&
           bornNanoseconds == other.bornNanoseconds && generationKnown == other.generationKnown &&
           generation == other.generation;
  }
  // The same folder: the same number and mark, or without a mark the same
  // number and the same name file.
  bool operator==(const FolderIdentity& other) const {
    if (!sameNumber(other)) return false;
    return bornKnown() || generationKnown || nameFile == other.nameFile;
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
  // The same without the name file (which is read): enough for
  // sameNumber, not for ==.
  FolderIdentity numberOf(const std::string& libraryPath) const;
  // The folders `names` directly inside the folder at a library path, as
  // `of` sees each (unknown where there is none): the parent is looked up
  // once for them all.
  std::vector<FolderIdentity> ofChildren(const std::string& libraryPath, const std::vector<std::string>& names) const;

 private:
  FolderIdentity look(const std::string& libraryPath, bool withNameFile) const;
  // The folder at `path`, relative to the open folder `parent` (or
  // AT_FDCWD), whose own name is `folderName`.
  static FolderIdentity lookIn(int parent, const std::string& path, const std::string& folderName, bool withNameFile);

  std::string dataFolder_;
};

// The marks of a folder's making this process asks the file system for:
// every one it keeps. Tests leave some out to stand for file systems that
// keep none of them.
struct FolderMarks {
  bool birthTimes = true;
  bool generations = true;
};
void askForFolderMarks(FolderMarks marks);

}  // namespace lumo::presets
