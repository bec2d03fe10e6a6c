/*
 * Keeps one chunk at a time in fixed buffers. setTag and setPayload fill the next chunk and
 * writeChunk emits it. readChunk replaces the payload, the length and the tag verdict, which
 * payloadText, payloadInt and tagMatched then read. The header buffer is scratch for both
 * directions, holding first the tag and then the length.
 */
#include "presets/BankChunkIO.h"

#include "presets/CCPFileIO.h"
#include "presets/TextReading.h"

#include <algorithm>
#include <cstring>

namespace lumo::presets {

BankChunkIO::BankChunkIO() = default;

int32_t BankChunkIO::attach(CCPFileIO* fileObject) {
  if (fileObject == nullptr) return chunk::kNoFile;
  file = fileObject;
  return file->getState() == fileio::kStateOpen ? chunk::kOk : chunk::kFileNotOpen;
}

int32_t BankChunkIO::setTag(const char* text) {
  if (text == nullptr) return chunk::kNoFile;
  // Shorter texts leave the rest of the tag zero rather than reading past them.
  tag.fill(0);
  // "AB" gives the tag 'A', 'B', 0, 0.
  for (std::size_t i = 0; i < chunk::kTagSize && text[i] != '\0'; ++i) tag[i] = text[i];
  return chunk::kOk;
}

int32_t BankChunkIO::setPayload(const void* bytes, std::size_t byteCount) {
  if (bytes == nullptr) return chunk::kNoFile;
  if (byteCount > chunk::kMaxPayload) return chunk::kPayloadTooLong;
  std::memcpy(payload.data(), bytes, byteCount);
  length = static_cast<uint16_t>(byteCount);
  return chunk::kOk;
}

int32_t BankChunkIO::writeChunk() {
  if (file == nullptr) return chunk::kNoFile;
  std::memcpy(headerBuffer.data(), tag.data(), chunk::kTagSize);
  if (file->write(headerBuffer.data(), chunk::kTagSize, 1) != 0) return chunk::kWriteFailed;
  // Big-endian length: 300 is written as the bytes 0x01 and 0x2C.
  headerBuffer[0] = static_cast<unsigned char>(length >> 8);
  headerBuffer[1] = static_cast<unsigned char>(length & 0xFF);
  if (file->write(headerBuffer.data(), 2, 1) != 0) return chunk::kWriteFailed;
  if (length > 0 && file->write(payload.data(), length, 1) != 0) return chunk::kWriteFailed;
  return chunk::kOk;
}

int32_t BankChunkIO::readChunk(const char* expected) {
  if (file == nullptr || expected == nullptr) return chunk::kNoFile;
  if (file->read(headerBuffer.data(), chunk::kTagSize, 1) <= 0) return chunk::kReadFailed;

  lastTagMatched = 1;
  for (std::size_t i = 0; i < chunk::kTagSize; ++i) {
    // An expected text shorter than four bytes never matches, since its NUL is reached first.
    if (expected[i] == '\0' || static_cast<unsigned char>(expected[i]) != headerBuffer[i]) {
      lastTagMatched = 0;
      break;
    }
  }

  if (file->read(headerBuffer.data(), 2, 1) <= 0) return chunk::kReadFailed;
  const unsigned declared = headerBuffer[0] * 256u + headerBuffer[1];
  // No chunk this system writes is longer; a longer one is a damaged file.
  if (declared > chunk::kMaxPayload) return chunk::kReadFailed;
  length = static_cast<uint16_t>(declared);
  if (length > 0 && file->read(payload.data(), length, 1) < 1) return chunk::kReadFailed;
  return chunk::kOk;
}

int32_t BankChunkIO::payloadText(char* destination, std::size_t capacity) const {
  if (destination == nullptr || capacity == 0) return chunk::kNoFile;
  // With length 20 and capacity 10, nine bytes and the NUL are copied.
  const std::size_t count = std::min<std::size_t>(length, capacity - 1);
  std::memcpy(destination, payload.data(), count);
  destination[count] = '\0';
  return chunk::kOk;
}

std::string BankChunkIO::payloadText() const { return std::string(payload.data(), length); }

int32_t BankChunkIO::payloadInt(int32_t* out) {
  if (out == nullptr) return chunk::kNoFile;
  // The NUL ends the scan at this chunk's payload, so digits left in the buffer by a longer
  // earlier chunk are not read; the buffer's extra byte holds it at length 512.
  payload[length] = '\0';
  text::scanInteger(payload.data(), *out);
  return chunk::kOk;
}

void BankChunkIO::flush() {
  if (file != nullptr) file->flush();
}

}  // namespace lumo::presets
