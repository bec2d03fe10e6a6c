#pragma once
// Band decoders: a waveform, range or LFO-shape value is cut into equal bands
// of 0..1 (a value belongs to the band whose lower boundary it reaches). Each
// decoder names the band and gives the plain settings it stands for; the
// plug-in turns them into engine messages. Values outside 0..1 or not a
// number fall into the first or last band.

#include <cstdint>

#include "plugin/model/ProgramRecord.h"

namespace lumo::plugin::bands {

// Band boundaries as single-precision floats.
constexpr float kSixth = 0.16666667f;
constexpr float kThird = 0.33333334f;
constexpr float kHalf = 0.5f;
constexpr float kTwoThirds = 0.6666667f;
constexpr float kFiveSixths = 0.8333333f;
constexpr float kSevenths[] = {0.14285715f, 0.2857143f, 0.42857143f, 0.5714286f, 0.71428573f, 0.85714287f};

// A waveform band: its name, the width text and the oscillator settings.
struct WaveBand {
  const char* name = "";
  char width[16] = "0.0";     // "%.2f " of the pulse width, "0.0" in the bands that force it
  float pulseWidth = 0.0f;
  int32_t waveFlags[4] = {};  // saw, pulse, triangle, triangle-to-saw (never set for oscillator 3)
  int32_t invertedSaw = 0;    // oscillator 3's inverted sawtooth
};

// Oscillators 1 and 2. `width` is the record's pulse-width field: with apply
// set, moving into another band resets it to that band's default; the
// sawtooth band always forces it to 0.5.
WaveBand decodeWaveOsc12(float wave, float* width, bool apply, float previousWave);
// Oscillator 3: "inverted saw" and "sawtooth" force the width to 0; only the
// first three wave flags and the inverted saw are its own.
WaveBand decodeWaveOsc3(float wave, float* width, bool apply, float previousWave);

// Writes the widths the three oscillators' waveform bands force into the
// record, as taking the sound up does: a record made elsewhere (a generated
// preset, say) then holds the sound the instrument would save.
void holdForcedWidths(ProgramRecord& record);

// An octave range band: its name, the range index 0..5, the semitone offset
// and oscillator 3's low mono range.
struct RangeBand {
  const char* name = "";
  int32_t range = 0;
  int32_t semitones = 0;
  int32_t lowMono = 0;
};

// Ranges in sixths (oscillators 1 and 2) with the coarse value as semitones -12..12.
RangeBand decodeRangeOsc12(float range, float coarse);
// Oscillator 3 in sevenths: "LowMono" and "Low" tune over -48..48 semitones.
RangeBand decodeRangeOsc3(float range, float coarse);

// An LFO waveform band: its name and the LFO's shape code.
struct LfoWaveBand {
  const char* name = "";
  int32_t shape = 0;
};

// LFO waveform in sevenths.
LfoWaveBand decodeLfoWave(float value);

// Semitones of a coarse value: 24c - 12 (or 96c - 48 for oscillator 3's low
// ranges) to the nearest whole number, halves away from zero.
int coarseSemitones(float coarse);
int wideCoarseSemitones(float coarse);

}  // namespace lumo::plugin::bands
