// The arpeggiator and the motion recorder as a user hears them through the
// built instrument in our test host: a held chord becomes a pattern of
// pitches on the host's tempo; a knob moved while a key is held is recorded
// into the sound, saved with it, and played back as a move of the sound.

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "plugin/model/ProgramRecord.h"
#include "tests/plugin/HostedSound.h"
#include "tests/support/SignalMeasures.h"
#include "tests/support/TestDataFolder.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::AudioChannels;
using lumo::host::HostSettings;
using lumo::host::VstHostedPlugin;
using lumo::plugin::ProgramRecord;

constexpr double kArpSampleRate = 44100.0;
constexpr double kBlockSeconds = 44.0 / kArpSampleRate;
constexpr float kCutoffChoice = 11.0f;  // a route's destination: the filter cutoff

// The shared saw sound, every voice at the same place in the stereo field.
void centredSawSound(ProgramRecord& r) {
  lumo::testing::sawSound(r);
  r.voiceDetune = 0.0f;
}

struct Session {
  lumo::testing::TestDataFolder data;
  VstHostedPlugin host;

  // A fresh instance whose sound is the default sound changed by `edit`, restored through the chunk.
  explicit Session(const std::function<void(ProgramRecord&)>& edit) : host(HostSettings{}) {
    EXPECT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
    host.open();
    ProgramRecord record = current();
    edit(record);
    lumo::testing::restoreSound(host, record);
  }
  ProgramRecord current() { return lumo::testing::currentSound(host); }
};

// ---- Arpeggiator ----

struct Note {
  double onset;  // seconds
  double hz;
};

// Notes of a signal made of separate decaying tones: an onset is the first
// sample above a ten-thousandth of the peak after at least 5 ms below it; the
// pitch comes from the upward zero crossings of the 40 ms that follow.
std::vector<Note> notesOf(const std::vector<float>& signal) {
  const std::size_t ms = std::size_t(kArpSampleRate / 1000.0);
  float peak = 0.0f;
  for (float s : signal) peak = std::max(peak, std::fabs(s));
  const float floor = peak / 10000.0f;
  std::vector<Note> notes;
  std::size_t quietRun = 5 * ms;  // the signal starts quiet
  for (std::size_t i = 0; i < signal.size(); ++i) {
    if (std::fabs(signal[i]) < floor) {
      ++quietRun;
      continue;
    }
    if (quietRun >= 5 * ms && i + 40 * ms <= signal.size()) {
      std::vector<double> segment(signal.begin() + long(i + 2 * ms), signal.begin() + long(i + 40 * ms));
      notes.push_back({double(i) / kArpSampleRate, lumo::testing::crossingFrequency(segment, kArpSampleRate)});
    }
    quietRun = 0;
  }
  return notes;
}

TEST(ArpeggiatorHosted, AChordBecomesAPatternOfPitchesOnTheHostTempo) {
  // Keys 60 64 67, up, two octaves, one note per sixteenth at 120 BPM.
  Session session([](ProgramRecord& r) {
    centredSawSound(r);
    r.ampSustain = 0.0f;
    r.ampDecay = 0.2f;  // 40 ms: each note dies away before the next
    r.releaseOn = 0.0f;
    r.arpPlay = 1.0f;
    r.arpSync = 1.0f;
    r.arpSpeed = 0.735f;  // tempo x 4
    r.arpOctave = 0.3f;   // two octaves
    r.arpMode = 0.9f;     // up
    r.arpRepeat = 0.0f;
    r.arpHold = 0.0f;
  });
  // The keys go down once the sound is loaded (switching the arpeggiator on drops pending notes).
  constexpr std::int64_t kKeysFrame = 2048;
  for (std::uint8_t key : {60, 64, 67}) session.host.scheduleMidi(kKeysFrame, 0x90, key, 100);
  AudioChannels out;
  session.host.render(kKeysFrame + std::int64_t(2.2 * kArpSampleRate), out);
  out[0].erase(out[0].begin(), out[0].begin() + kKeysFrame);

  const std::vector<Note> notes = notesOf(out[0]);
  ASSERT_GE(notes.size(), 16u);
  const double expected[6] = {261.63, 329.63, 392.0, 523.25, 659.26, 783.99};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(notes[i].hz, expected[i % 6], expected[i % 6] * 0.01);
    if (i == 0) {
      // The keys fall inside an engine block: the note starts at the next
      // block boundary, and the first sound of a quiet voice chain is a
      // block later still.
      EXPECT_LT(notes[i].onset, 2.0 * kBlockSeconds);
    } else {
      EXPECT_NEAR(notes[i].onset - notes[i - 1].onset, 0.125, (i == 1 ? 2.01 : 1.01) * kBlockSeconds);
    }
  }
}

// ---- Motion recorder ----

