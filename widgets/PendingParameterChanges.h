#pragma once
// Parameter changes that arrive on a thread other than the GUI thread (host
// automation, MIDI on the audio thread) wait here until the GUI thread
// delivers them. Each parameter id has one slot per kind of change that
// holds its latest value, and one pending bit: posting stores the value and
// sets the bit, draining clears the bits and hands out the values. Posting
// is lock-free and allocates nothing, so the audio thread may post; several
// threads may post at once. Between two drains only the last value of a
// parameter is kept.

#include <array>
#include <atomic>
#include <cstdint>

class PendingParameterChanges {
 public:
  // Parameter ids 0..kCapacity-1 can wait here (the plug-in's parameters and
  // notices all lie below 256).
  static constexpr int kCapacity = 1024;
  enum Kind { kValue, kInteger, kLearnState, kKindCount };

  // Stores the change; false (nothing stored) for an id out of range.
  bool post(Kind kind, int id, float value);
  bool post(Kind kind, int id, int value);
  // Drops a waiting change (a newer one was delivered directly).
  void cancel(Kind kind, int id);
  // Hands every waiting change to deliver(kind, id, float value, int value)
  // in ascending id order per kind, then forgets it. GUI thread only.
  template <typename Deliver>
  void drain(Deliver deliver);
  bool anyPending() const;

 private:
  static constexpr int kWords = kCapacity / 64;
  bool store(Kind kind, int id, std::uint32_t bits);

  std::array<std::array<std::atomic<std::uint32_t>, kCapacity>, kKindCount> values_{};
  std::array<std::array<std::atomic<std::uint64_t>, kWords>, kKindCount> pending_{};
};

template <typename Deliver>
void PendingParameterChanges::drain(Deliver deliver) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    for (int word = 0; word < kWords; ++word) {
      std::uint64_t bits = pending_[kind][word].exchange(0, std::memory_order_acquire);
      while (bits != 0) {
        const int bit = __builtin_ctzll(bits);
        bits &= bits - 1;
        const int id = word * 64 + bit;
        const std::uint32_t raw = values_[kind][id].load(std::memory_order_relaxed);
        float asFloat;
        static_assert(sizeof asFloat == sizeof raw);
        __builtin_memcpy(&asFloat, &raw, sizeof raw);
        deliver(static_cast<Kind>(kind), id, asFloat, static_cast<int>(raw));
      }
    }
  }
}
