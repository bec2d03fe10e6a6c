// Every descriptor of the parameter table must point at the record field that
// carries its id name: the two tables are written separately and a slip in
// either silently mixes up two sounds' parameters.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>

#include "plugin/model/ParameterTable.h"

namespace lumo::plugin {
namespace {

// Pairs a parameter index with the offsetof of the record field that carries its id name.
struct FieldOfParameter {
  int index;
  std::size_t offset;
};

// Each entry is checked three ways in RecordFieldsMatchTheirIdNames. Modulation slots and curve
// settings are not listed here; their own tests cover them by computed offsets.
constexpr FieldOfParameter kRecordFields[] = {
    {VOLUME, offsetof(ProgramRecord, volume)},
    {PORTAMENTO, offsetof(ProgramRecord, glideTime)},
    {TUNE, offsetof(ProgramRecord, tune)},
    {DETUNE_VOIES, offsetof(ProgramRecord, voiceDetune)},
    {SPEED_CHORUS, offsetof(ProgramRecord, chorusSpeed)},
    {DEPTH_CHORUS, offsetof(ProgramRecord, chorusDepth)},
    {DRY_WET_CHORUS, offsetof(ProgramRecord, chorusDryWet)},
    {SPEED_DELAI_LEFT, offsetof(ProgramRecord, delayTimeLeft)},
    {DEPTH_DELAI_LEFT, offsetof(ProgramRecord, delayFeedbackLeft)},
    {SPEED_DELAI_RIGHT, offsetof(ProgramRecord, delayTimeRight)},
    {DEPTH_DELAI_RIGHT, offsetof(ProgramRecord, delayFeedbackRight)},
    {DRY_WET_DELAI, offsetof(ProgramRecord, delayWet)},
    {PITCH_WHEEL_CONTROL, offsetof(ProgramRecord, pitchWheel)},
    {MODULATION_WHEEL_CONTROL, offsetof(ProgramRecord, modulationWheel)},
    {FOOT_WHEEL_CONTROL, offsetof(ProgramRecord, expressionPedal)},
    {MIXE_MODULATION, offsetof(ProgramRecord, mixModulation)},
    {FINE_OSC2, offsetof(ProgramRecord, osc2Fine)},
    {FINE_OSC3, offsetof(ProgramRecord, osc3Fine)},
    {LEVEL_OSC1, offsetof(ProgramRecord, osc1Level)},
    {LEVEL_OSC2, offsetof(ProgramRecord, osc2Level)},
    {LEVEL_OSC3, offsetof(ProgramRecord, osc3Level)},
    {WIDTH_OSC1, offsetof(ProgramRecord, osc1Width)},
    {WIDTH_OSC2, offsetof(ProgramRecord, osc2Width)},
    {WIDTH_OSC3, offsetof(ProgramRecord, osc3Width)},
    {LEVEL_NOISE, offsetof(ProgramRecord, noiseLevel)},
    {LEVEL_EXT, offsetof(ProgramRecord, externalLevel)},
    {CUT_OFF, offsetof(ProgramRecord, cutoff)},
    {EMPHASIS, offsetof(ProgramRecord, emphasis)},
    {AMOUNT, offsetof(ProgramRecord, contourAmount)},
    {TEMPS_ATTAQUE_VCF, offsetof(ProgramRecord, filterAttack)},
    {TEMPS_DECAY_VCF, offsetof(ProgramRecord, filterDecay)},
    {LEVEL_SUSTAIN_VCF, offsetof(ProgramRecord, filterSustain)},
    {TEMPS_ATTAQUE_VCA, offsetof(ProgramRecord, ampAttack)},
    {TEMPS_DECAY_VCA, offsetof(ProgramRecord, ampDecay)},
    {LEVEL_SUSTAIN_VCA, offsetof(ProgramRecord, ampSustain)},
    {LFO_RATE, offsetof(ProgramRecord, lfoRate)},
    {FORMANT_LISTENER_X, offsetof(ProgramRecord, formantX)},
    {FORMANT_LISTENER_Y, offsetof(ProgramRecord, formantY)},
    {FORMANT_DRY_WET, offsetof(ProgramRecord, formantDryWet)},
    {FORMANT_Q, offsetof(ProgramRecord, formantQ)},
    {ON_GLIDE, offsetof(ProgramRecord, glideOn)},
    {ON_RELEASE, offsetof(ProgramRecord, releaseOn)},
    {PEDAL_GLIDE, offsetof(ProgramRecord, pedalGlide)},
    {PEDAL_RELEASE, offsetof(ProgramRecord, pedalRelease)},
    {ON_A440, offsetof(ProgramRecord, testTone)},
    {ARP_MODE, offsetof(ProgramRecord, arpMode)},
    {ARP_SPEED, offsetof(ProgramRecord, arpSpeed)},
    {ARP_SYNC, offsetof(ProgramRecord, arpSync)},
    {ARP_HOLD, offsetof(ProgramRecord, arpHold)},
    {ARP_OCTAVE, offsetof(ProgramRecord, arpOctave)},
    {ARP_PLAY, offsetof(ProgramRecord, arpPlay)},
    {ARP_REPEAT, offsetof(ProgramRecord, arpRepeat)},
    {ON_CHORUS, offsetof(ProgramRecord, chorusOn)},
    {TYPE_CHORUS, offsetof(ProgramRecord, chorusType)},
    {ON_DELAI, offsetof(ProgramRecord, delayOn)},
    {SYNC_DELAI, offsetof(ProgramRecord, delaySync)},
    {PITCH_BEND_COARSE, offsetof(ProgramRecord, pitchBendRange)},
    {PITCH_BEND_ACTIF, offsetof(ProgramRecord, pitchBendActive)},
    {TRAPPE_MODUL, offsetof(ProgramRecord, modulationMatrixOpen)},
    {BANK_POSITION, offsetof(ProgramRecord, bankPosition)},
    {SUB_BANK_POSITION, offsetof(ProgramRecord, subBankPosition)},
    {PRESET_POSITION, offsetof(ProgramRecord, presetPosition)},
    {RANGE_OSC1, offsetof(ProgramRecord, osc1Range)},
    {RANGE_OSC2, offsetof(ProgramRecord, osc2Range)},
    {RANGE_OSC3, offsetof(ProgramRecord, osc3Range)},
    {WAVE_OSC1, offsetof(ProgramRecord, osc1Wave)},
    {WAVE_OSC2, offsetof(ProgramRecord, osc2Wave)},
    {WAVE_OSC3, offsetof(ProgramRecord, osc3Wave)},
    {ACCORD_OSC2, offsetof(ProgramRecord, osc2Coarse)},
    {ACCORD_OSC3, offsetof(ProgramRecord, osc3Coarse)},
    {KEYB_OSC3, offsetof(ProgramRecord, osc3Keyboard)},
    {MODUL_OSC, offsetof(ProgramRecord, oscModulation)},
    {SYNCHRO_OSC1, offsetof(ProgramRecord, osc1Sync)},
    {ON_OSC1, offsetof(ProgramRecord, osc1On)},
    {ON_OSC2, offsetof(ProgramRecord, osc2On)},
    {ON_OSC3, offsetof(ProgramRecord, osc3On)},
    {ON_NOISE, offsetof(ProgramRecord, noiseOn)},
    {ON_EXT, offsetof(ProgramRecord, externalOn)},
    {ON_ROSE, offsetof(ProgramRecord, pinkNoise)},
    {MODUL_FILTRE, offsetof(ProgramRecord, filterModulation)},
    {KEYB_FOLLOW1_ON, offsetof(ProgramRecord, keyboardFollow1)},
    {KEYB_FOLLOW2_ON, offsetof(ProgramRecord, keyboardFollow2)},
    {MODE_ZONE, offsetof(ProgramRecord, notePriority)},
    {MODE_LEGATO, offsetof(ProgramRecord, legatoMode)},
    {POLY_ON, offsetof(ProgramRecord, polyOn)},
    {UNISSON_ON, offsetof(ProgramRecord, unisonOn)},
    {NBR_VOIES, offsetof(ProgramRecord, voiceCount)},
    {CANAL_MIDI, offsetof(ProgramRecord, midiChannel)},
    {SOFT_DIST, offsetof(ProgramRecord, softClip)},
    {LFO_WAVE, offsetof(ProgramRecord, lfoWave)},
    {LFO_SYNC, offsetof(ProgramRecord, lfoSync)},
    {KEYB_OSC2, offsetof(ProgramRecord, osc2Keyboard)},
    {FORMANT_A_X, offsetof(ProgramRecord, formantAX)},
    {FORMANT_A_Y, offsetof(ProgramRecord, formantAY)},
    {FORMANT_E_X, offsetof(ProgramRecord, formantEX)},
    {FORMANT_E_Y, offsetof(ProgramRecord, formantEY)},
    {FORMANT_I_X, offsetof(ProgramRecord, formantIX)},
    {FORMANT_I_Y, offsetof(ProgramRecord, formantIY)},
    {FORMANT_O_X, offsetof(ProgramRecord, formantOX)},
    {FORMANT_O_Y, offsetof(ProgramRecord, formantOY)},
    {FORMANT_U_X, offsetof(ProgramRecord, formantUX)},
    {FORMANT_U_Y, offsetof(ProgramRecord, formantUY)},
    {FORMANT_LFO_RATE, offsetof(ProgramRecord, formantLfoRate)},
    {FORMANT_LFO_ON, offsetof(ProgramRecord, formantLfoOn)},
    {LFO_WAVE_EXT, offsetof(ProgramRecord, lfoWaveExt)},
    {ON_FORMANT_FILTER, offsetof(ProgramRecord, formantFilterOn)},
    {ON_MOTION_RECORDER, offsetof(ProgramRecord, motionRecorderOn)},
};

// Curve settings by their place in the MotionCurve block.
constexpr std::size_t kCurveSettingOffsets[] = {
    offsetof(MotionCurve, destination), offsetof(MotionCurve, startMarker),
    offsetof(MotionCurve, stopMarker),  offsetof(MotionCurve, setting4),
    offsetof(MotionCurve, setting5),    offsetof(MotionCurve, loop),
    offsetof(MotionCurve, quantisation), offsetof(MotionCurve, readSpeed),
    offsetof(MotionCurve, read),        offsetof(MotionCurve, recordArm),
    offsetof(MotionCurve, amount)};

class DescriptorLocation : public ::testing::Test {
 protected:
  // Builds the table before each test; without it every find() would return null.
  void SetUp() override { table.build(); }

