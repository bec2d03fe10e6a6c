#pragma once
// What a file system keeps that tells a folder from one made anew in its
// place: the birth time, the inode generation. Tests of hosts that tell
// folders apart by these play only the ways the file system offers.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace lumo::testing {

inline bool givesGenerations(const juce::File& folder) {
  const int opened = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  long generation = 0;
  const bool given = opened >= 0 && ::ioctl(opened, FS_IOC_GETVERSION, &generation) == 0;
  if (opened >= 0) ::close(opened);
  return given;
}

inline bool keepsBirthTimes(const juce::File& folder) {
  struct statx status {};
  return ::statx(AT_FDCWD, folder.getFullPathName().toRawUTF8(), 0, STATX_BTIME, &status) == 0 &&
         (status.stx_mask & STATX_BTIME) != 0;
}

}  // namespace lumo::testing
