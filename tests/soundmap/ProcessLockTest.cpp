// The process lock between the threads that rewrite the live program record
// and the audio callbacks: no render overlaps a rewrite, and the audio side
// never waits.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "plugin/api/ProcessLockImpl.h"

namespace {

TEST(ProcessLockTest, NoRenderEverSeesAHalfWrittenRecord) {
  ProcessLockImpl lock;
  std::array<int, 256> record{};  // plain memory: only the lock orders it
  std::atomic<bool> writerDone{false};
  std::atomic<int> renders{0};
  int tornReads = 0;

  std::thread audio([&] {
    while (!writerDone.load()) {
      ProcessLockImpl::AudioSection section(lock);
      if (!section.entered()) continue;  // silence while the record is rewritten
      ++renders;
      for (int value : record)
        if (value != record[0]) {
          ++tornReads;
          break;
        }
    }
  });
  // Rewrites go on until the audio thread has rendered often in between.
  int round = 0;
  while ((round < 3000 || renders.load() < 1000) && round < 10000000) {
    ++round;
    {
      ProcessLockImpl::Scope rewriting(lock);
      for (int& value : record) value = round;
    }
    std::this_thread::yield();
  }
  writerDone = true;
  audio.join();

  EXPECT_EQ(tornReads, 0);
  EXPECT_GE(renders.load(), 1000);
  EXPECT_EQ(record.back(), round);
  EXPECT_FALSE(lock.isProcessLocked());
}

TEST(ProcessLockTest, TheAudioSideBacksOffAtOnceWhileTheLockIsHeld) {
  ProcessLockImpl lock;
  ProcessLockImpl::Scope held(lock);
  bool entered = true;
  std::thread audio([&] {
    ProcessLockImpl::AudioSection section(lock);
    entered = section.entered();
  });
  audio.join();  // would never return if the audio side waited
  EXPECT_FALSE(entered);
}

TEST(ProcessLockTest, AHolderInsideARenderDoesNotWaitForItself) {
  ProcessLockImpl lock;
  ProcessLockImpl::AudioSection section(lock);
  ASSERT_TRUE(section.entered());
  {
    ProcessLockImpl::Scope nested(lock);  // would wait forever for this very section
    EXPECT_TRUE(lock.isProcessLocked());
  }
  EXPECT_FALSE(lock.isProcessLocked());
}

TEST(ProcessLockTest, HoldersNestAndAnUnmatchedReleaseStaysAtZero) {
  ProcessLockImpl lock;
  lock.acquire();
  lock.acquire();
  EXPECT_EQ(lock.processLockDepth(), 2);
  lock.release();
  EXPECT_TRUE(lock.isProcessLocked());
  lock.release();
  lock.release();
  EXPECT_EQ(lock.processLockDepth(), 0);
  ProcessLockImpl::AudioSection section(lock);
  EXPECT_TRUE(section.entered());
}

}  // namespace
