#pragma once
// Formats log lines into a caller's fixed buffer with the standard stream
// inserters (default formatting: integers in decimal, floats with six
// significant digits), allocating nothing, so logging is safe on the audio
// thread. Text beyond the buffer is cut.

#include <cstddef>
#include <ostream>
#include <streambuf>

class LineStreamBuf final : public std::streambuf {
public:
  LineStreamBuf(char* buffer, std::size_t capacity) { setp(buffer, buffer + capacity); }
  std::size_t Count() const { return static_cast<std::size_t>(pptr() - pbase()); }

protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

// Appends the parts to buffer[0, capacity); answers the count written.
template <class... Parts>
std::size_t FormatParts(char* buffer, std::size_t capacity, const Parts&... parts) {
  LineStreamBuf sink(buffer, capacity);
  std::ostream stream(&sink);
  (stream << ... << parts);
  return sink.Count();
}
