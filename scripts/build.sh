#!/usr/bin/env bash
# Configures and builds the whole tree (Release) into ./build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMO_BUILD_DIR:-$here/build}"
jobs="${LUMO_JOBS:-$(nproc)}"
# Ninja for a new build folder; a configured one keeps its generator.
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then export CMAKE_GENERATOR=Ninja; fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j"$jobs"
