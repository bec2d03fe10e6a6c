#!/usr/bin/env bash
# Static analysis of our sources with cppcheck: the faults it finds (its
# "error" and "warning" classes: uninitialised members and variables, use
# after move, reads out of bounds, null pointers, leaks, mismatched
# allocation and release, virtual calls from constructors and destructors,
# copies of classes that own memory without their copy operations). Any
# finding fails the run. The product's folders and the tools are analysed;
# the tests, benchmarks and fuzz targets are not (they are two thirds of the
# time, and the sanitizer runs execute the tests), nor JUCE, the VST 3 SDK
# and the system headers. Findings cppcheck cannot follow are suppressed in
# scripts/cppcheck-suppressions.txt or, next to the line, with a
# "cppcheck-suppress <id>" comment that says why.
#
# Usage: scripts/static-analysis.sh   (LUMO_JOBS jobs, default all cores;
#        its cache lives in <build>/cppcheck, reused by the next run)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$here/build}"
jobs="${LUMO_JOBS:-$(nproc)}"
cache="$build/cppcheck"
mkdir -p "$cache"
cd "$here"
cppcheck -j"$jobs" --quiet --error-exitcode=1 \
  --std=c++17 --language=c++ -I . \
  --enable=warning --inline-suppr --suppressions-list=scripts/cppcheck-suppressions.txt \
  --cppcheck-build-dir="$cache" \
  --template='{file}:{line}: {severity}: {message} [{id}]' \
  platform plugin engine presets widgets editor soundmap torvalin tools
echo "static-analysis: no findings"
