#pragma once
// Band-limited unit steps, one table per sample-rate class, sampled at OS
// points per output sample. The oscillators add a scaled copy at every
// discontinuity of their naive waveforms, so the jumps carry no energy above
// the table's cut-off and nothing folds back below Nyquist.

#include <cstdint>

namespace lumo::engine {

struct BandLimitedStep {
  int32_t oversampling = 0;  // OS: table points per output sample (ticks per sample)
  int32_t points = 0;        // even number of points
  int32_t span = 0;          // S = points / OS, whole samples
  int32_t delay = 0;         // D = S / 4: samples an event waits before it fires
  int32_t centre = 0;        // points / 2: the point that lies on the discontinuity
  const float* values = nullptr;
  // The same points by tick phase: row p, rowLength entries from byPhase +
  // p * rowLength, holds points p, p + OS, p + 2 OS, ... A step added at one
  // tick phase reads one row in order instead of every OS-th point.
  const float* byPhase = nullptr;
  int32_t rowLength = 0;  // ceil(points / OS)

  // The table for a sample rate: up to 44100 Hz, up to 48000 Hz, above.
  static const BandLimitedStep& forSampleRate(double sampleRate);
  // Maps the pages of all three tables (written at build time) once per
  // process, so that a render never touches one first; call outside the audio thread.
  static void prepareAll();
  // The largest delay of all tables: the history every signal buffer keeps is this + 1.
  static constexpr int32_t kMaxDelay = 8;
};

}  // namespace lumo::engine
