#include "presets/EntryIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "presets/CCPFileIO.h"
#include "presets/LibraryPath.h"

namespace lumo::presets {

FolderIdentities::FolderIdentities(const PresetFileSettings& settings) {
  CCPFileIO::create(&settings)->getDataFolder(dataFolder_);
}

FolderIdentity FolderIdentities::of(const std::string& libraryPath) const {
  const auto folder = resolveLibraryPath(dataFolder_, libraryPath, PathReach::Anywhere);
  if (!folder) return {};
  struct statx status {};
  const std::string path = folder->getFullPathName().toStdString();
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &status) != 0) return {};
  if ((status.stx_mask & STATX_INO) == 0 || !S_ISDIR(status.stx_mode)) return {};
  FolderIdentity identity;
  identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
  identity.inode = status.stx_ino;
  if ((status.stx_mask & STATX_BTIME) != 0) {
    identity.bornSeconds = status.stx_btime.tv_sec;
    identity.bornNanoseconds = status.stx_btime.tv_nsec;
  }
  return identity;
}

}  // namespace lumo::presets
