#pragma once
// The engine fields of a decoded band (plugin/model/BandDecoders.h): each
// function fills exactly the fields its band sets and leaves the rest.

#include "engine/core/EngineMessage.h"
#include "plugin/model/BandDecoders.h"

namespace lumo::plugin {

// Oscillators 1 and 2: pulse width and all four wave flags.
inline void takeWaveOsc12(const bands::WaveBand& band, EngineMessage& m) {
  m.pulseWidth = band.pulseWidth;
  for (int f = 0; f < 4; ++f) m.waveFlags[f] = band.waveFlags[f];
}

// Oscillator 3: pulse width, the first three wave flags and the inverted saw.
inline void takeWaveOsc3(const bands::WaveBand& band, EngineMessage& m) {
  m.pulseWidth = band.pulseWidth;
  for (int f = 0; f < 3; ++f) m.waveFlags[f] = band.waveFlags[f];
  m.on = band.invertedSaw;
}

// Range index, semitone offset and oscillator 3's low mono range.
inline void takeRange(const bands::RangeBand& band, EngineMessage& m) {
  m.range = band.range;
  m.semitones = band.semitones;
  m.on = band.lowMono;
}

}  // namespace lumo::plugin
