#!/usr/bin/env bash
# Installs what is missing, checks the includes, analyses our sources with
# cppcheck, builds, and runs every test: once in the Release
# build (GCC), once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, with the libFuzzer targets); the filter and soft-clipper tests also
# in a Debug build; the tests labelled "threads" once more with
# ThreadSanitizer (GCC).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${LUMO_JOBS:-$(nproc)}"
# Ninja for new build folders (a configured folder keeps its generator): it
# keeps both cores busy across targets where make waits target by target.
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then export CMAKE_GENERATOR=Ninja; fi

# stage <name> <command...>: runs one step of the run and records its
# wall-clock and CPU seconds (the CPU time stays meaningful on a busy machine);
# the table is printed at the end.
stages=()
times_file="$(mktemp)"
trap 'rm -f "$times_file"; printf "test.sh: %s\n" "${stages[@]}"' EXIT
children_cpu() {  # sets cpu_now: user + system seconds of the finished children
  times >"$times_file"   # in this shell: a subshell would not know its parent's children
  cpu_now=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                           printf "%d", t }' "$times_file")
}
stage() {
  local name="$1" start=$SECONDS cpu_before
  shift
  children_cpu; cpu_before=$cpu_now
  "$@"
  children_cpu
  stages+=("$(printf '%-22s %6d s wall %7d s cpu' "$name" $((SECONDS - start)) $((cpu_now - cpu_before)))")
  echo "test.sh: ${stages[-1]}"
}

stage install-deps bash "$here/scripts/install-deps.sh"

# Includes must point the ways the layout in CONTRIBUTING.md allows, before anything builds.
stage layout bash "$here/scripts/check-layout.sh"

# cppcheck over the product's sources (about a minute on two cores); needs no build.
if [ "${LUMO_SKIP_ANALYSIS:-0}" != "1" ]; then
  stage static-analysis bash "$here/scripts/static-analysis.sh"
fi

release="${LUMO_BUILD_DIR:-$here/build}"
# Warnings of our own code are errors in every GCC build of the run.
werror=(-DLUMO_WERROR=ON)
# The benchmarks and the programs no test runs (artwork dump, window review,
# seed corpus writer) are left out: about a twentieth of the build.
stage release-build bash "$here/scripts/build.sh" "${werror[@]}" -DLUMO_BUILD_BENCH=OFF -DLUMO_BUILD_EXTRAS=OFF
stage release-tests ctest --test-dir "$release" --output-on-failure -j"$jobs"
# The instrumented builds below link the third-party code (JUCE, the VST 3 SDK
# files, the JUCE-built test instrument) as the Release build compiled it:
# it is uninstrumented in every build (cmake/LumoThirdParty.cmake).
reuse=(-DLUMO_THIRD_PARTY_FROM="$release")

if [ "${LUMO_SKIP_DEBUG:-0}" != "1" ]; then
  # Without optimisation nothing is inlined unless forced: code built once per
  # instruction set (the ladder filter, the soft clipper) must still hand its
  # vectors over correctly. Only their tests are built here, to stay quick.
  stage debug-configure cmake -S "$here" -B "$here/build-debug" -DCMAKE_BUILD_TYPE=Debug -DLUMO_BUILD_BENCH=OFF "${werror[@]}" >/dev/null
  stage debug-build cmake --build "$here/build-debug" -j"$jobs" --target filter_tests
  stage debug-tests env -C "$here/build-debug/tests/engine" ./filter_tests
fi

if [ "${LUMO_SKIP_SANITIZERS:-0}" != "1" ]; then
  # One clang build with AddressSanitizer and UndefinedBehaviorSanitizer runs
  # the tests and the three libFuzzer targets (bank file, text preset, state
  # chunk): our code carries the fuzzers' coverage counters as well, so the
  # targets see every branch they reach in the libraries they test. Clang
  # compiles this build in about half the CPU time GCC needs with UBSan.
  # -O1 keeps it quick to compile and still fast to run; the programs no test
  # runs (benchmarks, artwork dump) are left out.
  fuzz=(-DLUMO_FUZZ=ON)
  [ "${LUMO_SKIP_FUZZ:-0}" = "1" ] && fuzz=(-DLUMO_FUZZ=OFF -LE fuzz)
  CC=clang CXX=clang++ LUMO_BUILD_DIR="$here/build-sanitize" stage sanitize-build bash "$here/scripts/build.sh" \
    "${reuse[@]}" "${werror[@]}" "${fuzz[0]}" -DLUMO_SANITIZE=ON -DLUMO_BUILD_BENCH=OFF -DLUMO_BUILD_EXTRAS=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$here/scripts/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    stage sanitize-tests ctest --test-dir "$here/build-sanitize" --output-on-failure -j"$jobs" -LE nosanitize "${fuzz[@]:1}"
fi

if [ "${LUMO_SKIP_TSAN:-0}" != "1" ]; then
  # Only the suites whose threads meet are built here (the lumo_thread_tests
  # target), so this stays short.
  stage tsan-configure cmake -S "$here" -B "$here/build-tsan" "${reuse[@]}" "${werror[@]}" -DCMAKE_BUILD_TYPE=Release -DLUMO_TSAN=ON -DLUMO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" >/dev/null
  stage tsan-build cmake --build "$here/build-tsan" -j"$jobs" --target lumo_thread_tests
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    stage tsan-tests ctest --test-dir "$here/build-tsan" --output-on-failure -j"$jobs" -L threads
fi