// Spectral centroid in Hz of 2048 samples from `atSeconds`, under a Hann window.
double centroidAt(const std::vector<float>& signal, double atSeconds) {
  constexpr int kOrder = 11;
  constexpr int kSize = 1 << kOrder;
  juce::dsp::FFT fft(kOrder);
  std::vector<float> frame(2 * kSize, 0.0f);
  const std::size_t from = std::size_t(atSeconds * kArpSampleRate);
  for (int i = 0; i < kSize; ++i)
    frame[std::size_t(i)] = float(signal[from + std::size_t(i)] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSize)));
  fft.performFrequencyOnlyForwardTransform(frame.data());
  double weighted = 0.0, total = 0.0;
  for (int bin = 1; bin < kSize / 2; ++bin) {
    weighted += frame[std::size_t(bin)] * bin * kArpSampleRate / kSize;
    total += frame[std::size_t(bin)];
  }
  return total > 0.0 ? weighted / total : 0.0;
}

// Mean centroid of the windows every 10 ms over `seconds` from `from`.
double meanCentroid(const std::vector<float>& signal, double from, double seconds) {
  double sum = 0.0;
  int count = 0;
  for (double t = from; t <= from + seconds + 1e-9; t += 0.01, ++count) sum += centroidAt(signal, t);
  return sum / count;
}

TEST(MotionRecorderHosted, AKnobMovedWhileAKeyIsHeldIsRecordedAndPlayedBack) {
  // Record: the cutoff knob swept from 0 to 1 over 3 s while a key is held.
  constexpr double kSweepSeconds = 3.0;
  ProgramRecord recorded;
  {
    Session session([](ProgramRecord& r) {
      centredSawSound(r);
      r.motionRecorderOn = 1.0f;
      r.curves[0].recordArm = 0.75f;
      r.curves[0].destination = 32.0f;  // no route while recording
    });
    session.host.scheduleMidi(0, 0x90, 48, 100);
    session.host.scheduleMidi(std::int64_t(kSweepSeconds * kArpSampleRate), 0x80, 48, 0);
    AudioChannels out;
    const int hostBlock = session.host.settings().blockSize;
    for (std::int64_t frame = 0; frame < std::int64_t((kSweepSeconds + 0.5) * kArpSampleRate); frame += hostBlock) {
      session.host.setParameter(lumo::plugin::CUT_OFF, std::min(1.0f, float(double(frame) / (kSweepSeconds * kArpSampleRate))));
      session.host.render(hostBlock, out);
    }
    recorded = session.current();
  }

  // On the record: each point holds the knob's value (less 0.5) when the pass reached it.
  const lumo::plugin::MotionCurve& curve = recorded.curves[0];
  const double pointsPerSecond = 0.024 / kBlockSeconds;
  const int lastPoint = int(kSweepSeconds * pointsPerSecond);  // 72
  for (int p = 1; p < lastPoint; ++p) {
    const double knob = double(p) / pointsPerSecond / kSweepSeconds;
    ASSERT_NEAR(curve.points[p], knob - 0.5, 0.02) << p;
  }
  for (int p = lastPoint + 1; p < 384; ++p) ASSERT_EQ(curve.points[p], curve.points[lastPoint + 1]) << p;
  EXPECT_NEAR(curve.stopMarker, lastPoint * 2.0 / 384.0 - 1.0, 0.02) << "the pass's end is the stop marker";
  EXPECT_EQ(curve.recordArm, 0.0f) << "the track went back to playing";

  // Play back: the same curve routed to the cutoff of a sound whose knob stays put.
  auto play = [&](float destination) {
    ProgramRecord sound = recorded;
    sound.cutoff = 0.3f;
    sound.curves[0].destination = destination;
    Session session([&](ProgramRecord& r) { r = sound; });
    session.host.scheduleMidi(0, 0x90, 48, 100);
    AudioChannels out;
    session.host.render(std::int64_t(4.5 * kArpSampleRate), out);
    return out[0];
  };
  const std::vector<float> moved = play(kCutoffChoice);
  const std::vector<float> still = play(32.0f);
  // The knob's scale is exponential: the centroid climbs slowly, then fast.
  const double times[] = {0.5, 1.5, 2.0, 2.5, 2.9};
  for (int i = 1; i < 5; ++i)
    EXPECT_GT(meanCentroid(moved, times[i], 0.1), meanCentroid(moved, times[i - 1], 0.1) * 1.08)
        << "the sweep is heard, at " << times[i];
  const double held = meanCentroid(moved, 3.8, 0.5);
  EXPECT_GT(held, meanCentroid(moved, 0.5, 0.1) * 4.0);
  EXPECT_NEAR(meanCentroid(moved, 3.2, 0.5), held, held * 0.03) << "after the stop marker the last value holds";
  EXPECT_NEAR(meanCentroid(still, 0.3, 0.1), meanCentroid(still, 2.4, 0.1), meanCentroid(still, 2.4, 0.1) * 0.02)
      << "without a route the curve moves nothing";
}

}  // namespace
