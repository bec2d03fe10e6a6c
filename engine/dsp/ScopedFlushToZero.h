#pragma once
// Sets flush-to-zero and denormals-are-zero for the lifetime of the object and
// restores the caller's floating-point control word afterwards, so the
// engine's recursive filters never slow down on denormal values.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>

class ScopedFlushToZero {
 public:
  ScopedFlushToZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
  ~ScopedFlushToZero() { _mm_setcsr(saved_); }
  ScopedFlushToZero(const ScopedFlushToZero&) = delete;
  ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
};
#else
class ScopedFlushToZero {};
#endif
