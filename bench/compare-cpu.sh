#!/usr/bin/env bash
# CPU cost of "Lumo V2.so" against Debian's amsynth VST 2.4 plug-in on the same
# load: NOTES notes (32) struck together and held for SECONDS_HELD seconds
# at 44.1 kHz in host blocks of each size BLOCKS lists, both rendered by
# lumohost in this one run. lumohost reports the CPU seconds (user + system) of
# the rendering alone, from the process's CPU clock (to the nanosecond, not in
# timer ticks); the script prints each run, the medians and the median of the
# runs' ratios per block size. Runs are interleaved: each run renders every
# block size for both plug-ins before the next run starts, and its ratio pairs
# two renders made one after the other (a core that turns from busy to calm
# between runs would otherwise set one plug-in's busy median against the
# other's calm one). Our goals, for the reference patch
# as users play it (chorus and delay on): one note at 0.9 or less, 32 notes at
# 0.5 or less, at every block size; the script reports them and does not fail
# on them.
#
# Usage: bench/compare-cpu.sh [build-folder]   (default ./build; configured and
#        built here when needed: only lumohost and the plug-in are built)
# Environment: RUNS (5), NOTES (32), JOBS (8),
#              SECONDS_HELD (10 from 8 notes on, 80 / NOTES below: 80 at one
#              note, so that every render takes a few tenths of a second of
#              CPU. One note held 10 s takes some 40 ms, shorter than the
#              calm and busy spells of a shared machine's core: one plug-in's
#              median could then come from calm runs and the other's from
#              busy ones, and the render's first touches of memory weigh in),
#              BLOCKS ("64 256": host block sizes in frames),
#              AMSYNTH (/usr/lib/vst/amsynth_vst.so), CPU (the first core this
#              script may run on; "none" leaves the scheduler free),
#              EFFECTS (1: our chorus and stereo delay on, see the reference
#              patch in bench/reference-chunk.sh; 0 leaves them off and
#              reports no goal; amsynth keeps its default preset either way)
# Every render runs on the one core CPU names: the cores of a shared or virtual
# machine can differ in speed by half, and a plug-in measured on a fast core
# against its peer on a slow one says nothing.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-./build}"
runs="${RUNS:-5}"
blocks="${BLOCKS:-64 256}"
effects="${EFFECTS:-1}"
notes="${NOTES:-32}"
if [[ ! "$notes" =~ ^[0-9]+$ ]] || ((10#$notes < 1)); then
  echo "compare-cpu: NOTES wants a whole number from 1, got \"$notes\"" >&2
  exit 1
fi
notes=$((10#$notes))
seconds="${SECONDS_HELD:-$((notes >= 8 ? 10 : 80 / notes))}"
amsynth="${AMSYNTH:-/usr/lib/vst/amsynth_vst.so}"
first_allowed_core="$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)"
core="${CPU:-$first_allowed_core}"
pin=()
if [[ "$core" != none ]] && command -v taskset >/dev/null; then pin=(taskset -c "$core"); fi

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build_dir" --target lumohost lumo_vst -j"${JOBS:-8}" >/dev/null
lumohost="$build_dir/tools/lumohost"
ours="$build_dir/plugin/Lumo V2.so"
[[ -x "$lumohost" && -f "$ours" ]] || { echo "compare-cpu: lumohost or \"Lumo V2.so\" missing in $build_dir" >&2; exit 1; }

# Both plug-ins get a throw-away home (amsynth writes its settings there) and
# ours a throw-away data folder.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.config" "$scratch/home/.local/share"
export HOME="$scratch/home" LUMO_DATA_DIR="$scratch/lumo-data"

# Our reference patch (bench/reference-chunk.sh); EFFECTS=1 (the default)
# adds the chorus and stereo delay at settings a user would pick.
source "$source_dir/bench/reference-chunk.sh"
write_reference_chunk "$lumohost" "$ours" "$effects" "$scratch/reference.chunk"

# Renders once at the given host block size; prints the CPU seconds, warns
# when the output is silent.
cpu_seconds() {
  local name="$1" block="$2"; shift 2
  local report
  report="$("${pin[@]}" "$lumohost" --plugin "$@" --block "$block" --held-notes "$notes" --seconds "$seconds" --report-cpu)"
  if grep -q "peak 0.000000" <<<"$report"; then echo "compare-cpu: $name rendered silence" >&2; fi
  sed -n 's/^cpu seconds: \([0-9.]*\).*/\1/p' <<<"$report"
}

median() { tr ' ' '\n' | awk NF | sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

have_amsynth=1
[[ -f "$amsynth" ]] || { have_amsynth=0; echo "compare-cpu: $amsynth not found (Debian package amsynth); ours only" >&2; }

read -r -a block_sizes <<<"$blocks"
for block in "${block_sizes[@]}"; do
  [[ "$block" =~ ^[0-9]+$ ]] || { echo "compare-cpu: BLOCKS wants whole numbers of frames, got \"$block\"" >&2; exit 1; }
done

echo "$notes held notes, $seconds s at 44100 Hz, host blocks of ${block_sizes[*]}, $runs runs${pin:+ on core $core}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ "$effects" == 1 ]]; then echo "Lumo V2 with its chorus and stereo delay on"; fi
declare -A ours_runs=() peer_runs=() ratio_runs=()
for ((run = 1; run <= runs; ++run)); do
  for block in "${block_sizes[@]}"; do
    seconds_ours="$(cpu_seconds "Lumo V2" "$block" "$ours" --chunk-in "$scratch/reference.chunk")"
    ours_runs[$block]+="$seconds_ours "
    line="run $run, block $block: Lumo V2 $seconds_ours s"
    if ((have_amsynth)); then
      seconds_peer="$(cpu_seconds amsynth "$block" "$amsynth")"
      peer_runs[$block]+="$seconds_peer "
      ratio_runs[$block]+="$(awk -v a="$seconds_ours" -v b="$seconds_peer" 'BEGIN { if (b > 0) print a / b }') "
      line+=", amsynth $seconds_peer s"
    fi
    echo "$line"
  done
done

ours_label='Lumo V2 (reference patch):'
[[ "$effects" == 1 ]] && ours_label='Lumo V2 (reference patch, chorus and delay on):'
for block in "${block_sizes[@]}"; do
  echo "block $block:"
  ours_median="$(echo "${ours_runs[$block]}" | median)"
  printf '  %s %.4f CPU s  (%.1f %% of one core)\n' "$ours_label" "$ours_median" \
    "$(awk -v c="$ours_median" -v s="$seconds" 'BEGIN { print 100 * c / s }')"
  if ((have_amsynth)); then
    peer_median="$(echo "${peer_runs[$block]}" | median)"
    printf '  amsynth (its default preset): %.4f CPU s  (%.1f %% of one core)\n' "$peer_median" \
      "$(awk -v c="$peer_median" -v s="$seconds" 'BEGIN { print 100 * c / s }')"
    ratio_median="$(echo "${ratio_runs[$block]}" | median)"
    awk -v r="$ratio_median" -v effects="$effects" -v notes="$notes" 'BEGIN {
      if (r == "") { print "  ratio Lumo V2 / amsynth: n/a"; exit }
      goal = ""
      if (effects == 1 && notes == 1) goal = 0.9
      else if (effects == 1 && notes == 32) goal = 0.5
      if (goal == "") { printf "  ratio Lumo V2 / amsynth: %.2f (median of the runs\x27 ratios; no goal for this load)\n", r; exit }
      printf "  ratio Lumo V2 / amsynth: %.2f (median of the runs\x27 ratios; goal of %s %s)\n", r, goal, r <= goal ? "met" : "not met"
    }'
  fi
done
