#pragma once
// What the host asks on a thread it renders on in real time that must wait
// for the program record, the library or the control maps: a program it
// chooses, a chunk it sets. That thread only notes the request (the chunk's
// bytes copied into a slot: no lock, no allocation, no memory mapping) and
// wakes the preset worker, which carries it out as a call from any other
// thread would, a moment later; effGetChunk on a thread that may wait
// carries out what is still noted before it reads the state. Values the
// host sets after its request come after it there too, and MIDI it sends
// after it waits meanwhile (pending).
//
// Any number of noting threads: a host whose callbacks move between the
// threads of a pool may have two of them note at once. One carrier at a
// time. Every request the host makes, chunks set on other threads too,
// takes its place in order at the moment the host makes it (nextOrder),
// before anything may wait; of requests noted faster than they are carried
// out the latest chunk and the latest program count, and a chunk that finds
// a later one landed already gives way to it.
//
// A thread that must not wait (effGetChunk there) may read a copy of the
// latest chunk noted (copyLatestChunk), one such reader at a time: the slot
// it reads is pinned, and no noting thread writes a pinned slot.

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
    uint64_t order = 0;    // its place among the host's requests
    unsigned char bytes[sizeof(ProgramRecord)];
  };
  struct Program {
    int32_t program = -1;  // -1: none
    uint64_t order = 0;
  };

  // Any thread: the place of a request the host makes now (from 1).
  uint64_t nextOrder() { return order_.fetch_add(1, std::memory_order_acq_rel) + 1; }

  // A noting thread: a copy of the chunk. False when every slot was taken
  // by other threads noting at the same moment (and the carrier): one of
  // their chunks, set as this one was, lands instead.
  bool noteChunk(const void* data, int32_t byteSize, uint64_t since) {
    return noteChunk(data, byteSize, since, nextOrder());
  }
  // The same with the place the chunk took as the host set it.
  bool noteChunk(const void* data, int32_t byteSize, uint64_t since, uint64_t order) {
    const int slot = claimSlot(order);
    if (slot < 0) return false;
    Chunk& chunk = slots_[slot];
    chunk.size = byteSize < int32_t(sizeof chunk.bytes) ? byteSize : int32_t(sizeof chunk.bytes);
    chunk.since = since;
    chunk.order = order;
    std::memcpy(chunk.bytes, data, std::size_t(chunk.size));
    states_[slot].store(stateOf(order, kReady), std::memory_order_release);
    noted_.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }

  // Any thread: the requests carried out so far (at most notedSoFar).
  uint64_t carriedSoFar() const { return carried_.load(std::memory_order_acquire); }

  // A noting thread: the program the host chose (the latest counts).
  void noteProgram(int32_t program) {
    if (program < 0 || program > kProgramMask) return;
    const uint64_t noted = (nextOrder() << kProgramBits) | uint64_t(program);
    uint64_t seen = program_.load(std::memory_order_relaxed);
    while (seen < noted && !program_.compare_exchange_weak(seen, noted, std::memory_order_acq_rel)) {
    }
    noted_.fetch_add(1, std::memory_order_acq_rel);
  }

  // Any thread: a request noted is not carried out yet.
  bool pending() const {
    return carried_.load(std::memory_order_acquire) < noted_.load(std::memory_order_acquire);
  }

  // A thread that must not wait, one at a time: a copy of the latest chunk
  // noted and not given up yet (waiting, or being carried out); false when
  // there is none.
  bool copyLatestChunk(Chunk& into) {
    for (int attempt = 0; attempt < 4 * kSlots; ++attempt) {
      int latest = -1;
      uint64_t latestState = 0;
      for (int slot = 0; slot < kSlots; ++slot) {
        const uint64_t state = states_[slot].load(std::memory_order_acquire);
        const bool holdsOne = kindOf(state) == kReady || kindOf(state) == kReading;
        if (holdsOne && (latest < 0 || orderOf(state) > orderOf(latestState))) latest = slot, latestState = state;
      }
      if (latest < 0) return false;
      // Pinned, then seen unchanged: no noting thread writes it until it is let go.
      pinned_.store(latest, std::memory_order_seq_cst);
      if (states_[latest].load(std::memory_order_seq_cst) == latestState) {
        const Chunk& chunk = slots_[latest];
        into.size = chunk.size;
        into.since = chunk.since;
        into.order = chunk.order;
        std::memcpy(into.bytes, chunk.bytes, std::size_t(chunk.size));
        pinned_.store(-1, std::memory_order_release);
        return true;
      }
      pinned_.store(-1, std::memory_order_release);
    }
    return false;
  }

  // ---- The carrier (one at a time) ----
  // How many requests were noted so far: asked before the takes, and given
  // to carriedThrough once they are carried out.
  uint64_t notedSoFar() const { return noted_.load(std::memory_order_acquire); }
  // The latest chunk noted since the last take (the older ones are passed
  // over); null when none. Valid until the next take.
  const Chunk* takeChunk() {
    if (reading_ >= 0) states_[reading_].store(0, std::memory_order_release);
    reading_ = -1;
    for (;;) {
      int latest = -1;
      uint64_t latestState = 0;
      for (int slot = 0; slot < kSlots; ++slot) {
        const uint64_t state = states_[slot].load(std::memory_order_acquire);
        if (kindOf(state) == kReady && (latest < 0 || state > latestState)) latest = slot, latestState = state;
      }
      if (latest < 0) return nullptr;
      // A noting thread may have taken the slot over meanwhile, for a later chunk.
      if (!states_[latest].compare_exchange_strong(latestState, stateOf(orderOf(latestState), kReading),
                                                   std::memory_order_acq_rel))
        continue;
      for (int slot = 0; slot < kSlots; ++slot) {
        uint64_t state = states_[slot].load(std::memory_order_acquire);
        if (kindOf(state) == kReady && orderOf(state) < orderOf(latestState))
          states_[slot].compare_exchange_strong(state, 0, std::memory_order_acq_rel);
      }
      reading_ = latest;
      return &slots_[latest];
    }
  }
  // The latest program noted since the last take.
  Program takeProgram() {
    const uint64_t taken = program_.exchange(0, std::memory_order_acq_rel);
    if (taken == 0) return {};
    return Program{int32_t(taken & kProgramMask), taken >> kProgramBits};
  }
  // The requests counted by notedSoFar are carried out.
  void carriedThrough(uint64_t noted) {
    if (noted > carried_.load(std::memory_order_relaxed)) carried_.store(noted, std::memory_order_release);
  }

 private:
  // A slot's state: what it holds (low bits) and the order of its chunk.
  enum Kind : uint64_t { kFree = 0, kWriting = 1, kReady = 2, kReading = 3 };
  static constexpr int kKindBits = 2;
  static uint64_t stateOf(uint64_t order, Kind kind) { return (order << kKindBits) | kind; }
  static uint64_t orderOf(uint64_t state) { return state >> kKindBits; }
  static uint64_t kindOf(uint64_t state) { return state & ((1u << kKindBits) - 1); }

  // A free slot, else one whose chunk is older than `order` and not taken
  // yet (this one passes it over); -1 when every slot is written or read.
  int claimSlot(uint64_t order) {
    for (int slot = 0; slot < kSlots; ++slot) {
      uint64_t state = 0;
      if (states_[slot].compare_exchange_strong(state, stateOf(order, kWriting), std::memory_order_seq_cst) &&
          !givenBackWhenPinned(slot, state))
        return slot;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
      uint64_t state = states_[slot].load(std::memory_order_acquire);
      if (kindOf(state) == kReady && orderOf(state) < order &&
          states_[slot].compare_exchange_strong(state, stateOf(order, kWriting), std::memory_order_seq_cst) &&
          !givenBackWhenPinned(slot, state))
        return slot;
    }
    return -1;
  }
  // A slot claimed while a reader pins it goes back to what it held.
  bool givenBackWhenPinned(int slot, uint64_t held) {
    if (pinned_.load(std::memory_order_seq_cst) != slot) return false;
    states_[slot].store(held, std::memory_order_release);
    return true;
  }

  // One slot the carrier reads, the others for the noting threads.
  static constexpr int kSlots = 4;
  static constexpr int kProgramBits = 16;
  static constexpr int32_t kProgramMask = (1 << kProgramBits) - 1;
  Chunk slots_[kSlots];
  std::atomic<uint64_t> states_[kSlots] = {};
  int reading_ = -1;  // the carrier's
  std::atomic<uint64_t> order_{0};
  std::atomic<int> pinned_{-1};  // the slot a reader copies, -1: none
  // The latest program: its order above kProgramBits, the program below; 0 when none.
  std::atomic<uint64_t> program_{0};
  // Requests noted, and those of them carried out.
  std::atomic<uint64_t> noted_{0};
  std::atomic<uint64_t> carried_{0};
};

}  // namespace lumo::plugin
