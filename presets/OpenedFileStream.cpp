#include "presets/OpenedFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::presets {

std::unique_ptr<OpenedFileStream> OpenedFileStream::open(const juce::File& file) {
  // Non-blocking, so that a FIFO put in the file's place does not hold the
  // open until a writer comes; refused right after by its type.
  const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags != -1) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<OpenedFileStream>(new OpenedFileStream(descriptor, status.st_size));
}

OpenedFileStream::~OpenedFileStream() { ::close(descriptor_); }

int OpenedFileStream::read(void* destination, int bytes) {
  if (bytes <= 0 || position_ >= length_) return 0;
  const juce::int64 wanted = std::min<juce::int64>(bytes, length_ - position_);
  ssize_t got;
  do {
    got = ::pread(descriptor_, destination, static_cast<size_t>(wanted), static_cast<off_t>(position_));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    // A file cut short under us: what it no longer holds reads as its end.
    length_ = position_;
    return 0;
  }
  position_ += got;
  return static_cast<int>(got);
}

bool OpenedFileStream::setPosition(juce::int64 position) {
  position_ = juce::jlimit<juce::int64>(0, length_, position);
  return position_ == position;
}

}  // namespace lumo::presets
