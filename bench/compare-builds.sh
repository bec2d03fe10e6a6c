#!/usr/bin/env bash
# A/B of two or more builds of "Lumo V2.so" on NOTES held notes of the
# reference patch (bench/reference-chunk.sh, chorus and delay on). The builds
# render in one process, in alternating turns of 0.1 s timed by the thread's
# CPU clock (compare_plugins); one such process runs pinned on each core at
# once. Prints one line per core, fastest core first (by the first build's
# median turn), with each later build's median ratio to the first (per round
# of turns) and its quartiles, then the median of those ratios over the faster
# and the slower half of the cores (the cores of this machine pass between a
# calm and a busy state, and a change may pay off in one and not the other).
#
# Usage: bench/compare-builds.sh BUILD_A BUILD_B [...]
#   Build folders holding plugin/"Lumo V2.so"; one of them must also hold
#   bench/compare_plugins and tools/lumohost (-DLUMO_BUILD_BENCH=ON). Nothing
#   is built here. The same build given twice is an A/A: its plug-in is
#   copied, as one path loads only once.
# Environment: TURNS (300), NOTES (32), BLOCK (64: host block size in frames),
#              EFFECTS (1: our chorus and delay on; 0 off),
#              CPUS (the cores, as taskset takes them, e.g. "0-3,6";
#              default every core this script may run on)
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
turns="${TURNS:-300}"
notes="${NOTES:-32}"
block="${BLOCK:-64}"
effects="${EFFECTS:-1}"
cpus="${CPUS:-$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)}"
plugin_name="plugin/Lumo V2.so"

fail() { echo "compare-builds: $*" >&2; exit 1; }

(($# >= 2)) || fail "usage: bench/compare-builds.sh BUILD_A BUILD_B [...]"
for value in "$turns" "$notes" "$block"; do
  [[ "$value" =~ ^[0-9]+$ ]] || fail "TURNS, NOTES and BLOCK want whole numbers, got \"$value\""
done

# "0-2,5" -> 0 1 2 5
cores=()
IFS=, read -r -a cpu_ranges <<<"$cpus"
for range in "${cpu_ranges[@]}"; do
  [[ "$range" =~ ^([0-9]+)(-([0-9]+))?$ ]] || fail "CPUS wants a core list such as \"0-3,6\", got \"$cpus\""
  for ((core = BASH_REMATCH[1]; core <= ${BASH_REMATCH[3]:-${BASH_REMATCH[1]}}; ++core)); do cores+=("$core"); done
done
((${#cores[@]} > 0)) || fail "no cores to run on"

builds=("$@")
tools_build=""
for build in "${builds[@]}"; do
  [[ -f "$build/$plugin_name" ]] || fail "no \"$plugin_name\" in $build"
  if [[ -z "$tools_build" && -x "$build/bench/compare_plugins" && -x "$build/tools/lumohost" ]]; then
    tools_build="$build"
  fi
done
[[ -n "$tools_build" ]] || fail "none of the builds holds bench/compare_plugins and tools/lumohost (configure one with -DLUMO_BUILD_BENCH=ON, build both)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.config" "$scratch/home/.local/share"
export HOME="$scratch/home" LUMO_DATA_DIR="$scratch/lumo-data"
source "$source_dir/bench/reference-chunk.sh"

# Each build plays the reference patch from its own default chunk. A plug-in
# that is the same file as an earlier one is copied first.
labels=(A B C D E F G H I J K L M N O P Q R S T U V W X Y Z)
((${#builds[@]} <= ${#labels[@]})) || fail "at most ${#labels[@]} builds"
entries=()
for i in "${!builds[@]}"; do
  plugin="${builds[$i]}/$plugin_name"
  copied=""
  for ((j = 0; j < i; ++j)); do
    if [[ "$plugin" -ef "${builds[$j]}/$plugin_name" ]]; then
      mkdir -p "$scratch/copy-$i"
      cp "$plugin" "$scratch/copy-$i/"
      plugin="$scratch/copy-$i/$(basename "$plugin_name")"
      copied=" (its plug-in copied)"
      break
    fi
  done
  write_reference_chunk "$tools_build/tools/lumohost" "$plugin" "$effects" "$scratch/reference-$i.chunk"
  entries+=("$plugin:$scratch/reference-$i.chunk")
  echo "${labels[$i]}: ${builds[$i]}$copied"
done

echo "$notes held notes, $turns turns of 0.1 s per build, host blocks of $block, on cores ${cores[*]}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
pids=()
for core in "${cores[@]}"; do
  LUMO_DATA_DIR="$scratch/lumo-data-$core" taskset -c "$core" "$tools_build/bench/compare_plugins" \
    --turns "$turns" --notes "$notes" --block "$block" "${entries[@]}" \
    >"$scratch/core-$core.out" 2>"$scratch/core-$core.err" &
  pids+=($!)
done
failed=0
for i in "${!cores[@]}"; do
  wait "${pids[$i]}" || failed=1
  sed "s/^/core ${cores[$i]}: /" "$scratch/core-${cores[$i]}.err" >&2
done
((failed == 0)) || fail "compare_plugins failed"

# Each process's table row of build N: "#N <median> ms <total> s <ratio> <q25> <q75>".
for core in "${cores[@]}"; do
  awk -v core="$core" '
    $1 ~ /^#[0-9]+$/ && $3 == "ms" { row = row " " $2 " " $6 " " $7 " " $8 }
    END { print core row }
  ' "$scratch/core-$core.out"
done | sort -g -k2 | awk -v labels="${labels[*]}" '
  function median(list, n,   sorted, i, j, t) {
    for (i = 1; i <= n; ++i) sorted[i] = list[i]
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t
    }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
  }
  BEGIN { split(labels, name, " ") }
  {
    builds = (NF - 1) / 4
    line = sprintf("core %-2s  %s %7.3f ms per turn", $1, name[1], $2)
    for (b = 2; b <= builds; ++b) {
      f = 2 + 4 * (b - 1)
      ratio[b, NR] = $(f + 1)
      line = line sprintf("   %s/%s %.4f (%.4f-%.4f)", name[b], name[1], $(f + 1), $(f + 2), $(f + 3))
    }
    print line
  }
  END {
    half = int(NR / 2)
    if (half == 0) exit
    for (b = 2; b <= builds; ++b) {
      for (i = 1; i <= half; ++i) { faster[i] = ratio[b, i]; slower[i] = ratio[b, NR - half + i] }
      printf "%s/%s median ratio: faster %d cores %.4f, slower %d cores %.4f\n",
        name[b], name[1], half, median(faster, half), half, median(slower, half)
    }
  }
'
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
