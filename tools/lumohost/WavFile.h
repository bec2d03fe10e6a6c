#pragma once
// Writes rendered audio as a 24-bit WAV file.

#include "tools/testhost/VstHostedPlugin.h"

#include <string>

namespace lumo::host {

// Replaces the file at path. False with a message in error on failure.
bool writeWav24(const std::string& path, const AudioChannels& audio, double sampleRate, std::string& error);

}  // namespace lumo::host
