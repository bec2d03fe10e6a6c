#pragma once
// A chord of held notes for load measurements: N notes struck together at the
// start, one semitone apart upwards from C2, and never released.

#include "tools/testhost/VstHostedPlugin.h"

#include <vector>

namespace lumo::host {

constexpr int kHeldNotesLowest = 36;  // C2
constexpr int kMaxHeldNotes = 64;
constexpr double kHeldNotesDefaultSeconds = 5.0;

// Note-on messages on MIDI channel 1 at frame 0; count is clamped to 0..kMaxHeldNotes.
std::vector<ScheduledMidi> heldNotes(int count);

}  // namespace lumo::host
