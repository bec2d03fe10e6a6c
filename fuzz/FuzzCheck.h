#pragma once
// A fuzz target's check that failed: says which, then aborts, which the
// fuzzer reports with the input that made it fail.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace lumo::fuzz {

[[noreturn]] inline void failCheck(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::fputs("fuzz check failed: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
  std::abort();
}

}  // namespace lumo::fuzz
