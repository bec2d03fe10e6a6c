#pragma once
// How one fuzz input encodes state chunks that a host sets one after another,
// so that a finding replays from its input alone. Up to the record's size the
// input is one chunk, as a host hands it over. Past it, the first 7188 bytes
// are the first chunk, and each step that follows makes the next chunk:
//
//   step  := head edit{head & 0x7F}
//   head  := one byte; bit 7 set: start from the default sound, else from the
//            chunk before (as given, not as restored)
//   edit  := field (2 bytes, little-endian) value (4 bytes): the 32-bit field
//            `field` modulo the record's 1797 fields takes the value's bytes
//
// A step cut short keeps the edits read so far. Small steps reach far: one
// edit turns a sound into its neighbour, as a fuzzer's mutation of the bytes
// does.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/model/ProgramRecord.h"

namespace lumo::fuzz {

using Chunk = std::vector<uint8_t>;

constexpr std::size_t kChunkSize = sizeof(lumo::plugin::ProgramRecord);
constexpr std::size_t kChunkFields = kChunkSize / 4;
constexpr uint8_t kFromDefaults = 0x80;
constexpr std::size_t kEditSize = 6;
// Sequences longer than this are cut: each chunk costs an instance of its own.
constexpr std::size_t kMaxSequence = 6;

// The default sound as a chunk: what a fresh instance plays.
inline Chunk defaultChunk() {
  lumo::plugin::ProgramRecord record;
  std::memset(&record, 0, sizeof record);
  record.setDefaults();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return Chunk(bytes, bytes + sizeof record);
}

inline std::vector<Chunk> decodeChunkSequence(const uint8_t* data, std::size_t size) {
  std::vector<Chunk> chunks;
  chunks.emplace_back(data, data + (size < kChunkSize ? size : kChunkSize));
  std::size_t at = kChunkSize;
  while (at < size && chunks.size() < kMaxSequence) {
    const uint8_t head = data[at++];
    Chunk next = (head & kFromDefaults) != 0 ? defaultChunk() : chunks.back();
    for (int edit = 0; edit < (head & 0x7F) && at + kEditSize <= size; ++edit, at += kEditSize) {
      const std::size_t field = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8) % kChunkFields;
      std::memcpy(next.data() + 4 * field, data + at + 2, 4);
    }
    chunks.push_back(std::move(next));
  }
  return chunks;
}

// Writes the steps of a sequence (for seeds): appends to `input`, which holds
// the first chunk's 7188 bytes, a step that sets the given fields.
struct FieldEdit {
  std::size_t offset;  // byte offset in the record, a multiple of 4
  float value;
};

inline void appendStep(std::vector<uint8_t>& input, bool fromDefaults, const std::vector<FieldEdit>& edits) {
  input.push_back(uint8_t((fromDefaults ? kFromDefaults : 0) | (edits.size() & 0x7F)));
  for (const FieldEdit& edit : edits) {
    const std::size_t field = edit.offset / 4;
    input.push_back(uint8_t(field & 0xFF));
    input.push_back(uint8_t(field >> 8));
    uint8_t value[4];
    std::memcpy(value, &edit.value, sizeof value);
    input.insert(input.end(), value, value + 4);
  }
}

}  // namespace lumo::fuzz
