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

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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

// The hosts as the file system lets them tell folders apart: by the birth
// time, or by the generation alone, as on file systems that keep no birth
// times (ReusedFolderNumberTest.cpp has those that keep neither). Another
// host's renames and deletions end the same way for both.
struct HostFolderMarks {
  const char* what;
  std::vector<std::string> options;  // the hosts' command line
  bool needsGenerations;
};
inline const HostFolderMarks kHostFolderMarks[] = {
    {"birth times", {}, false},
    {"generations", {"--without-birth-times"}, true},
};

// Every case with every way of telling folders apart that the test data
// folder's file system offers.
template <typename Case, std::size_t kCount>
std::vector<std::pair<Case, HostFolderMarks>> withEveryFolderMarks(const Case (&cases)[kCount]) {
  const bool generations = givesGenerations(juce::File::getSpecialLocation(juce::File::tempDirectory));
  std::vector<std::pair<Case, HostFolderMarks>> all;
  for (const HostFolderMarks& marks : kHostFolderMarks)
    for (const Case& c : cases)
      if (generations || !marks.needsGenerations) all.emplace_back(c, marks);
  return all;
}

}  // namespace lumo::testing
