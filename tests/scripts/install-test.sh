#!/usr/bin/env bash
# "cmake --install" puts the plug-in, and nothing else, where VST hosts look:
# into <prefix>/lib/vst, or straight into a prefix that is a VST folder
# itself (as the default ~/.vst is). The installed copy loads in our host,
# names itself and plays a held note.
# Usage: install-test.sh <build folder> <lumohost>
set -euo pipefail
build="$1"
host="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

expect_installed() {  # <prefix> <where the plug-in must land>
  local prefix="$1" plugin="$2"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  local files
  files="$(find "$prefix" -type f)"
  if [ "$files" != "$plugin" ]; then
    printf 'cmake --install --prefix %s installed:\n%s\nexpected only %s\n' "$prefix" "$files" "$plugin"
    exit 1
  fi
  local report
  if ! report="$(LUMO_DATA_DIR="$work/data" "$host" --plugin "$plugin" --held-notes 1 --seconds 0.2 2>&1)"; then
    printf 'the installed %s does not play:\n%s\n' "$plugin" "$report"
    exit 1
  fi
  if ! grep -qx 'plug-in: Lumo V2 Efx 64' <<<"$report" || grep -q 'peak 0.000000' <<<"$report"; then
    printf 'the installed %s did not name itself or stayed silent:\n%s\n' "$plugin" "$report"
    exit 1
  fi
}

expect_installed "$work/usr/local" "$work/usr/local/lib/vst/Lumo V2.so"
expect_installed "$work/home/.vst" "$work/home/.vst/Lumo V2.so"
expect_installed "$work/opt/vst/" "$work/opt/vst/Lumo V2.so"
echo "installed and played from each prefix"
