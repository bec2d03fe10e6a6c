#pragma once
// Parameter values set while another thread owned the program record. The
// setter never waits for the record: it leaves its value here, and the
// record's owner applies every value waiting, in the order they were set,
// as it takes the record and again as it lets it go. One slot per parameter
// keeps the latest value with the stamp of its setting, so nothing can
// overflow and the last value set always wins. Lock-free and allocation-free
// on every side; any number of setters, one taker at a time (the owner).

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "plugin/model/ParameterIds.h"

namespace lumo::plugin {

class DeferredParameterValues {
 public:
  static constexpr int kCapacity = kParameterIndexLimit;

  // Any thread. Indices outside 0..kCapacity-1 are ignored.
  void put(int index, float value) {
    if (index < 0 || index >= kCapacity) return;
    const std::size_t i = std::size_t(index);
    values_[i].store(value, std::memory_order_relaxed);
    // The stamp goes after the value: a taker that sees it reads this value
    // or a later one.
    stamps_[i].store(nextStamp_.fetch_add(1, std::memory_order_relaxed), std::memory_order_release);
    waiting_.store(true, std::memory_order_seq_cst);
  }

  // Any thread: whether a value may be waiting (false: none is).
  bool any() const { return waiting_.load(std::memory_order_seq_cst); }

  // Any thread: the value waiting for `index`, if one is.
  bool peek(int index, float& value) const {
    if (index < 0 || index >= kCapacity) return false;
    if (stamps_[std::size_t(index)].load(std::memory_order_acquire) == 0) return false;
    value = values_[std::size_t(index)].load(std::memory_order_relaxed);
    return true;
  }

  // The owner: `apply(index, value)` for every value waiting, oldest first.
  // A slot is emptied only after its value is applied, and only when no
  // newer value came meanwhile (that one waits for the next take).
  template <class Apply>
  void take(Apply apply) {
    if (!waiting_.exchange(false, std::memory_order_seq_cst)) return;
    struct Waiting {
      uint64_t stamp;
      int index;
    };
    Waiting waiting[kCapacity];
    int count = 0;
    for (int index = 0; index < kCapacity; ++index) {
      const uint64_t stamp = stamps_[std::size_t(index)].load(std::memory_order_acquire);
      if (stamp != 0) waiting[count++] = Waiting{stamp, index};
    }
    std::sort(waiting, waiting + count, [](const Waiting& a, const Waiting& b) { return a.stamp < b.stamp; });
    for (int n = 0; n < count; ++n) {
      const std::size_t i = std::size_t(waiting[n].index);
      apply(waiting[n].index, values_[i].load(std::memory_order_relaxed));
      uint64_t expected = waiting[n].stamp;
      stamps_[i].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
  }

 private:
  std::atomic<uint64_t> stamps_[kCapacity] = {};  // 0: nothing waiting
  std::atomic<float> values_[kCapacity] = {};
  std::atomic<uint64_t> nextStamp_{1};
  std::atomic<bool> waiting_{false};
};

}  // namespace lumo::plugin
