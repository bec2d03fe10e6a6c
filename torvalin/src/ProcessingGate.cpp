/*
 * Drained polls the gate's inside count every 200 microseconds, sleeping between looks, until it
 * reaches zero or the limit passes.
 */
#include "torvalin/src/ProcessingGate.h"

#include <thread>

namespace torvalin {

bool ProcessingGate::Closed::Drained(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (mGate.mInside.load(std::memory_order_seq_cst) != 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace torvalin
