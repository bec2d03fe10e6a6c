#pragma once
// The semitone table: frequency ratios 2^(n/12) for whole shifts n of
// -120..+120 semitones, and the ratio of any shift read from it. The engine
// builds one table at init and hands it to the units; a unit made on its own
// builds the same table.

namespace lumo::engine {

constexpr int kSemitoneTableSize = 241;  // 2^((i - 120)/12), i = 0..240
constexpr int kSemitoneTableCentre = 120;

// 2^(k/12) in double, by repeated multiplication of the semitone ratio: the
// one definition every semitone table of the engine is built from.
double semitonePower(int k);

// Fills kSemitoneTableSize entries.
void buildSemitoneTable(float* table);

// The ratio of a shift in semitones: linear between the entries of the whole
// semitones below and above it. From +120 on it is the last entry, below
// -120 the first, and a shift that is not a number gives the centre (1).
float semitoneRatio(const float* table, float semitones);

}  // namespace lumo::engine
