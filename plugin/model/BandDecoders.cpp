/*
 * Cuts waveform, range and LFO-shape values into bands: sixths through waveBand, sevenths through
 * rangeInSevenths. Each decoder looks up the band's name and writes the flags, range index or
 * shape code it stands for into a small result struct. The waveform decoders also write the pulse
 * width through a pointer into the record: bands that force a width always write it, while free
 * bands write their default only when apply is set and the previous wave lay in another band. A
 * null width pointer is redirected to a local scratch value, so callers can ask for the name
 * alone.
 */
#include "plugin/model/BandDecoders.h"

#include <cstdio>

#include "plugin/model/ValueCurves.h"

namespace lumo::plugin::bands {

namespace {

// The six waveform bands shared by all three oscillators.
int waveBand(float w) {
  // Each test is against the band's upper boundary, so a value equal to a boundary belongs to the
  // higher band: kSixth itself gives band 1.
  if (w < kSixth) return 0;
  if (w < kThird) return 1;
  if (w < kHalf) return 2;
  if (w < kTwoThirds) return 3;
  if (w < kFiveSixths) return 4;
  return 5;
}

// Default pulse widths per waveBand index; index 2 (sawtooth) is never read, since that band
// forces its width.
constexpr float kBandWidthDefault[] = {0.48f, 0.48f, 0.5f, 0.48f, 0.29f, 0.17f};

// Applies a band's default width when the previous wave lay in another band,
// then takes the width and its text.
void takeFreeWidth(int band, float* width, bool apply, float previousWave, WaveBand& decoded) {
  // Only a move between bands resets the width, so a width tuned within a band survives later
  // changes to the wave inside it.
  if (apply && waveBand(previousWave) != band) *width = kBandWidthDefault[band];
  decoded.pulseWidth = *width;
  std::snprintf(decoded.width, sizeof decoded.width, "%.2f ", double(*width));
}

void takeForcedWidth(float forced, float* width, WaveBand& decoded) {
  *width = forced;
  decoded.pulseWidth = forced;
}

void setFlags(WaveBand& decoded, int saw, int pulse, int triangle) {
  decoded.waveFlags[0] = saw;
  decoded.waveFlags[1] = pulse;
  decoded.waveFlags[2] = triangle;
}

const char* const kWaveNames[] = {"triangular", "saw-triangular", "sawtooth", "square", "wide rectangular",
                                  "narrow rectangular"};

// Counts the boundaries the value reaches: 0.3 passes kSevenths[0] and [1] but not [2], giving
// band 2; 1.0 reaches all six and gives 6.
int rangeInSevenths(float r) {
  int band = 0;
  while (band < 6 && r >= kSevenths[band]) ++band;
  return band;
}

}  // namespace

int coarseSemitones(float coarse) {
  // The 0.5 is added above the middle and subtracted below it before wholeNumber: coarse 0.75
  // gives 18 + 0.5 - 12 = 6.5.
  return curves::wholeNumber(coarse * 24.0f + (coarse >= 0.5f ? 0.5f : -0.5f) - 12.0f);
}

int wideCoarseSemitones(float coarse) {
  return curves::wholeNumber(coarse * 96.0f + (coarse >= 0.5f ? 0.5f : -0.5f) - 48.0f);
}

WaveBand decodeWaveOsc12(float wave, float* width, bool apply, float previousWave) {
  float scratch = 0.0f;
  if (width == nullptr) width = &scratch;
  WaveBand decoded;
  const int band = waveBand(wave);
  decoded.name = kWaveNames[band];
  switch (band) {
    case 0: setFlags(decoded, 0, 0, 1); break;
    // Band 1 sounds as a triangle with the fourth flag also set.
    case 1: setFlags(decoded, 0, 0, 1); decoded.waveFlags[3] = 1; break;
    case 2: setFlags(decoded, 1, 0, 0); break;
    default: setFlags(decoded, 0, 1, 0); break;
  }
  // Sawtooth always writes 0.5 and leaves the width text at its default "0.0".
  if (band == 2)
    takeForcedWidth(0.5f, width, decoded);
  else
    takeFreeWidth(band, width, apply, previousWave, decoded);
  return decoded;
}

WaveBand decodeWaveOsc3(float wave, float* width, bool apply, float previousWave) {
  float scratch = 0.0f;
  if (width == nullptr) width = &scratch;
  WaveBand decoded;
  const int band = waveBand(wave);
  // Band 1 is oscillator 3's own inverted saw: it shares the saw flag with band 2 and adds
  // invertedSaw.
  decoded.name = band == 1 ? "inverted saw" : kWaveNames[band];
  decoded.invertedSaw = band == 1 ? 1 : 0;
  switch (band) {
    case 0: setFlags(decoded, 0, 0, 1); break;
    case 1:
    case 2: setFlags(decoded, 1, 0, 0); break;
    default: setFlags(decoded, 0, 1, 0); break;
  }
  // Both saw bands force a width of 0; the other bands keep or reset the record's width as for
  // oscillators 1 and 2.
  if (band == 1 || band == 2)
    takeForcedWidth(0.0f, width, decoded);
  else
    takeFreeWidth(band, width, apply, previousWave, decoded);
  return decoded;
}

void holdForcedWidths(ProgramRecord& record) {
  // Without apply a band only writes the width it forces.
  decodeWaveOsc12(record.osc1Wave, &record.osc1Width, false, 0.0f);
  decodeWaveOsc12(record.osc2Wave, &record.osc2Width, false, 0.0f);
  decodeWaveOsc3(record.osc3Wave, &record.osc3Width, false, 0.0f);
}

RangeBand decodeRangeOsc12(float range, float coarse) {
  static const char* const kNames[] = {"Low", "32'", "16'", "8'", "4'", "2'"};
  RangeBand decoded;
  decoded.semitones = coarseSemitones(coarse);
  // Ranges use the same sixths as waveforms, giving indexes 0..5.
  decoded.range = waveBand(range);  // the same sixths
  decoded.name = kNames[decoded.range];
  return decoded;
}

RangeBand decodeRangeOsc3(float range, float coarse) {
  static const char* const kNames[] = {"LowMono", "Low", "32'", "16'", "8'", "4'", "2'"};
  const int band = rangeInSevenths(range);
  RangeBand decoded;
  decoded.name = kNames[band];
  // The two lowest sevenths both map to range 0 with the wide semitone scale; band 0 adds lowMono.
  // Range 0.5 falls in band 3 ("16'"), range index 2.
  if (band < 2) {
    decoded.range = 0;
    decoded.lowMono = band == 0 ? 1 : 0;
    decoded.semitones = wideCoarseSemitones(coarse);
  } else {
    decoded.range = band - 1;
    decoded.semitones = coarseSemitones(coarse);
  }
  return decoded;
}

LfoWaveBand decodeLfoWave(float value) {
  static const char* const kNames[] = {"sine", "saw down", "saw up", "square", "noise", "randS&H", "triangle"};
  static const int kShapes[] = {64, 67, 66, 65, 69, 70, 68};
  // Seven bands map one to one onto names and shape codes: 0.9 reaches every boundary, giving band
  // 6, "triangle".
  const int band = rangeInSevenths(value);
  return LfoWaveBand{kNames[band], kShapes[band]};
}

}  // namespace lumo::plugin::bands
