# shellcheck shell=bash disable=SC2191  # offset=value words, not array indices
# Sourced by the comparison scripts: writes our reference patch as a state
# chunk, so every script measures the same sound.
#
#   write_reference_chunk LUMOHOST PLUGIN EFFECTS OUT
#
# Takes the plug-in's default chunk (through lumohost) and sets the patch's
# values in it; EFFECTS=1 adds the master effects. The plug-in must find a
# throw-away home and data folder in the environment (HOME, LUMO_DATA_DIR).

# The patch, as values in the plug-in's state chunk (the program record; byte
# offset = value): three sawtooth oscillators about 5 cents apart, a resonant
# filter swept by its envelope, polyphonic with 32 voices, soft clip off.
# Polyphony and waveforms are not host-automatable, hence the chunk.
reference_patch=(
  12=0.4 16=0.4 20=0.4      # oscillator 1-3 waveform: sawtooth
  56=1 60=1 64=1            # oscillators 1-3 on
  128=0.52 132=0.48         # fine tune of oscillators 2 and 3
  104=1 112=9               # polyphonic, 32 voices
  116=0                     # soft clip off
  156=0.3 160=0.6 164=0.6   # cutoff, emphasis, envelope amount
  168=0.05 172=0.6 176=0.2  # filter envelope: attack, decay, sustain
  188=1                     # amplifier sustain
)
# The master effects at settings a user would pick: a moderate chorus (two
# taps per line at about 0.4 Hz, depth 0.3, so its taps swing between about
# 13 and 30 ms, a third wet) and a stereo delay of 300 ms left and 400 ms
# right, feedback 0.35 on each side (echoes falling by about 9 dB), wet
# level 0.3.
reference_effects=(
  476=0.15 480=0.3 484=0.33 # chorus speed (0.4 Hz), depth, dry/wet
  488=1 492=0.5             # chorus on, two taps per line
  496=0.3 500=0.35          # delay left: 300 ms, feedback
  504=0.4 508=0.35          # delay right: 400 ms, feedback
  512=0.3 516=1 520=0       # delay wet level, on, free time (not synced)
)

write_reference_chunk() {
  local lumohost="$1" plugin="$2" effects="$3" out="$4"
  local values=("${reference_patch[@]}")
  if [[ "$effects" == 1 ]]; then values+=("${reference_effects[@]}"); fi
  "$lumohost" --plugin "$plugin" --seconds 0.01 --chunk-out "$out.default" >/dev/null
  perl -e '
    my ($in, $out, @values) = @ARGV;
    open(my $from, "<:raw", $in) or die "cannot read $in\n";
    my $record = do { local $/; <$from> };
    for (@values) {
      my ($offset, $value) = split /=/;
      die "offset $offset lies outside the chunk\n" if $offset + 4 > length $record;
      substr($record, $offset, 4) = pack("f<", $value);
    }
    open(my $to, ">:raw", $out) or die "cannot write $out\n";
    print $to $record;
  ' "$out.default" "$out" "${values[@]}"
  rm -f "$out.default"
}
