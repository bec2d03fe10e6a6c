#include "plugin/model/BandDecoders.h"

#include <cstdio>

#include "plugin/model/ValueCurves.h"

namespace lumo::plugin::bands {

namespace {

// The six waveform bands shared by all three oscillators.
int waveBand(float w) {
  if (w < kSixth) return 0;
  if (w < kThird) return 1;
  if (w < kHalf) return 2;
  if (w < kTwoThirds) return 3;
  if (w < kFiveSixths) return 4;
  return 5;
}

constexpr float kBandWidthDefault[] = {0.48f, 0.48f, 0.5f, 0.48f, 0.29f, 0.17f};

// Applies a band's default width when the previous wave lay in another band,
// then hands the width to the message and the width text.
void takeFreeWidth(int band, float* width, bool apply, float previousWave, EngineMessage& message, WaveText& text) {
  if (apply && waveBand(previousWave) != band) *width = kBandWidthDefault[band];
  message.pulseWidth = *width;
  std::snprintf(text.width, sizeof text.width, "%.2f ", double(*width));
}

void takeForcedWidth(float forced, float* width, EngineMessage& message) {
  *width = forced;
  message.pulseWidth = forced;
}

void setFlags(EngineMessage& message, int saw, int pulse, int triangle) {
  message.waveFlags[0] = saw;
  message.waveFlags[1] = pulse;
  message.waveFlags[2] = triangle;
}

const char* const kWaveNames[] = {"triangular", "saw-triangular", "sawtooth", "square", "wide rectangular",
                                  "narrow rectangular"};

int rangeInSevenths(float r) {
  int band = 0;
  while (band < 6 && r >= kSevenths[band]) ++band;
  return band;
}

}  // namespace

int coarseSemitones(float coarse) {
  return curves::wholeNumber(coarse * 24.0f + (coarse >= 0.5f ? 0.5f : -0.5f) - 12.0f);
}

int wideCoarseSemitones(float coarse) {
  return curves::wholeNumber(coarse * 96.0f + (coarse >= 0.5f ? 0.5f : -0.5f) - 48.0f);
}

WaveText decodeWaveOsc12(float wave, float* width, bool apply, float previousWave, EngineMessage& message) {
  float scratch = 0.0f;
  if (width == nullptr) width = &scratch;
  WaveText text;
  message.waveFlags[3] = 0;
  const int band = waveBand(wave);
  text.name = kWaveNames[band];
  switch (band) {
    case 0: setFlags(message, 0, 0, 1); break;
    case 1: setFlags(message, 0, 0, 1); message.waveFlags[3] = 1; break;
    case 2: setFlags(message, 1, 0, 0); break;
    default: setFlags(message, 0, 1, 0); break;
  }
  if (band == 2)
    takeForcedWidth(0.5f, width, message);
  else
    takeFreeWidth(band, width, apply, previousWave, message, text);
  return text;
}

WaveText decodeWaveOsc3(float wave, float* width, bool apply, float previousWave, EngineMessage& message) {
  float scratch = 0.0f;
  if (width == nullptr) width = &scratch;
  WaveText text;
  const int band = waveBand(wave);
  text.name = band == 1 ? "inverted saw" : kWaveNames[band];
  message.on = band == 1 ? 1 : 0;
  switch (band) {
    case 0: setFlags(message, 0, 0, 1); break;
    case 1:
    case 2: setFlags(message, 1, 0, 0); break;
    default: setFlags(message, 0, 1, 0); break;
  }
  if (band == 1 || band == 2)
    takeForcedWidth(0.0f, width, message);
  else
    takeFreeWidth(band, width, apply, previousWave, message, text);
  return text;
}

const char* decodeRangeOsc12(float range, float coarse, EngineMessage& message) {
  static const char* const kNames[] = {"Low", "32'", "16'", "8'", "4'", "2'"};
  message.on = 0;
  message.semitones = coarseSemitones(coarse);
  const int band = waveBand(range);  // the same sixths
  message.range = band;
  return kNames[band];
}

const char* decodeRangeOsc3(float range, float coarse, EngineMessage& message) {
  static const char* const kNames[] = {"LowMono", "Low", "32'", "16'", "8'", "4'", "2'"};
  const int band = rangeInSevenths(range);
  if (band < 2) {
    message.range = 0;
    message.on = band == 0 ? 1 : 0;
    message.semitones = wideCoarseSemitones(coarse);
  } else {
    message.range = band - 1;
    message.on = 0;
    message.semitones = coarseSemitones(coarse);
  }
  return kNames[band];
}

const char* decodeLfoWave(float value, EngineMessage& message) {
  static const char* const kNames[] = {"sine", "saw down", "saw up", "square", "noise", "randS&H", "triangle"};
  static const int kShapes[] = {64, 67, 66, 65, 69, 70, 68};
  const int band = rangeInSevenths(value);
  message.shape = kShapes[band];
  return kNames[band];
}

}  // namespace lumo::plugin::bands
