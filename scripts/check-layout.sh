#!/usr/bin/env bash
# Checks that the includes between our folders point only the allowed ways
# (CONTRIBUTING.md, "Layout"). Reads every C/C++ source under the source folders and
# fails, naming file, line and include, on each include into a folder its own
# folder may not use, and on source folders the table does not know.
#
# Usage: scripts/check-layout.sh [root]   (default: the repository)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# Who may include whom. A folder may always include itself. An entry is a
# folder, a folder with /* (every folder below it) or one header.
rules='
plugin                 engine/* presets editor soundmap widgets platform plugin/*
plugin/controlmaps     engine/dsp presets plugin/model plugin/api
plugin/midi            platform plugin/model plugin/controlmaps plugin/sound
plugin/presetsession   presets platform plugin/model plugin/sound plugin/midi/MidiPresetSelection.h
plugin/sound           engine/* presets plugin/model plugin/api
plugin/soundmapsupport soundmap presets platform plugin/model plugin/api plugin/sound plugin/presetsession
plugin/vendor          presets platform plugin/model plugin/api plugin/sound
plugin/model     -
plugin/api       plugin/model presets/PresetTreeListener.h
presets          plugin/model platform
widgets          plugin/api plugin/model presets platform
editor           plugin/api plugin/model presets platform widgets
soundmap         plugin/api plugin/model presets platform
engine/core      engine/units/* engine/dsp
engine/units/*   engine/dsp
engine/dsp       -
platform         -
torvalin         platform
tools            *
tests            *
bench            *
fuzz             *
'

folders="platform plugin engine presets widgets editor soundmap torvalin tools tests bench fuzz"
# Every top folder is read except build output and folders without our sources.
cd "$root"
existing=()
for f in */; do
  f="${f%/}"
  case "$f" in build* | cmake | scripts | out) continue ;; esac
  existing+=("$f")
done
[[ ${#existing[@]} -gt 0 ]] || { echo "check-layout: no source folders under $root" >&2; exit 1; }

ok=1
find "${existing[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) -print0 |
  xargs -0 grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk -v rules="$rules" -v folders="$folders" '
    # The folder a path belongs to: engine/core, engine/dsp, engine/units/<unit>,
    # plugin/<room> (model, api, midi, ...), or the top folder.
    function component(path,   p, n) {
      n = split(path, p, "/")
      if (p[1] == "engine" && n > 2) return p[2] == "units" && n > 3 ? "engine/units/" p[3] : "engine/" p[2]
      if (p[1] == "plugin" && n > 2) return "plugin/" p[2]
      return p[1]
    }
    # The rule line of a component, with engine/units/<unit> under engine/units/*.
    function ruleOf(c) {
      if (c in allowed) return allowed[c]
      if (c ~ /^engine\/units\//) return allowed["engine/units/*"]
      return ""
    }
    function permits(entry, target, dest) {
      if (entry == "*") return 1
      if (entry ~ /\.h$/) return target == entry
      if (entry ~ /\/\*$/) return index(dest "/", substr(entry, 1, length(entry) - 1)) == 1
      return dest == entry
    }
    # Resolves ./ and ../ of an include relative to the including file.
    function resolve(file, inc,   dir, parts, n, i, out, k) {
      if (inc !~ /^\.\.?\//) return inc
      dir = file; sub(/\/[^\/]*$/, "", dir)
      n = split(dir "/" inc, parts, "/"); k = 0
      for (i = 1; i <= n; ++i) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == "..") { if (k > 0) --k; continue }
        out[++k] = parts[i]
      }
      inc = out[1]; for (i = 2; i <= k; ++i) inc = inc "/" out[i]
      return inc
    }
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; ++i) {
        if (split(lines[i], w, /[[:space:]]+/) < 2) continue
        entry = w[2]; for (j = 3; j in w; ++j) entry = entry " " w[j]
        allowed[w[1]] = entry
        delete w
      }
      split(folders, f, " "); for (i in f) ours[f[i]] = 1
      bad = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); lineNo = line; sub(/:.*/, "", lineNo); sub(/^[^:]*:/, "", line)
      inc = line; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      from = component(file)
      rule = ruleOf(from)
      if (rule == "") {
        if (!(from in reported)) { printf "%s: folder %s is not in the layout table\n", file, from; reported[from] = 1; bad = 1 }
        next
      }
      target = resolve(file, inc)
      split(target, t, "/")
      if (!(t[1] in ours) || index(target, "/") == 0) next  # a sibling or a library header
      dest = component(target)
      if (dest == from) next
      ok = 0
      m = split(rule, entries, " ")
      for (e = 1; e <= m; ++e) if (permits(entries[e], target, dest)) { ok = 1; break }
      if (!ok) { printf "%s:%s: %s may not include \"%s\" (%s)\n", file, lineNo, from, inc, dest; bad = 1 }
    }
    END { exit bad }
  ' || ok=0

# Tests open windows on the display that fails them on any X error
# (tests/support/TestDisplay.h), never on the bare one under it.
if [[ -d tests ]]; then
  while IFS= read -r hit; do
    echo "$hit: tests take the X display from tests/support/TestDisplay.h"
    ok=0
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tools/testhost/XvfbDisplay\.h"' tests |
             grep -v '^tests/support/TestDisplay\.h:' || true)
fi

[[ $ok -eq 1 ]] || exit 1
echo "check-layout: every include points an allowed way"
