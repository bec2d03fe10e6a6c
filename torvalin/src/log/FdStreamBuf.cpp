/*
 * A streambuf that collects output in a 4096-byte array and writes it to its descriptor when the
 * array fills, on sync, and on destruction, after which the descriptor is closed.
 */
#include "torvalin/src/log/FdStreamBuf.h"

#include <unistd.h>

#include <cerrno>

FdStreamBuf::FdStreamBuf(int fd) : mFd(fd) { setp(mBuffer, mBuffer + sizeof mBuffer); }

FdStreamBuf::~FdStreamBuf() {
  FlushBuffer();
  if (mFd >= 0) ::close(mFd);
}

bool FdStreamBuf::FlushBuffer() {
  const char* at = pbase();
  while (at < pptr()) {
    const ssize_t written = ::write(mFd, at, static_cast<std::size_t>(pptr() - at));
    // A write interrupted by a signal is retried, and a short write continues from where it
    // stopped.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // The put area is reset even on failure, so unwritten bytes are discarded and later output
      // starts from an empty buffer.
      setp(mBuffer, mBuffer + sizeof mBuffer);
      return false;
    }
    at += written;
  }
  setp(mBuffer, mBuffer + sizeof mBuffer);
  return true;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!FlushBuffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdStreamBuf::sync() { return FlushBuffer() ? 0 : -1; }
