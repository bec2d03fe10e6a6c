# Our own code builds warning-free; third-party headers come in as SYSTEM.
# Every target of ours links lumo_warnings, so the sanitizer build reaches our
# code only: JUCE stays uninstrumented (and shared through ccache).
add_library(lumo_warnings INTERFACE)
target_compile_options(lumo_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# CI (scripts/test.sh) builds our code with warnings as errors.
option(LUMO_WERROR "Treat the warnings of our own code as errors" OFF)
if(LUMO_WERROR)
  target_compile_options(lumo_warnings INTERFACE -Werror)
endif()

# The engine writes every narrowing and sign change out (GCC's reading of
# the two flags); its libraries link this as well.
add_library(lumo_engine_warnings INTERFACE)
target_compile_options(lumo_engine_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wconversion -Wsign-conversion>)

# On instrumented code GCC's may-be-uninitialised analysis misfires (inside
# libstdc++'s <regex>, at -O1 with the sanitizers); the Release build keeps
# the check.
set(lumo_instrumented_warnings $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)

option(LUMO_SANITIZE "Build our code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LUMO_SANITIZE)
  target_compile_options(lumo_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer ${lumo_instrumented_warnings})
  target_link_options(lumo_warnings INTERFACE -fsanitize=address,undefined)
endif()

option(LUMO_TSAN "Build our code with ThreadSanitizer (for the tests labelled threads)" OFF)
if(LUMO_TSAN)
  target_compile_options(lumo_warnings INTERFACE -fsanitize=thread -fno-omit-frame-pointer ${lumo_instrumented_warnings})
  target_link_options(lumo_warnings INTERFACE -fsanitize=thread)
endif()

# The fuzz build (clang only): our own code carries libFuzzer's coverage
# counters, so the fuzz targets see every branch they reach in the libraries
# they test, not only in their own drivers. JUCE stays uninstrumented.
option(LUMO_FUZZ "Build the fuzz targets as libFuzzer binaries over coverage-instrumented code (clang)" OFF)
if(LUMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LUMO_FUZZ needs clang (libFuzzer)")
  endif()
  # Libraries and plug-ins only (the fuzz targets add it themselves): the test
  # suites and tools are never fuzzed, and compile about a tenth quicker without.
  target_compile_options(lumo_warnings INTERFACE
    $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:-fsanitize=fuzzer-no-link>)
  target_link_options(lumo_warnings INTERFACE -fsanitize=fuzzer-no-link)
endif()
