#pragma once
// Band decoders: a waveform, range or LFO-shape value is cut into equal bands
// of 0..1 (a value belongs to the band whose lower boundary it reaches). Each
// decoder fills the matching fields of an EngineMessage and names the band.
// Values outside 0..1 or not a number fall into the first or last band.

#include <cstddef>

#include "engine/core/EngineMessage.h"

namespace lumo::plugin::bands {

// Band boundaries as single-precision floats.
constexpr float kSixth = 0.16666667f;
constexpr float kThird = 0.33333334f;
constexpr float kHalf = 0.5f;
constexpr float kTwoThirds = 0.6666667f;
constexpr float kFiveSixths = 0.8333333f;
constexpr float kSevenths[] = {0.14285715f, 0.2857143f, 0.42857143f, 0.5714286f, 0.71428573f, 0.85714287f};

// What a waveform decoder produces besides the message fields.
struct WaveText {
  const char* name = "";
  char width[16] = "0.0";  // "%.2f " of the pulse width, "0.0" in the bands that force it
};

// Oscillators 1 and 2. `width` is the record's pulse-width field: with apply
// set, moving into another band resets it to that band's default; the
// sawtooth band always forces it to 0.5. Fills pulseWidth and waveFlags.
WaveText decodeWaveOsc12(float wave, float* width, bool apply, float previousWave, EngineMessage& message);
// Oscillator 3: "inverted saw" and "sawtooth" force the width to 0; fills
// pulseWidth, the first three wave flags and `on` (inverted saw).
WaveText decodeWaveOsc3(float wave, float* width, bool apply, float previousWave, EngineMessage& message);

// Ranges in sixths (oscillators 1 and 2) with the coarse value as semitones
// -12..12; fills range, semitones and on (0). Returns the band name.
const char* decodeRangeOsc12(float range, float coarse, EngineMessage& message);
// Oscillator 3 in sevenths: "LowMono" and "Low" tune over -48..48 semitones.
const char* decodeRangeOsc3(float range, float coarse, EngineMessage& message);

// LFO waveform in sevenths: fills shape. Returns the band name.
const char* decodeLfoWave(float value, EngineMessage& message);

// Semitones of a coarse value: 24c - 12 (or 96c - 48 for oscillator 3's low
// ranges) to the nearest whole number, halves away from zero.
int coarseSemitones(float coarse);
int wideCoarseSemitones(float coarse);

}  // namespace lumo::plugin::bands
