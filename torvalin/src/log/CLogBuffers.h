#pragma once
// The log's buffering: one ring of 10000 bytes per logging thread (20 rings),
// filled by its owner thread only and drained by one writer thread every
// 200 ms into a sink (the log engine's output). A ring is single-producer,
// single-consumer: positions only grow, the owner advances the write
// position after copying, the writer advances the read position after
// draining, so a full ring holds exactly 10000 unread bytes and nothing is
// ever written outside the storage.
//
// Writing never blocks, allocates or touches a file: a line that does not fit
// (the writer has not kept up, or 20 other threads own every ring) is
// dropped and counted, and the writer reports the count with its next drain.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CLogBuffers {
public:
  static constexpr int kRingCount = 20;
  static constexpr std::uint32_t kRingSize = 10000;
  static constexpr std::uint32_t kMaxLineLength = kRingSize - 1;
  static constexpr int kDrainIntervalMs = 200;

  // Where drained text and the buffers' own notices go (the writer thread,
  // StopThread and Flush call it; it must be safe from any of them).
  using Sink = void (*)(void* context, const char* text, std::size_t length);

  CLogBuffers(std::string name, Sink sink, void* sinkContext);
  ~CLogBuffers();  // stops the writer after a final drain

  CLogBuffers(const CLogBuffers&) = delete;
  CLogBuffers& operator=(const CLogBuffers&) = delete;

  // The calling thread's line into its own ring; false when it was dropped.
  bool Write(const char* bytes, std::size_t length);
  // Moves every ring's unread bytes to the sink, ring by ring.
  void ReadAll();
  // Drains now on the calling thread: everything written before is out.
  void Flush() { ReadAll(); }

  void StartThread();
  void StopThread();
  bool WriterRunning() const;
  const std::string& Name() const { return mName; }

  // Lines dropped so far because a ring was full / no ring was free.
  std::uint64_t DroppedFull() const { return mDroppedFullTotal.load(); }
  std::uint64_t DroppedNoRing() const { return mDroppedNoRingTotal.load(); }

private:
  struct Slot {
    std::atomic<bool> inUse{false};
    std::atomic<int> owner{0};             // thread id of the owner
    std::atomic<std::uint64_t> written{0};  // bytes ever written
    std::atomic<std::uint64_t> read{0};     // bytes ever drained
  };

  int FindSlot();
  char* Ring(int slot) { return mStorage.get() + static_cast<std::size_t>(slot) * kRingSize; }
  void Notice(const std::string& text);
  void WriterLoop();

  std::string mName;
  Sink mSink;
  void* mSinkContext;
  // 20 rings, then the drain area (one byte more than a ring, for the terminator).
  std::unique_ptr<char[]> mStorage;
  Slot mSlots[kRingCount];
  std::atomic<std::uint64_t> mDroppedFull{0};
  std::atomic<std::uint64_t> mDroppedNoRing{0};
  std::atomic<std::uint64_t> mDroppedFullTotal{0};
  std::atomic<std::uint64_t> mDroppedNoRingTotal{0};

  std::mutex mDrainMutex;       // one drain at a time (writer, Flush)
  std::mutex mStartStopMutex;   // starting and stopping the writer
  std::mutex mWakeMutex;
  std::condition_variable mWake;
  bool mStop = true;            // guarded by mWakeMutex
  std::thread mWriter;
};

// The calling thread's numeric identifier (as printed in log lines).
int CurrentThreadNumber();
