/*
 * Implements the per-thread log rings. Write gets the calling thread's ring through FindSlot and
 * copies the line in. ReadAll copies each ring's unread bytes into the drain area after the rings
 * and hands them to the sink, and WriterLoop repeats ReadAll until StopThread sets mStop. The two
 * sides share only each slot's written and read counters: the owner alone advances written, and
 * only a drain, serialized by mDrainMutex, advances read. Dropped-line counts build up between
 * drains and are reported as notices at the end of each ReadAll.
 */
#include "torvalin/src/log/CLogBuffers.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

int CurrentThreadNumber() {
  // The id comes from one system call per thread and is then kept thread_local, so later calls
  // make no call into the kernel.
  thread_local const int number = static_cast<int>(::syscall(SYS_gettid));
  return number;
}

namespace {
// The ring this thread used last, per buffers object (checked before use).
thread_local const CLogBuffers* tCachedBuffers = nullptr;
// The slot index is only meaningful together with tCachedBuffers, since each CLogBuffers object
// has its own slots.
thread_local int tCachedSlot = -1;
}  // namespace

CLogBuffers::CLogBuffers(std::string name, Sink sink, void* sinkContext)
    : mName(std::move(name)),
      mSink(sink),
      mSinkContext(sinkContext),
      mStorage(new char[static_cast<std::size_t>(kRingCount) * kRingSize + kRingSize + 1]()) {}

// StopThread returns at once when no writer runs; otherwise its final drain happens before the
// storage is freed.
CLogBuffers::~CLogBuffers() { StopThread(); }

