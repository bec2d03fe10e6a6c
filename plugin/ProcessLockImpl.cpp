#include "plugin/ProcessLockImpl.h"

#include <chrono>
#include <thread>

void ProcessLockImpl::acquire() {
  const int32_t before = processLockCount.fetch_add(1, std::memory_order_acq_rel);
  if (before == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void ProcessLockImpl::release() {
  // Never below zero: an unmatched release must not leave the audio silenced
  // forever after the next acquire.
  int32_t current = processLockCount.load(std::memory_order_acquire);
  while (current > 0 &&
         !processLockCount.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) {
  }
}
