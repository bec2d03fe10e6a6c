#include "presets/EntryIdentity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>

#include "presets/CCPFileIO.h"
#include "presets/LibraryFolders.h"
#include "presets/LibraryPath.h"

namespace lumo::presets {
namespace {

std::atomic<bool> askForBirthTimes{true};
std::atomic<bool> askForGenerations{true};

// The name file of a library folder, by the letter the library names
// folders with; none for a folder of another name.
const char* nameFileOf(const std::string& folderName) {
  switch (folderName.empty() ? '\0' : folderName[0]) {
    case 'P': return names::kBankNameFile;
    case 'B': return names::kSubBankNameFile;
    case 'I': return names::kPresetNameFile;
    default: return nullptr;
  }
}

// A name file holds a few bytes; one larger than this (not the library's)
// is digested as far as this, its size and modification time standing for
// the rest.
constexpr std::size_t kBytesDigested = std::size_t(1) << 16;

// FNV-1a over the bytes of an open file, read from its start.
bool digestOf(int file, std::size_t limit, uint64_t& digest) {
  digest = 14695981039346656037ull;
  char buffer[8192];
  std::size_t total = 0;
  while (total < limit) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t k = 0; k < got; ++k) {
      digest ^= static_cast<unsigned char>(buffer[k]);
      digest *= 1099511628211ull;
    }
    total += static_cast<std::size_t>(got);
  }
  return true;
}

// The stamp of a file inside an open folder; unknown when there is none or
// it cannot be read.
FileStamp stampIn(int folder, const char* name) {
  if (name == nullptr) return {};
  const int file = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (file < 0) return {};
  FileStamp stamp;
  struct stat status {};
  uint64_t digest = 0;
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && digestOf(file, kBytesDigested, digest)) {
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedSeconds = status.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = static_cast<uint32_t>(status.st_mtim.tv_nsec);
    stamp.digest = digest;
  }
  ::close(file);
  return stamp;
}

}  // namespace

void askForFolderMarks(FolderMarks marks) {
  askForBirthTimes = marks.birthTimes;
  askForGenerations = marks.generations;
}

FolderIdentities::FolderIdentities(const PresetFileSettings& settings) {
  CCPFileIO::create(&settings)->getDataFolder(dataFolder_);
}

FolderIdentity FolderIdentities::of(const std::string& libraryPath) const { return look(libraryPath, true); }

FolderIdentity FolderIdentities::numberOf(const std::string& libraryPath) const { return look(libraryPath, false); }

FolderIdentity FolderIdentities::look(const std::string& libraryPath, bool withNameFile) const {
  const auto folder = resolveLibraryPath(dataFolder_, libraryPath, PathReach::Anywhere);
  if (!folder) return {};
  const std::string path = folder->getFullPathName().toStdString();
  return lookIn(AT_FDCWD, path, folder->getFileName().toStdString(), withNameFile);
}

std::vector<FolderIdentity> FolderIdentities::ofChildren(const std::string& libraryPath,
                                                         const std::vector<std::string>& names) const {
  std::vector<FolderIdentity> found(names.size());
  const auto folder = resolveLibraryPath(dataFolder_, libraryPath, PathReach::Anywhere);
  if (!folder) return found;
  const int parent = ::open(folder->getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return found;
  for (std::size_t k = 0; k < names.size(); ++k) found[k] = lookIn(parent, names[k], names[k], true);
  ::close(parent);
  return found;
}

FolderIdentity FolderIdentities::lookIn(int parent, const std::string& path, const std::string& folderName,
                                        bool withNameFile) {
  struct statx status {};
  if (::statx(parent, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &status) != 0)
    return {};
  if ((status.stx_mask & STATX_INO) == 0 || !S_ISDIR(status.stx_mode)) return {};
  FolderIdentity identity;
  identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
  identity.inode = status.stx_ino;
  if (askForBirthTimes && (status.stx_mask & STATX_BTIME) != 0) {
    identity.bornSeconds = status.stx_btime.tv_sec;
    identity.bornNanoseconds = status.stx_btime.tv_nsec;
    if (identity.bornKnown()) return identity;
  }
  // The other marks are read through the folder opened once, so that they
  // are of the folder that bears the number, even if another process put a
  // new one at the path meanwhile.
  const int opened = ::openat(parent, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return identity;  // no mark: equal to nothing
  struct stat self {};
  if (::fstat(opened, &self) != 0 || self.st_ino != identity.inode) {
    ::close(opened);
    return {};
  }
  // The ioctl's argument is declared a long, the file systems write an int:
  // room for either, the generation in the low half.
  long generation = 0;
  if (askForGenerations && ::ioctl(opened, FS_IOC_GETVERSION, &generation) == 0) {
    identity.generation = static_cast<uint32_t>(generation);
    identity.generationKnown = true;
  } else if (withNameFile) {
    identity.nameFile = stampIn(opened, nameFileOf(folderName));
  }
  ::close(opened);
  return identity;
}

}  // namespace lumo::presets
