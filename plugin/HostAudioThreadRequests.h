#pragma once
// What the host asks on its audio thread that must wait for the program
// record, the library or the control maps: a program it chooses, a chunk
// it sets. The audio thread only notes the request (the chunk's bytes copied
// into a slot of its own: no lock, no allocation, no memory mapping) and
// wakes the preset worker, which carries it out as a call from any other
// thread would, a moment later. Values the host sets after its request come
// after it there too.
//
// One noting thread (the host's audio thread) and one carrying thread (the
// worker). Of chunks noted faster than the worker takes them the latest
// counts. Every chunk the host sets, on any thread, takes its place in order
// as it comes (nextChunkOrder): one that finds a later one landed already
// gives way to it.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin {

class HostAudioThreadRequests {
 public:
  struct Chunk {
    int32_t size = 0;      // bytes, at most a record's
    uint64_t since = 0;    // the latest setting of a value when it was set
    uint64_t order = 0;    // its place among the host's chunks
    unsigned char bytes[sizeof(ProgramRecord)];
  };

  // Any thread: the place of a chunk the host sets now among all it set (from 1).
  uint64_t nextChunkOrder() { return chunkOrder_.fetch_add(1, std::memory_order_acq_rel) + 1; }

  // The host's audio thread: a copy of the chunk, in place of one not yet taken.
  void noteChunk(const void* data, int32_t byteSize, uint64_t since) {
    const int writing = writing_.load(std::memory_order_acquire);
    Chunk& slot = slots_[writing];
    slot.size = byteSize < int32_t(sizeof slot.bytes) ? byteSize : int32_t(sizeof slot.bytes);
    slot.since = since;
    slot.order = nextChunkOrder();
    std::memcpy(slot.bytes, data, std::size_t(slot.size));
    writing_.store(middle_.exchange(writing | kFresh, std::memory_order_acq_rel) & kIndex, std::memory_order_release);
  }
  // The worker: the latest chunk noted since its last take; null when none.
  // Valid until its next take.
  const Chunk* takeChunk() {
    if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return nullptr;
    reading_ = middle_.exchange(reading_, std::memory_order_acq_rel) & kIndex;
    return &slots_[reading_];
  }

  // The host's audio thread: the program it chose (the latest counts).
  void noteProgram(int32_t program) { program_.store(program, std::memory_order_release); }
  // The worker: the program chosen since its last take; -1 when none.
  int32_t takeProgram() { return program_.exchange(-1, std::memory_order_acq_rel); }

 private:
  // Three slots: one the audio thread writes, one the worker reads, and the
  // one between them, handed over whole by an exchange.
  static constexpr int kIndex = 3, kFresh = 4;
  Chunk slots_[3];
  std::atomic<int> writing_{0};    // the audio thread's (atomic: the host may move it)
  int reading_ = 1;                // the worker's
  std::atomic<int> middle_{2};     // index, and kFresh while not taken
  std::atomic<uint64_t> chunkOrder_{0};
  std::atomic<int32_t> program_{-1};
};

}  // namespace lumo::plugin
