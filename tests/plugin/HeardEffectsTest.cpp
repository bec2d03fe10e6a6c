// The master-bus effects as a user hears them through the built instrument:
// the chorus widens the stereo image, the stereo delay repeats a note at its
// set time, moving the vocal filter's cursor (by hand or through a matrix
// row) changes the vowel colour, and a chunk with hostile effect settings
// still renders finite, bounded sound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/model/ProgramRecord.h"
#include "plugin/model/ValueCurves.h"
#include "tests/engine/EffectsTestSupport.h"
#include "tests/support/TestDataFolder.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::AudioChannels;
using lumo::host::VstHostedPlugin;
using lumo::plugin::ProgramRecord;

constexpr long kNoteFrame = 4410;  // 100 ms in: the effects' smoothed levels have settled

// A record field of the chunk, by its place in the record.
#define FIELD(name) offsetof(ProgramRecord, name)

class HeardEffects : public ::testing::Test {
 protected:
  struct Setting {
    std::size_t offset;
    float value;
  };

  // A fresh instance with the given record fields changed in its chunk,
  // playing one note from kNoteFrame for `noteFrames` frames; renders `frames`.
  AudioChannels play(const std::vector<Setting>& settings, long frames, long noteFrames = 88200,
                     int note = 48, int velocity = 100) {
    VstHostedPlugin host;
    EXPECT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
    host.open();
    std::vector<std::uint8_t> chunk = host.getChunk();
    for (const Setting& s : settings) std::memcpy(chunk.data() + s.offset, &s.value, sizeof(float));
    EXPECT_EQ(host.setChunk(chunk), 0);
    host.scheduleMidi(kNoteFrame, 0x90, std::uint8_t(note), std::uint8_t(velocity));
    host.scheduleMidi(kNoteFrame + noteFrames, 0x80, std::uint8_t(note), 0);
    AudioChannels out;
    host.render(frames, out);
    return out;
  }

  // The energy within 10 % of highHz over that within 10 % of lowHz, in dB,
  // of a power spectrum of 8192 points at 44.1 kHz.
  static double bandRatioDb(const std::vector<double>& p, double lowHz, double highHz) {
    auto energy = [&](double centre) {
      double e = 0.0;
      for (std::size_t i = 0; i < p.size(); ++i) {
        const double f = double(i) * 44100.0 / 8192.0;
        if (f > centre * 0.9 && f < centre * 1.1) e += p[i];
      }
      return e;
    };
    return 10.0 * std::log10(energy(highHz) / energy(lowHz));
  }

  static double correlation(const std::vector<float>& a, const std::vector<float>& b, std::size_t from) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = from; i < a.size(); ++i) {
      ab += double(a[i]) * b[i];
      aa += double(a[i]) * a[i];
      bb += double(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
  }

  lumo::testing::TestDataFolder data;
};

TEST_F(HeardEffects, ChorusOnWidensTheStereoImage) {
  const AudioChannels dry = play({}, 88200);
  const AudioChannels wide = play({{FIELD(chorusOn), 1.0f}, {FIELD(chorusType), 1.0f}}, 88200);
  ASSERT_GT(lumo::host::measure(dry[0]).rms, 1e-3) << "the note sounds";
  EXPECT_GT(correlation(dry[0], dry[1], kNoteFrame), 0.9999) << "one centred voice: left follows right";
  EXPECT_LT(correlation(wide[0], wide[1], 44100), 0.9) << "with the chorus the sides differ";
}

TEST_F(HeardEffects, StereoDelayRepeatsAShortNoteAtItsSetTime) {
  const float knob = 0.3f;  // "Delay Time" knob position of both sides
  const double timeMs = lumo::plugin::curves::delayTimeMs(knob);
  const AudioChannels dry = play({}, 22050, 2205);  // 50 ms
  const AudioChannels echoed = play({{FIELD(delayOn), 1.0f},
                                     {FIELD(delayWet), 1.0f},  // the repeat alone
                                     {FIELD(delayTimeLeft), knob},
                                     {FIELD(delayTimeRight), knob},
                                     {FIELD(delayFeedbackLeft), 0.0f},
                                     {FIELD(delayFeedbackRight), 0.0f}},
                                    44100, 2205);
  const long onset = lumo::test::firstAbove(dry[0], 1e-4f);
  const long repeat = lumo::test::firstAbove(echoed[0], 1e-4f);
  ASSERT_GT(onset, 0);
  ASSERT_GT(repeat, onset);
  // The whole samples of the time, plus one.
  EXPECT_EQ(repeat - onset, long(timeMs * 44.1) + 1) << timeMs << " ms";
  EXPECT_NEAR(double(repeat - onset) / 44.1, timeMs, 0.1);
}

