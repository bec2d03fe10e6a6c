#!/usr/bin/env bash
# Builds the plug-in alone (Release) into ./build-plugin, after installing
# only the packages its build needs (no test frameworks, sanitizers or peer
# plug-ins). `cmake --install build-plugin` then copies it where hosts look.
# Further arguments go to CMake's configure step.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh" --plugin
build="${LUMO_BUILD_DIR:-$here/build-plugin}"
jobs="${LUMO_JOBS:-$(nproc)}"
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then export CMAKE_GENERATOR=Ninja; fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCH=OFF -DLUMO_BUILD_EXTRAS=OFF "$@" >/dev/null
cmake --build "$build" --target lumo_vst -j"$jobs"
echo "built $build/plugin/Lumo V2.so"
