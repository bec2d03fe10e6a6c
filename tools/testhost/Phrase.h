#pragma once
// A short built-in musical phrase for renders without a MIDI file: a rising
// line of single notes, then a held chord, with room for the release tail.

#include "tools/testhost/VstHostedPlugin.h"

#include <vector>

namespace lumo::host {

// The phrase's messages at the given sample rate, on MIDI channel 1.
std::vector<ScheduledMidi> builtInPhrase(double sampleRate);

// Seconds from the start to the end of the release tail (about 3).
double builtInPhraseSeconds();

}  // namespace lumo::host
