/*
 * Checks the engine's lookup tables and helpers. It covers the note table's truncated values,
 * clamped and interpolated note lookup, and the wheel curve. It also checks the defining entries
 * of each built table, that the shared tables match the builders bit for bit, and the modulation
 * slot count per destination.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/EngineTables.h"
#include "engine/dsp/SemitoneTable.h"
#include "engine/dsp/ModulationIds.h"

using namespace lumo::engine;

namespace {

TEST(EngineTables, NoteTableCutsAfterTheSecondDecimal) {
  const float* notes = noteTable();
  // Notes 0 to 20 hold 1.0. From note 21 on, values are cut, not rounded: note 23 is about 30.868
  // Hz and is stored as 30.86.
  struct Case { int note; float hz; } cases[] = {
      {0, 1.0f}, {20, 1.0f}, {21, 27.5f}, {22, 29.13f}, {23, 30.86f}, {69, 440.0f}, {127, 12543.85f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(notes[c.note], c.hz) << "note " << c.note;
}

TEST(EngineTables, InterpolatedNoteNeverReadsPastTheTable) {
  EXPECT_FLOAT_EQ(noteFrequencyAt(127.0f), noteTable()[127]);
  // Fractions above 127 clamp to the last entry instead of reading entry 128.
  EXPECT_FLOAT_EQ(noteFrequencyAt(127.9f), noteTable()[127]);
  EXPECT_FLOAT_EQ(noteFrequencyAt(500.0f), noteTable()[127]);
  EXPECT_FLOAT_EQ(noteFrequencyAt(-3.0f), noteTable()[0]);
  // Halfway between two notes gives the mean of their entries.
  EXPECT_FLOAT_EQ(noteFrequencyAt(68.5f), 0.5f * (noteTable()[68] + noteTable()[69]));
}

TEST(EngineTables, WheelResponseFollowsItsCurve) {
  struct Case { float x, y; } cases[] = {
      {-0.5f, 0.0f}, {0.0f, 0.0f}, {0.45f, 0.075f}, {0.95f, 0.85f}, {1.0f, 1.0f}, {1.2f, 1.0f}, {NAN, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(wheelResponse(c.x), c.y, 1e-6f) << "x " << c.x;
}

TEST(EngineTables, BuiltTablesHoldTheirDefiningValues) {
  // The sine table has one entry more than its size, so sine[8192] can repeat sine[0] for
  // wrap-around reads.
  std::vector<float> a(kSemitoneTableSize), b(kSemitoneTableBSize), sine(kSineTableSize + 1),
      tangent(kTangentTableSize), velocity(kVelocityTableSize);
  buildSemitoneTable(a.data());
  buildSemitoneTableB(b.data());
  buildSineTable(sine.data());
  buildTangentTable(tangent.data());
  buildVelocityTable(velocity.data());
  // Entry 120 is 1 and 12 steps up doubles it. Entry 0 is 120 steps, or 10 octaves, below 1:
  // 1/1024.
  EXPECT_FLOAT_EQ(a[120], 1.0f);
  EXPECT_FLOAT_EQ(a[132], 2.0f);
  EXPECT_FLOAT_EQ(a[0], 1.0f / 1024.0f);
  // Entry 48 is 1, and 48 steps are 4 octaves, so entry 0 is 1/16.
  EXPECT_FLOAT_EQ(b[48], 1.0f);
  EXPECT_FLOAT_EQ(b[48 + 12], 2.0f);
  EXPECT_FLOAT_EQ(b[0], 1.0f / 16.0f);
  // Index 2048 is a quarter of the 8192-sample period, where the sine peaks.
  EXPECT_FLOAT_EQ(sine[2048], 1.0f);
  EXPECT_EQ(sine[8192], sine[0]);
  EXPECT_FLOAT_EQ(tangent[4096], 1.0f);
  EXPECT_FLOAT_EQ(velocity[127], 1.0f);
  EXPECT_TRUE(std::isfinite(tangent[8191]));
}

TEST(EngineTables, SharedTablesAreBuiltOnceWithTheBuildersValues) {
  std::vector<float> semitone(kSemitoneTableSize), sine(kSineTableSize + 1);
  buildSemitoneTable(semitone.data());
  buildSineTable(sine.data());
  // Repeated calls return the same pointer, and memcmp demands identical bits, not just near
  // values.
  EXPECT_EQ(sharedSineTable(), sharedSineTable());
  EXPECT_EQ(sharedSemitoneTable(), sharedSemitoneTable());
  EXPECT_EQ(std::memcmp(sharedSineTable(), sine.data(), sine.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(sharedSemitoneTable(), semitone.data(), semitone.size() * sizeof(float)), 0);
}

TEST(ModulationIds, SlotCountsByDestination) {
  // Destinations -1 and 69 both give 0 slots; the others give 1 or 6.
  struct Case { int destination, slots; } cases[] = {
      {-1, 0}, {0, 1}, {2, 6}, {8, 1}, {16, 6}, {18, 1}, {19, 1}, {25, 1}, {26, 6}, {33, 6},
      {36, 1}, {45, 6}, {46, 1}, {53, 1}, {54, 6}, {56, 6}, {61, 6}, {62, 6}, {63, 1}, {66, 1}, {68, 6}, {69, 0}};
  for (const Case& c : cases) EXPECT_EQ(modulationSlotCount(c.destination), c.slots) << c.destination;
}

}  // namespace
