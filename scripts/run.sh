#!/usr/bin/env bash
# Installs what is missing, builds, and renders a short phrase through the
# built plug-in with our own VST 2.4 host. The WAV lands in ./out/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
build="${LUMO_BUILD_DIR:-$here/build}"
mkdir -p "$here/out"
export LUMO_DATA_DIR="${LUMO_DATA_DIR:-$here/out/data}"
"$build/tools/lumohost" --plugin "$build/plugin/Lumo V2.so" --phrase --out "$here/out/phrase.wav"
echo "rendered $here/out/phrase.wav"
