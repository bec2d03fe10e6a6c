#pragma once
// Process-wide objects of the wrapper: created on first use under a mutex
// (the pointer is read without it once set), deleted by Release, and deleted
// once more at module unload if still alive. The log engine specialises
// Instance and Release (see CLog.h).

#include <atomic>
#include <mutex>

template <class T>
class CSingleton {
public:
  static T& Instance() {
    (void)&sUnloadGuard;  // instantiates the guard with the first use
    if (T* existing = sInstance.load(std::memory_order_acquire)) return *existing;
    std::lock_guard<std::mutex> guard(sMutex);
    T* instance = sInstance.load(std::memory_order_relaxed);
    if (instance == nullptr) {
      instance = new T();
      sInstance.store(instance, std::memory_order_release);
    }
    return *instance;
  }

  static void Release() {
    std::lock_guard<std::mutex> guard(sMutex);
    delete sInstance.exchange(nullptr, std::memory_order_acq_rel);
  }

  CSingleton(const CSingleton&) = delete;
  CSingleton& operator=(const CSingleton&) = delete;

protected:
  CSingleton() = default;
  virtual ~CSingleton() = default;

private:
  struct UnloadGuard {
    ~UnloadGuard() { delete sInstance.exchange(nullptr, std::memory_order_acq_rel); }
  };

  static inline std::atomic<T*> sInstance{nullptr};
  static inline std::mutex sMutex;
  static inline UnloadGuard sUnloadGuard;
};