int CLogBuffers::FindSlot() {
  const int me = CurrentThreadNumber();
  // The cache is used only while the slot is still in use and still carries this thread's id, so a
  // stale cache falls through to the scan.
  if (tCachedBuffers == this && tCachedSlot >= 0 && mSlots[tCachedSlot].inUse.load(std::memory_order_acquire) &&
      mSlots[tCachedSlot].owner.load(std::memory_order_acquire) == me)
    return tCachedSlot;
  // Takes the first ring that is either owned by this thread or free; when other threads own all
  // 20, the answer is -1.
  for (int i = 0; i < kRingCount; ++i) {
    Slot& slot = mSlots[i];
    if (slot.inUse.load(std::memory_order_acquire)) {
      if (slot.owner.load(std::memory_order_acquire) != me) continue;
    } else {
      bool expected = false;
      // Claiming is one atomic step: two threads never get the same ring.
      if (!slot.inUse.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
      // Another thread that sees inUse before this store reads a different owner and moves on.
      slot.owner.store(me, std::memory_order_release);
    }
    tCachedBuffers = this;
    tCachedSlot = i;
    return i;
  }
  return -1;
}

bool CLogBuffers::Write(const char* bytes, std::size_t length) {
  if (bytes == nullptr || length == 0) return true;
  // Lines are cut to 9999 bytes, so one line always fits in an empty ring.
  length = std::min<std::size_t>(length, kMaxLineLength);
  const int index = FindSlot();
  if (index < 0) {
    mDroppedNoRing.fetch_add(1, std::memory_order_relaxed);
    mDroppedNoRingTotal.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  Slot& slot = mSlots[index];
  const std::uint64_t written = slot.written.load(std::memory_order_relaxed);
  const std::uint64_t read = slot.read.load(std::memory_order_acquire);
  // written - read is the unread count, 0 to 10000. A line goes in only if it fits whole: with
  // written 25000 and read 20000, 5000 bytes are free, so a 6000-byte line is dropped rather than
  // split.
  if (length > kRingSize - (written - read)) {
    mDroppedFull.fetch_add(1, std::memory_order_relaxed);
    mDroppedFullTotal.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  char* ring = Ring(index);
  // first is what fits before the ring's end, and the rest wraps to offset 0. With at 9500 and
  // length 800, 500 bytes go at the end and 300 at the start; without a wrap the second memcpy
  // copies nothing.
  const auto at = static_cast<std::size_t>(written % kRingSize);
  const std::size_t first = std::min<std::size_t>(length, kRingSize - at);
  std::memcpy(ring + at, bytes, first);
  std::memcpy(ring, bytes + first, length - first);
  // Because written is stored with release after both copies, the writer's acquire load sees every
  // byte up to it.
  slot.written.store(written + length, std::memory_order_release);
  return true;
}

void CLogBuffers::ReadAll() {
  // Needed because the writer thread and Flush share the single drain area and both advance read.
  std::lock_guard<std::mutex> guard(mDrainMutex);
  char* drain = mStorage.get() + static_cast<std::size_t>(kRingCount) * kRingSize;
  for (int i = 0; i < kRingCount; ++i) {
    Slot& slot = mSlots[i];
    if (!slot.inUse.load(std::memory_order_acquire)) continue;
    const std::uint64_t written = slot.written.load(std::memory_order_acquire);
    const std::uint64_t read = slot.read.load(std::memory_order_relaxed);
    if (written == read) continue;
    const auto count = static_cast<std::size_t>(written - read);  // at most kRingSize
    const char* ring = Ring(i);
    const auto at = static_cast<std::size_t>(read % kRingSize);
    const std::size_t first = std::min<std::size_t>(count, kRingSize - at);
    std::memcpy(drain, ring + at, first);
    std::memcpy(drain + first, ring, count - first);
    drain[count] = '\0';
    // read is advanced before the sink runs, so the owner can refill the ring while the sink works
    // on the copy.
    slot.read.store(written, std::memory_order_release);
    mSink(mSinkContext, drain, count);
  }
  // exchange(0) takes the count since the last report, while the Total counters keep the running
  // sums.
  if (const std::uint64_t n = mDroppedNoRing.exchange(0)) {
    Notice("WARNING : TOO MANY THREADS ARE WORKING TOGETHER- LOG CAN BE CORRUPTED. " + std::to_string(n) +
           " line(s) dropped.");
  }
  if (const std::uint64_t n = mDroppedFull.exchange(0))
    Notice(" [WRITE] Writing too fast, no time to read ! " + std::to_string(n) + " line(s) dropped.");
}

void CLogBuffers::Notice(const std::string& text) {
  const std::string line = text + "\n";
  mSink(mSinkContext, line.data(), line.size());
}

void CLogBuffers::WriterLoop() {
  std::unique_lock<std::mutex> lock(mWakeMutex);
  while (!mStop) {
    // The wake mutex is released during the drain so StopThread can set mStop without waiting for
    // a slow sink.
    lock.unlock();
    ReadAll();
    lock.lock();
    // The predicate also covers spurious wakeups and a notify that came before the wait began.
    mWake.wait_for(lock, std::chrono::milliseconds(kDrainIntervalMs), [this] { return mStop; });
  }
  lock.unlock();
  ReadAll();  // the final drain
}

void CLogBuffers::StartThread() {
  std::lock_guard<std::mutex> guard(mStartStopMutex);
  // A second start while the writer runs does nothing; mStartStopMutex keeps StartThread and
  // StopThread from racing on mWriter.
  if (mWriter.joinable()) return;
  Notice("LOG - START THREAD " + mName);
  {
    std::lock_guard<std::mutex> wake(mWakeMutex);
    // Resetting mStop lets a restart after StopThread run, instead of exiting at once.
    mStop = false;
  }
  mWriter = std::thread(&CLogBuffers::WriterLoop, this);
}

void CLogBuffers::StopThread() {
  std::lock_guard<std::mutex> guard(mStartStopMutex);
  if (!mWriter.joinable()) return;
  Notice("LOG - STOP THREAD asked " + mName);
  {
    std::lock_guard<std::mutex> wake(mWakeMutex);
    mStop = true;
  }
  mWake.notify_all();
  // join waits for WriterLoop's last ReadAll, so the flush notice follows every drained line.
  mWriter.join();
  Notice("LOG FLUSH DONE " + mName);
}

bool CLogBuffers::WriterRunning() const { return mWriter.joinable(); }
