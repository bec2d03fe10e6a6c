#!/usr/bin/env bash
# The README's wrapper example, run as a new user runs it: from a source
# folder holding the built files under build/, in a fresh shell whose home
# is an empty folder (no ~/.vst), with nothing but PATH and HOME set.
#
#  - the command exactly as the README writes it plays: the RMS of each
#    channel is above half that of the same notes rendered straight through
#    the plug-in with lumohost;
#  - the same command with a relative VST_PATH (the wrapper ignores relative
#    folders) fails with a message that says so, never silence and success.
#
# usage: readme-wrapper-example.sh SOURCE_DIR TORVALINHOST TORVALIN_SO PLUGIN_SO LUMOHOST
set -u

source_dir=$1 torvalinhost=$2 wrapper=$3 plugin=$4 lumohost=$5
skip=77

for folder in /usr/local/lib/vst /usr/lib/vst; do
  if [ -e "$folder/Lumo V2.so" ]; then
    echo "SKIP: $folder/Lumo V2.so is installed: the wrapper would find it whatever VST_PATH says"
    exit $skip
  fi
done

# The example: the indented line of the README that runs torvalinhost,
# with the lines it continues onto.
example=$(awk '
  /^    .*build\/tools\/torvalinhost\/torvalinhost/ { taking = 1 }
  taking { line = $0; sub(/^    /, "", line); printf "%s\n", line; if ($0 !~ /\\$/) exit }
' "$source_dir/README.md")
if [ -z "$example" ]; then
  echo "FAIL: README.md shows no torvalinhost command"
  exit 1
fi
echo "README's example:"
echo "$example"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A source folder as the README's reader has it after the build.
src=$scratch/src
mkdir -p "$src/build/plugin" "$src/build/torvalin" "$src/build/tools/torvalinhost"
ln -s "$plugin" "$src/build/plugin/Lumo V2.so"
ln -s "$wrapper" "$src/build/torvalin/torvalin.so"
ln -s "$torvalinhost" "$src/build/tools/torvalinhost/torvalinhost"

# The sanitizers' settings of the test run are no part of the user's world,
# yet the sanitizer builds need them (suppressions, halting on errors).
sanitizer_settings=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  if [ -n "${!name:-}" ]; then sanitizer_settings+=("$name=${!name}"); fi
done

# Runs a command line in a fresh shell in the source folder, with an empty home.
fresh_shell() {
  local home=$1 command=$2
  mkdir -p "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" "${sanitizer_settings[@]}" bash -c "cd '$src' && $command"
}

rms_of_channel() {
  sed -n "s/^channel $1: .* RMS \([0-9.]*\) .*/\1/p" | head -n 1
}

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# ---- As the README writes it ----
fresh_shell "$scratch/home-example" "$example" >"$scratch/example.out" 2>"$scratch/example.err"
status=$?
cat "$scratch/example.out" "$scratch/example.err"
[ "$status" -eq 0 ] || fail "the README's example exits with status $status"
[ -s "$src/out.wav" ] || fail "the README's example wrote no out.wav"

# ---- The same notes straight through the plug-in ----
# Notes 57 and 64 at velocity 100 from the start, held (a format-0 MIDI file).
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0c\x00\x90\x39\x64\x00\x90\x40\x64\x00\xff\x2f\x00' \
  >"$scratch/notes.mid"
fresh_shell "$scratch/home-direct" \
  "\"$lumohost\" --plugin 'build/plugin/Lumo V2.so' --midi '$scratch/notes.mid' --seconds 2" \
  >"$scratch/direct.out" 2>&1 || fail "lumohost could not render the notes: $(cat "$scratch/direct.out")"

for channel in 0 1; do
  wrapped=$(rms_of_channel $channel <"$scratch/example.out")
  direct=$(rms_of_channel $channel <"$scratch/direct.out")
  if [ -z "$wrapped" ] || [ -z "$direct" ]; then
    fail "channel $channel: no RMS (through the wrapper: '$wrapped', direct: '$direct')"
    continue
  fi
  echo "channel $channel: RMS $wrapped through the wrapper, $direct direct"
  awk -v w="$wrapped" -v d="$direct" 'BEGIN { exit !(d > 0.001 && w > d / 2) }' ||
    fail "channel $channel plays too softly through the wrapper: RMS $wrapped, direct $direct"
done

# ---- With a relative VST_PATH ----
relative=$(printf '%s\n' "$example" | sed 's/^VST_PATH=[^ ]*/VST_PATH=build\/plugin/')
case $relative in
  VST_PATH=build/plugin\ *) ;;
  *) fail "the README's example does not start with VST_PATH=: $example" ;;
esac
rm -f "$src/out.wav"
fresh_shell "$scratch/home-relative" "$relative" >"$scratch/relative.out" 2>"$scratch/relative.err"
status=$?
cat "$scratch/relative.err"
[ "$status" -ne 0 ] || fail "with VST_PATH=build/plugin torvalinhost reports success"
grep -q 'Ignored in VST_PATH: "build/plugin", not absolute' "$scratch/relative.err" ||
  fail "the wrapper does not say that it ignored the relative VST_PATH entry"
grep -q '^torvalinhost: the wrapper hosts no plug-in' "$scratch/relative.err" ||
  fail "torvalinhost does not say that the wrapper hosts nothing"

exit $failed
