/*
 * Builds the engine's lookup tables. These are note to frequency, with linear interpolation
 * between notes, an eleven-point wheel response curve, a tangent table over a quarter turn, a sine
 * period, semitone tables and velocity. The sine and semitone tables are built once into a
 * function-local static, and every engine shares them.
 */
#include "engine/core/EngineTables.h"

#include "engine/dsp/SemitoneTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumo::engine {
namespace {

std::array<float, kNoteTableSize> makeNoteTable() {
  std::array<float, kNoteTableSize> table{};
  for (int n = 0; n < kNoteTableSize; ++n) {
    // Notes below 21 read 1.0.
    if (n < 21) {
      table[static_cast<std::size_t>(n)] = 1.0f;
      continue;
    }
    // Note 69 is 440 Hz. Note 21 gives 440 · 2^-4 = 27.5.
    const double hz = 440.0 * std::exp2((n - 69) / 12.0);
    // Cut after the second decimal; the small bias keeps exact values such
    // as 27.5 from dropping a cent through rounding error.
    table[static_cast<std::size_t>(n)] = static_cast<float>(std::floor(hz * 100.0 + 1e-7) / 100.0);
  }
  return table;
}

const std::array<float, kNoteTableSize> kNotes = makeNoteTable();

constexpr float kWheelCurve[kWheelCurveSize] = {0.0f, 0.001f, 0.003f, 0.005f, 0.05f, 0.1f,
                                                0.2f, 0.3f,   0.5f,   0.7f,   1.0f};

}  // namespace

const float* noteTable() { return kNotes.data(); }

float noteFrequencyAt(float fractionalNote) {
  // Interpolates linearly between neighbouring notes. For 60.5 it gives (261.62 + 277.18) / 2 =
  // 269.40. next is clamped so the top note reads no entry past the end.
  const float note = std::clamp(fractionalNote, 0.0f, float(kNoteTableSize - 1));
  const std::size_t i = static_cast<std::size_t>(note);
  const float frac = note - float(i);
  const std::size_t next = std::min(i + 1, std::size_t{kNoteTableSize - 1});
  return (1.0f - frac) * kNotes[i] + frac * kNotes[next];
}

float wheelResponse(float x) {
  // The curve has points at steps of 0.1. For x = 0.35, i = 3 and f = 0.5 give (0.005 + 0.05) / 2
  // = 0.0275.
  if (!(x >= 0.0f)) return 0.0f;  // also catches NaN
  if (x >= 1.0f) return 1.0f;
  const float scaled = 10.0f * x;
  const int i = std::min(static_cast<int>(scaled), kWheelCurveSize - 2);
  const float f = scaled - float(i);
  return (1.0f - f) * kWheelCurve[i] + f * kWheelCurve[i + 1];
}

void buildTangentTable(float* table) {
  const double pi = std::acos(-1.0);
  // j stops below kTangentTableSize, so the angle never reaches pi/2, where the tangent is
  // infinite.
  for (int j = 0; j < kTangentTableSize; ++j)
    table[j] = static_cast<float>(std::tan(pi / 2.0 * j / kTangentTableSize));
}

void buildSineTable(float* table) {
  const double pi = std::acos(-1.0);
  for (int k = 0; k < kSineTableSize; ++k)
    table[k] = static_cast<float>(std::sin(2.0 * pi * k / kSineTableSize));
  // An extra guard entry copies the first one, so interpolation at the last index reads index + 1
  // without a wrap. The table needs kSineTableSize + 1 floats.
  table[kSineTableSize] = table[0];
}

namespace {
// Static storage: built by the first engine's init, nothing to allocate.
struct SharedTables {
  float sine[kSineTableSize + 1];
  float semitone[kSemitoneTableSize];
  SharedTables() {
    buildSineTable(sine);
    buildSemitoneTable(semitone);
  }
};

const SharedTables& sharedTables() {
  // Built on the first call. C++ makes this initialisation happen once, even across threads.
  static const SharedTables tables;
  return tables;
}
}  // namespace

const float* sharedSineTable() { return sharedTables().sine; }
const float* sharedSemitoneTable() { return sharedTables().semitone; }

void buildSemitoneTableB(float* table) {
  for (int k = 0; k < kSemitoneTableBSize; ++k)
    table[k] = static_cast<float>(semitonePower(k - kSemitoneTableBOffset));
}

void buildVelocityTable(float* table) {
  // The factor is about 1/127: index 127 gives 1.0 and index 64 about 0.504.
  for (int i = 0; i < kVelocityTableSize; ++i) table[i] = float(i) * 0.007874016f;
}

}  // namespace lumo::engine
