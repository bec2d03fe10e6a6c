#include "engine/dsp/ModulationIds.h"

namespace lumo::engine {
namespace {

// 1 for single inputs, 6 for slotted ones, by destination id.
constexpr unsigned char kSlotCounts[kModulationDestinationCount] = {
    1, 1, 6, 6,              // VCO1: mod mix, bend, FM, PWM
    1, 1, 6, 6, 1,           // VCO2: mod mix, bend, PWM, FM, sync
    1, 1, 6, 6, 1,           // VCO3: mod mix, bend, PWM, FM, sync
    1, 1, 6, 6, 1,           // filter: mod mix, contour, cutoff, emphasis, audio
    1, 1, 1, 1, 1, 1, 1,     // mixer channels 0..6
    6, 6, 6, 6, 6,           // mixer AM 0..4
    1, 1, 6,                 // amplifier: audio, envelope, AM
    6, 6,                    // LFO rate, amount
    1, 1,                    // envelope gates
    6, 6, 6, 6, 6, 6, 6, 6,  // envelope sustain, attack, decay, level
    1, 1, 1, 1, 1, 1, 1, 1,  // matrix row sources
    6, 6, 6,                 // glide time, mix balance, wheel depth
    6, 6, 6, 6, 6,           // VCO12 FM, VCO12 PWM, VCO123 FM, VCO123 PWM, VCO12 AM
    6,                       // pan
    1, 1, 1, 1,              // motion-track gates
    6, 6,                    // formant cursor X, Y
};
static_assert(sizeof(kSlotCounts) == kModulationDestinationCount, "one entry per destination");

}  // namespace

int modulationSlotCount(int destination) {
  if (destination < 0 || destination >= kModulationDestinationCount) return 0;
  return kSlotCounts[destination];
}

}  // namespace lumo::engine