TEST_F(HeardEffects, MovingTheVocalCursorChangesTheVowelColour) {
  // A bright held note through the vocal filter, the cursor on "A" and then on "I".
  auto vowel = [&](float x, float y) {
    const AudioChannels out = play({{FIELD(formantFilterOn), 1.0f},
                                    {FIELD(formantDryWet), 1.0f},
                                    {FIELD(formantQ), 0.7f},
                                    {FIELD(formantLfoOn), 0.0f},
                                    {FIELD(formantX), x},
                                    {FIELD(formantY), y}},
                                   44100 + 8192 * 4, 88200, 36);
    const std::vector<float> held(out[0].begin() + 44100, out[0].end());
    return lumo::test::averagedPowerSpectrum(held, 13);
  };
  const std::vector<double> a = vowel(0.5f, 0.1f);  // the record's place of "A": F1 800, F2 1150 Hz
  const std::vector<double> i = vowel(0.7f, 0.7f);  // "I": F1 270, F2 2140 Hz
  // "I" carries its energy at 2140 Hz rather than at 800 Hz; "A" the other way round.
  EXPECT_GT(bandRatioDb(i, 800.0, 2140.0), 10.0);
  EXPECT_LT(bandRatioDb(a, 800.0, 2140.0), -10.0);
}

TEST_F(HeardEffects, VelocityThroughAMatrixRowMovesTheVocalCursor) {
  // The cursor on "A" (0.5, 0.1); row 1 adds the velocity to its Y, so a hard
  // note sounds between "I" and "O" (F1 270 and 450 Hz), a soft one stays on "A"
  // (F1 800 Hz).
  constexpr float kVocalFilterY = 35.0f;  // the matrix's destination choice
  constexpr float kVelocity = 7.0f;       // the matrix's source choice
  auto spectrum = [&](int velocity) {
    const AudioChannels out = play({{FIELD(formantFilterOn), 1.0f},
                                    {FIELD(formantDryWet), 1.0f},
                                    {FIELD(formantQ), 0.7f},
                                    {FIELD(formantLfoOn), 0.0f},
                                    {FIELD(formantX), 0.5f},
                                    {FIELD(formantY), 0.1f},
                                    {FIELD(modulationMatrixOpen), 1.0f},
                                    {FIELD(modulation[0].destination), kVocalFilterY},
                                    {FIELD(modulation[0].source), kVelocity},
                                    {FIELD(modulation[0].amount), 1.0f}},  // +1
                                   44100 + 8192 * 4, 88200, 36, velocity);
    const std::vector<float> held(out[0].begin() + 44100, out[0].end());
    return lumo::test::averagedPowerSpectrum(held, 13);
  };
  const double soft = bandRatioDb(spectrum(8), 360.0, 800.0);
  const double hard = bandRatioDb(spectrum(127), 360.0, 800.0);
  // Measured: +8 dB soft, -36 dB hard.
  EXPECT_GT(soft, 3.0) << "a soft note keeps the first formant of A";
  EXPECT_LT(hard, -20.0) << "a hard note moves the first formant down";
}

TEST_F(HeardEffects, HostileEffectSettingsFromAChunkStayFiniteAndBounded) {
  const AudioChannels out = play({{FIELD(chorusOn), 1.0f},
                                  {FIELD(chorusType), 1.0f},
                                  {FIELD(chorusDepth), -3.0f},
                                  {FIELD(chorusSpeed), 1e30f},
                                  {FIELD(chorusDryWet), 5.0f},
                                  {FIELD(delayOn), 1.0f},
                                  {FIELD(delayWet), 5.0f},
                                  {FIELD(delayTimeLeft), -1.0f},
                                  {FIELD(delayTimeRight), -30.0f},
                                  {FIELD(delayFeedbackLeft), 5.0f},
                                  {FIELD(delayFeedbackRight), -5.0f},
                                  {FIELD(formantFilterOn), 1.0f},
                                  {FIELD(formantLfoOn), 1.0f},
                                  {FIELD(formantLfoRate), 1e30f},
                                  {FIELD(formantQ), -3.0f},
                                  {FIELD(formantDryWet), 7.0f},
                                  {FIELD(formantX), -1e30f},
                                  {FIELD(formantY), 1e30f},
                                  {FIELD(formantAX), 3.0f}},
                                 3 * 44100);
  for (const auto& channel : out) {
    const auto stats = lumo::host::measure(channel);
    EXPECT_EQ(stats.nonFinite, 0);
    EXPECT_GT(stats.rms, 0.0) << "it still sounds";
    // Feedback is held below 1: the loop gains at most 100 times.
    EXPECT_LT(stats.peak, 100.0);
  }
}

}  // namespace
