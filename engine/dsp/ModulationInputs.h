#pragma once
// One voice's group of modulation inputs of one kind: up to N ports, each
// with the id of the source wired into it. The engine's routing wires a
// source into the first empty slot (the same source may take several) and
// unwires it by its id; the unit reads the first sample of every port.

#include <cmath>
#include <cstdint>

#include "engine/dsp/SignalPort.h"

namespace lumo::engine {

template <int N>
class ModulationInputs {
 public:
  static constexpr int kSlots = N;

  // 0 when the port took a slot; 1 when there is no port or no empty slot.
  int connect(SignalPort* port, int32_t sourceId) {
    if (port == nullptr || port->samples == nullptr) return 1;
    for (Slot& slot : slots_)
      if (slot.port == nullptr) {
        slot.port = port;
        slot.sourceId = sourceId;
        ++count_;
        return 0;
      }
    return 1;
  }

  // Empties every slot holding the source.
  void disconnect(int32_t sourceId) {
    for (Slot& slot : slots_)
      if (slot.port != nullptr && slot.sourceId == sourceId) {
        slot = Slot{};
        --count_;
      }
  }

  int count() const { return count_; }

  // Sum of the first sample of every wired port; a value that is not a
  // finite number counts as 0.
  float sumFirstSamples() const {
    float sum = 0.0f;
    if (count_ == 0) return sum;
    for (const Slot& slot : slots_)
      if (slot.port != nullptr) {
        const float x = slot.port->samples[0];
        if (std::isfinite(x)) sum += x;
      }
    return sum;
  }

 private:
  struct Slot {
    SignalPort* port = nullptr;
    int32_t sourceId = -1;
  };
  Slot slots_[std::size_t{N}];
  int count_ = 0;
};

// The modulation a global unit takes from per-voice inputs: the inputs of
// every voice below the voice count summed, divided by the sounding voices
// (not divided while none sounds).
template <int N>
float averageOverVoices(const ModulationInputs<N>* perVoice, int voiceCount, int soundingVoices) {
  float sum = 0.0f;
  for (int v = 0; v < voiceCount; ++v) sum += perVoice[v].sumFirstSamples();
  return soundingVoices > 0 ? sum / float(soundingVoices) : sum;
}

}  // namespace lumo::engine
