#pragma once
// Reads a standard MIDI file into messages at absolute sample frames.

#include "tools/testhost/VstHostedPlugin.h"

#include <string>
#include <vector>

namespace lumo::host {

// All channel messages of all tracks (meta events and system exclusive
// dropped), in time order, at the given sample rate. False with a message in
// error when the file cannot be read.
bool readMidiFile(const std::string& path, double sampleRate, std::vector<ScheduledMidi>& messages,
                  double& lengthSeconds, std::string& error);

}  // namespace lumo::host