  // Byte offset that setValue touches, found by writing a marker into a
  // zeroed record (a marker inside every parameter's range, which setValue holds to).
  long writtenOffset(int index) const {
    // In a zeroed record the only 0.8125 is the one setValue wrote. 0.8125 is 13/16, which is
    // exact in binary, so the equality test is exact.
    ProgramRecord record{};
    table.setValue(index, 0.8125f, record);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // Only 4-aligned words are scanned. A write that was dropped, or one to an unaligned offset,
    // yields -1.
    for (std::size_t offset = 0; offset + 4 <= sizeof record; offset += 4) {
      float value;
      std::memcpy(&value, bytes + offset, 4);
      // Returns the first matching word in byte order.
      if (value == 0.8125f) return static_cast<long>(offset);
    }
    return -1;
  }

  ParameterTable table;
};

// Checks each listed field three ways: it is not a modulation slot (slot -1), its stored
// recordOffset is right, and setValue really writes there. The last check would fail for a
// descriptor whose offset is right but whose write lands elsewhere.
TEST_F(DescriptorLocation, RecordFieldsMatchTheirIdNames) {
  for (const FieldOfParameter& field : kRecordFields) {
    const ParameterDescriptor* d = table.find(field.index);
    ASSERT_NE(d, nullptr) << field.index;
    EXPECT_EQ(d->slot, -1) << field.index;
    EXPECT_EQ(d->recordOffset, static_cast<long>(field.offset)) << field.index;
    EXPECT_EQ(writtenOffset(field.index), static_cast<long>(field.offset)) << field.index;
  }
}

TEST_F(DescriptorLocation, ModulationSlotParameters) {
  for (int slot = 0; slot < kParameterSlotCount; ++slot) {
    // Slot s begins 12 bytes after slot s-1, counted from the modulation array.
    const long base = static_cast<long>(offsetof(ProgramRecord, modulation)) + 12L * slot;
    // Output and input indices step by 2 per slot, while amount indices step by 1. Slot 1's
    // destination lies at base + 12 and its source at base + 16.
    EXPECT_EQ(writtenOffset(MODULATION01_OUTPUT + 2 * slot), base + 0) << slot;
    EXPECT_EQ(writtenOffset(MODULATION01_INPUT + 2 * slot), base + 4) << slot;
    EXPECT_EQ(writtenOffset(MODULATION01_AMOUNT + slot), base + 8) << slot;
  }
}

TEST_F(DescriptorLocation, CurveSettingsFollowTheirCurve) {
  // Each curve spans 12 indices: its recorder index and then 11 settings starting at COURBE1_DEST
  // + 12 * curve.
  for (int curve = 0; curve < kMotionCurveCount; ++curve) {
    // The curve's block starts sizeof(MotionCurve) * curve bytes into the curves array.
    const long block = static_cast<long>(offsetof(ProgramRecord, curves) + sizeof(MotionCurve) * curve);
    const int first = COURBE1_DEST + 12 * curve;
    for (int setting = 0; setting < 11; ++setting)
      EXPECT_EQ(writtenOffset(first + setting), block + static_cast<long>(kCurveSettingOffsets[setting]))
          << "curve " << curve << " setting " << setting;
    // Writing to the recorder index changes no word of the record.
    EXPECT_EQ(writtenOffset(COURBE1_RECORDER + 12 * curve), -1) << "a curve has no single value";
  }
}

TEST_F(DescriptorLocation, EveryValueLiesInsideTheRecordFourAligned) {
  // A duplicate insert means two parameters write the same word.
  std::set<long> offsets;
  for (const ParameterDescriptor& d : table) {
    if (d.curveData) continue;
    const long offset = writtenOffset(d.index);
    EXPECT_TRUE(offsets.insert(offset).second) << "two parameters share byte " << offset;
    // ASSERT stops before the alignment and bounds checks run on -1.
    ASSERT_GE(offset, 0) << d.index;
    EXPECT_EQ(offset % 4, 0) << d.index;
    EXPECT_LE(offset + 4, static_cast<long>(sizeof(ProgramRecord))) << d.index;
  }
  // The 175 distinct words match the 179 descriptors minus the 4 curve-data ones counted in
  // ParameterTableTest.
  EXPECT_EQ(offsets.size(), 175u);
}

}  // namespace
}  // namespace lumo::plugin
