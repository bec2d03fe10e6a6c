#pragma once
// The latest value set for each parameter, with the stamp of its setting,
// in one slot per parameter: lock-free and allocation-free for any number of
// setters, so nothing can overflow and the last value set always wins.
//
// A value that found the program record owned by another thread waits here
// (the setter never waits for the record): the record's owner applies every
// value waiting, in the order they were set, as it takes the record and as
// it lets it go. The stamps of values already applied are kept too, so that
// a sound replaced as a whole (a preset, a chunk) gives way to the values
// set after its replacement began.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

#include "plugin/model/ParameterIds.h"

namespace lumo::plugin {

class ParameterValueSlots {
 public:
  static constexpr int kCapacity = kParameterIndexLimit;
  // A stamp later than every setting: nothing was set since.
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  // Any thread: the stamp of the latest setting so far.
  uint64_t latestStamp() const { return nextStamp_.load(std::memory_order_acquire) - 1; }

  // Any thread: a value applied by its setter. Indices outside
  // 0..kCapacity-1 are ignored.
  void noteSet(int index, float value) { store(index, value, false); }
  // Any thread: a value left for the record's owner.
  void putWaiting(int index, float value) { store(index, value, true); }

  // Any thread: whether a value may be waiting (false: none is).
  bool anyWaiting() const { return waiting_.load(std::memory_order_seq_cst); }

  // Any thread: the value waiting for `index`, if one is.
  bool peekWaiting(int index, float& value) const {
    if (index < 0 || index >= kCapacity) return false;
    if (waitingStamps_[std::size_t(index)].load(std::memory_order_acquire) == 0) return false;
    value = values_[std::size_t(index)].load(std::memory_order_relaxed);
    return true;
  }

  // The record's owner: `apply(index, value)` for every value waiting,
  // oldest first. A slot stops waiting only after its value is applied, and
  // only when no newer value came meanwhile (that one waits for the next take).
  template <class Apply>
  void takeWaiting(Apply apply) {
    if (!waiting_.exchange(false, std::memory_order_seq_cst)) return;
    inStampOrder(waitingStamps_, 0, [&](int index, uint64_t stamp) {
      apply(index, values_[std::size_t(index)].load(std::memory_order_relaxed));
      uint64_t expected = stamp;
      waitingStamps_[std::size_t(index)].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    });
  }

  // The record's owner: `apply(index, value)` for every parameter set after
  // the stamp `since`, oldest first (with its latest value).
  template <class Apply>
  void forEachSetSince(uint64_t since, Apply apply) {
    if (since == kNever) return;
    inStampOrder(setStamps_, since, [&](int index, uint64_t) {
      apply(index, values_[std::size_t(index)].load(std::memory_order_relaxed));
    });
  }

 private:
  void store(int index, float value, bool waiting) {
    if (index < 0 || index >= kCapacity) return;
    const std::size_t i = std::size_t(index);
    values_[i].store(value, std::memory_order_relaxed);
    // The stamps go after the value: a taker that sees one reads this value
    // or a later one.
    const uint64_t stamp = nextStamp_.fetch_add(1, std::memory_order_acq_rel);
    setStamps_[i].store(stamp, std::memory_order_release);
    if (!waiting) return;
    waitingStamps_[i].store(stamp, std::memory_order_release);
    waiting_.store(true, std::memory_order_seq_cst);
  }

  // `visit(index, stamp)` for every slot of `stamps` stamped after `after`, oldest first.
  template <class Visit>
  static void inStampOrder(const std::atomic<uint64_t> (&stamps)[kCapacity], uint64_t after, Visit visit) {
    struct Stamped {
      uint64_t stamp;
      int index;
    };
    Stamped found[kCapacity];
    int count = 0;
    for (int index = 0; index < kCapacity; ++index) {
      const uint64_t stamp = stamps[std::size_t(index)].load(std::memory_order_acquire);
      if (stamp != 0 && stamp > after) found[count++] = Stamped{stamp, index};
    }
    std::sort(found, found + count, [](const Stamped& a, const Stamped& b) { return a.stamp < b.stamp; });
    for (int n = 0; n < count; ++n) visit(found[n].index, found[n].stamp);
  }

  std::atomic<float> values_[kCapacity] = {};
  std::atomic<uint64_t> setStamps_[kCapacity] = {};      // 0: never set
  std::atomic<uint64_t> waitingStamps_[kCapacity] = {};  // 0: nothing waiting
  std::atomic<uint64_t> nextStamp_{1};
  std::atomic<bool> waiting_{false};
};

}  // namespace lumo::plugin
