#pragma once
// Texts a plug-in produces for the host are written into a zeroed scratch
// buffer first and then cut to the host's buffer, so a plug-in writing more
// than the host's size cannot overrun it.

#include "platform/vst2/AudioEffect.h"
#include "platform/vst2/VstStrings.h"

#include <cstddef>

namespace lumo::vst {

struct ScratchText {
  char text[kVstScratchTextLen] = {};
  void copyTo(void* hostBuffer, int hostSize) const {
    copyToBuffer(static_cast<char*>(hostBuffer), static_cast<std::size_t>(hostSize), text);
  }
};

}  // namespace lumo::vst
