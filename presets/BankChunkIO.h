#pragma once
// Frames the bank files and the library's name cache as a flat sequence of
// tagged chunks: a four-byte tag, a 16-bit big-endian payload length and at
// most 512 payload bytes. The stream works on a file object that its user
// opens, attaches and closes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::presets {

class CCPFileIO;

namespace chunk {
constexpr int32_t kOk = 0;
constexpr int32_t kNoFile = -1;         // null argument or nothing attached
constexpr int32_t kReadFailed = -2;     // the file ended or failed inside a chunk, or was damaged
constexpr int32_t kWriteFailed = -3;
constexpr int32_t kPayloadTooLong = -6;
constexpr int32_t kFileNotOpen = -8;

constexpr std::size_t kTagSize = 4;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kMaxPayload = 512;
}  // namespace chunk

class BankChunkIO {
 public:
  BankChunkIO();

  // Stores the file (not owned); -1 when null, -8 when it is not open (it
  // stays attached all the same).
  int32_t attach(CCPFileIO* file);
  // The first four bytes of `text` become the tag of the next chunk written.
  int32_t setTag(const char* text);
  // Copies the payload of the next chunk; -6 for more than 512 bytes, which
  // leaves the previous payload as it was.
  int32_t setPayload(const void* bytes, std::size_t length);
  int32_t writeChunk();
  // Reads one chunk. The tag is compared with `expected` (see tagMatched)
  // but a mismatch is no error. A length field above 512 is refused as a
  // damaged file (-2) before any payload byte is read.
  int32_t readChunk(const char* expected);
  int32_t tagMatched() const { return lastTagMatched; }
  // Copies the payload of the chunk last read and a NUL into `destination`
  // of `capacity` bytes, cutting what does not fit.
  int32_t payloadText(char* destination, std::size_t capacity) const;
  std::string payloadText() const;
  // The payload read as "%d" reads a decimal integer; `out` stays unchanged
  // when it holds none.
  int32_t payloadInt(int32_t* out);
  void flush();

  uint16_t payloadLength() const { return length; }

 private:
  std::array<char, chunk::kTagSize> tag{};
  uint16_t length = 0;
  std::array<unsigned char, chunk::kMaxPayload> headerBuffer{};
  CCPFileIO* file = nullptr;
  int32_t lastTagMatched = 0;
  std::array<char, chunk::kMaxPayload + 1> payload{};
};

}  // namespace lumo::presets
