#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
cd "${LUMO_BUILD_DIR:-$here/build}"
ctest --output-on-failure -j"${LUMO_JOBS:-$(nproc)}"
