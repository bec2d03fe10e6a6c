#pragma once
// Lookup tables of the engine: the constant note and wheel-response tables,
// the read-only sine and semitone tables every engine of the process shares
// and hands to its units (the semitone table is engine/dsp/SemitoneTable.h),
// and the builders of the tables.

namespace lumo::engine {

constexpr int kNoteTableSize = 128;
constexpr int kTangentTableSize = 8192;   // tan(pi/2 * j / 8192)
constexpr int kSineTableSize = 8192;      // one period; the table holds one guard entry more
constexpr int kSemitoneTableBSize = 120;  // 2^(k/12) for k = -48..71
constexpr int kSemitoneTableBOffset = 48;
constexpr int kVelocityTableSize = 128;
constexpr int kWheelCurveSize = 11;

// Frequency in Hz of MIDI notes 0..127: notes below 21 give 1.0, the others
// 440 * 2^((n - 69)/12) cut (not rounded) after the second decimal.
const float* noteTable();

// Note table read with linear interpolation at a fractional note; the note is
// limited to 0..127 so no read lands outside the table.
float noteFrequencyAt(float fractionalNote);

// The modulation wheel's response curve: 0 below 0, 1 from 1 on, linear
// between the 11 points of the curve in between.
float wheelResponse(float x);

// Built once per process on first use (call outside the audio thread), then
// only read: kSineTableSize + 1 and kSemitoneTableSize entries.
const float* sharedSineTable();
const float* sharedSemitoneTable();

void buildTangentTable(float* table);    // kTangentTableSize entries
void buildSineTable(float* table);       // kSineTableSize + 1 entries
void buildSemitoneTableB(float* table);  // kSemitoneTableBSize entries
void buildVelocityTable(float* table);   // kVelocityTableSize entries

}  // namespace lumo::engine
