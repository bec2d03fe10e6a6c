// Calls into the host: automation, display updates. A host's callback may
// take a lock of the host's own that another of its threads (its audio
// thread, around setParameter) holds while it waits for one of ours; made
// under one of our locks, such a call would deadlock both. So each call is
// noted, and made by the first moment the noting thread holds none of our
// locks: at once, as the library lock's outermost hold ends, or when the
// host's call into the plug-in returns. Never on the host's audio thread,
// where a callback could wait for the host's other threads: the worker
// makes those.

#include "plugin/LumoBrakV.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;

void LumoBrakV::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  if (index < 0 || index >= kHostParameterCount) return;
  automateValues_[index].store(value, std::memory_order_relaxed);
  automateCallsWaiting_.fetch_or(uint64_t(1) << index, std::memory_order_acq_rel);
  makeWaitingHostCalls();
}

bool LumoBrakV::updateDisplay() {
  displayCallWaiting_.store(true, std::memory_order_release);
  makeWaitingHostCalls();
  return true;
}

void LumoBrakV::hostHearsProgram() {
  programCallWaiting_.store(true, std::memory_order_release);
  makeWaitingHostCalls();
}

VstIntPtr LumoBrakV::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  const VstIntPtr result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  // The audio thread's own call makes none (the host hears them from a later one).
  if (opcode != effProcessEvents) makeWaitingHostCalls();
  return result;
}

bool LumoBrakV::holdsNoLockOfOurs() const {
  return !lumo::presets::LibraryLock::heldByThisThread() && !live_.ownedByThisThread() &&
         !ProcessLockImpl::anyHeldByThisThread() &&
         pthread_equal(carryingThread_.load(std::memory_order_relaxed), pthread_self()) == 0;
}

void LumoBrakV::makeWaitingHostCallsOf(void* plugin) { static_cast<LumoBrakV*>(plugin)->makeWaitingHostCalls(); }

void LumoBrakV::makeWaitingHostCalls() {
  const bool waiting = programCallWaiting_.load(std::memory_order_acquire) ||
                       displayCallWaiting_.load(std::memory_order_acquire) ||
                       automateCallsWaiting_.load(std::memory_order_acquire) != 0;
  if (!waiting) return;
  // The host's audio thread leaves them to the worker (its callbacks ask
  // only the tempo), before anything here touches thread-local storage: the
  // thread of its latest callback, or any real-time thread (the threads of
  // a pool may take turns).
  if (threads_.onHostAudioThread() || lumo::plugin::EngineThreads::realTimeScheduled()) {
    presetWorker_.requestHostCalls();
    return;
  }
  if (!holdsNoLockOfOurs()) {
    // Under the library lock: made as its outermost hold ends. Under the
    // record alone: when the host's call returns, or the next free moment.
    if (lumo::presets::LibraryLock::heldByThisThread())
      lumo::presets::LibraryLock::runWhenReleased(&LumoBrakV::makeWaitingHostCallsOf, this);
    return;
  }
  if (programCallWaiting_.exchange(false, std::memory_order_acq_rel)) {
    // The sound as it is now tells every host parameter; single values
    // noted before are part of it.
    automateCallsWaiting_.store(0, std::memory_order_release);
    for (VstInt32 index = 0; index < kHostParameterCount; ++index)
      callHost(audioMasterAutomate, index, 0, nullptr, getParameter(index));
  }
  uint64_t automated = automateCallsWaiting_.exchange(0, std::memory_order_acq_rel);
  while (automated != 0) {
    const int index = __builtin_ctzll(automated);
    automated &= automated - 1;
    callHost(audioMasterAutomate, index, 0, nullptr, automateValues_[index].load(std::memory_order_relaxed));
  }
  if (displayCallWaiting_.exchange(false, std::memory_order_acq_rel)) AudioEffectX::updateDisplay();
}
