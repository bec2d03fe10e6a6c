// The modulation matrix and the LFO as a user meets them: a sound whose rows
// route the LFO or the velocity to the cutoff, loaded into the built
// instrument through our test host, moves its spectral centroid at the LFO's
// rate (free or locked to the host's tempo) or with the strength of the
// notes; a sound with settings far outside their ranges still renders.

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <vector>

#include "plugin/model/ProgramRecord.h"
#include "tests/plugin/HostedSound.h"
#include "tests/support/SignalMeasures.h"
#include "tests/support/TestDataFolder.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::AudioChannels;
using lumo::host::HostSettings;
using lumo::host::VstHostedPlugin;
using lumo::plugin::ProgramRecord;

constexpr double kSampleRate = 44100.0;

// Matrix choices as the editor's menus offer them.
constexpr float kDestinationCutoff = 11.0f;
constexpr float kDestinationLfoRate = 25.0f;
constexpr float kDestinationLfoAmount = 26.0f;
constexpr float kSourceVelocity = 7.0f;
constexpr float kSourceLfo = 8.0f;
constexpr float kSourceModWheel = 4.0f;

// Parameter values of the LFO's rate knob.
constexpr float kRateTwoHertz = 0.4666667f;  // between 1 Hz (0.4) and 4 Hz (0.6)
constexpr float kOneCyclePerBeat = 0.5f;     // tempo ratio 1
constexpr float kTwoCyclesPerBeat = 0.62f;   // tempo ratio 2

// The shared saw sound with a sine LFO and the matrix open.
void sawSound(ProgramRecord& r) {
  lumo::testing::sawSound(r);
  r.lfoWaveExt = 0.0f;  // sine
  r.modulationMatrixOpen = 1.0f;
}

class HostedModulation : public ::testing::Test {
 protected:
  // A fresh instance whose sound is the default sound changed by `edit`,
  // restored through the state chunk; one note held for `seconds`.
  AudioChannels play(const std::function<void(ProgramRecord&)>& edit, int velocity, double seconds,
                     double tempo = 120.0) {
    HostSettings settings;
    settings.tempo = tempo;
    VstHostedPlugin host(settings);
    EXPECT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
    host.open();
    ProgramRecord record = lumo::testing::currentSound(host);
    edit(record);
    lumo::testing::restoreSound(host, record);
    host.scheduleMidi(0, 0x90, 48, std::uint8_t(velocity));
    AudioChannels out;
    host.render(std::int64_t(seconds * kSampleRate), out);
    return out;
  }

  lumo::testing::TestDataFolder data;
};

// Spectral centroid in Hz every 10 ms, over Hann windows of 2048 samples,
// from `fromSeconds` on.
std::vector<double> centroidTrack(const std::vector<float>& signal, double fromSeconds) {
  constexpr int kOrder = 11;
  constexpr int kSize = 1 << kOrder;
  constexpr std::size_t kHop = 441;
  juce::dsp::FFT fft(kOrder);
  std::vector<float> frame(2 * kSize);
  std::vector<double> track;
  for (std::size_t from = std::size_t(fromSeconds * kSampleRate); from + kSize <= signal.size(); from += kHop) {
    std::fill(frame.begin(), frame.end(), 0.0f);
    for (int i = 0; i < kSize; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSize);
      frame[std::size_t(i)] = float(signal[from + std::size_t(i)] * hann);
    }
    fft.performFrequencyOnlyForwardTransform(frame.data());
    double weighted = 0.0, total = 0.0;
    for (int bin = 1; bin < kSize / 2; ++bin) {
      weighted += frame[std::size_t(bin)] * bin * kSampleRate / kSize;
      total += frame[std::size_t(bin)];
    }
    track.push_back(total > 0.0 ? weighted / total : 0.0);
  }
  return track;
}

double centroidSpread(const std::vector<double>& track) {
  double low = track.front(), high = track.front();
  for (double c : track) low = std::min(low, c), high = std::max(high, c);
  return high / low;
}

struct SwingCase {
  const char* name;
  float sync;
  float rate;  // the rate knob
  double tempo;
  double hz;
};

TEST_F(HostedModulation, AnLfoRoutedToTheCutoffSwingsTheCentroidAtItsRate) {
  const SwingCase cases[] = {
      {"sine at 2 Hz", 0.0f, kRateTwoHertz, 120.0, 2.0},
      {"one cycle per beat at 120 BPM", 1.0f, kOneCyclePerBeat, 120.0, 2.0},
      {"two cycles per beat at 90 BPM", 1.0f, kTwoCyclesPerBeat, 90.0, 3.0},
  };
  for (const SwingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioChannels out = play(
        [&](ProgramRecord& r) {
          sawSound(r);
          r.lfoSync = c.sync;
          r.lfoRate = c.rate;
          r.modulation[0] = {kDestinationCutoff, kSourceLfo, 0.754f};  // about +-1 octave
        },
        100, 4.0, c.tempo);
    const std::vector<double> track = centroidTrack(out[0], 0.2);
    EXPECT_GT(centroidSpread(track), 1.3) << "the centroid moves";
    EXPECT_NEAR(lumo::testing::crossingFrequency(track, 100.0), c.hz, c.hz * 0.02);
  }
}

TEST_F(HostedModulation, WithoutARouteTheLfoLeavesTheCentroidStill) {
  const AudioChannels out = play(
      [](ProgramRecord& r) {
        sawSound(r);
        r.lfoRate = kRateTwoHertz;
        r.modulation[0] = {kDestinationCutoff, kSourceLfo, 0.754f};
        r.modulationMatrixOpen = 0.0f;  // the matrix closed routes nothing
      },
      100, 2.0);
  EXPECT_LT(centroidSpread(centroidTrack(out[0], 0.2)), 1.02);
}

TEST_F(HostedModulation, VelocityRoutedToTheCutoffMakesHardNotesBrighter) {
  auto centroidAt = [&](int velocity) {
    const AudioChannels out = play(
        [](ProgramRecord& r) {
          sawSound(r);
          r.modulation[3] = {kDestinationCutoff, kSourceVelocity, 0.9f};
        },
        velocity, 1.0);
    const std::vector<double> track = centroidTrack(out[0], 0.3);
    double sum = 0.0;
    for (double c : track) sum += c;
    return sum / double(track.size());
  };
  const double hard = centroidAt(127), soft = centroidAt(25);
  EXPECT_GT(hard, soft * 1.5) << hard << " Hz against " << soft << " Hz";
}

TEST_F(HostedModulation, HostileSettingsInTheChunkRenderFiniteOutput) {
  // Rates, amounts, choices and wave far outside their ranges, every row on
  // the LFO's own rate and amount or on the cutoff, the tempo as huge.
  for (float hostile : {1e30f, -1e30f}) {
    SCOPED_TRACE(hostile);
    const AudioChannels out = play(
        [&](ProgramRecord& r) {
          sawSound(r);
          r.lfoRate = hostile;
          r.lfoSync = 1.0f;
          r.lfoWaveExt = hostile;
          r.modulationWheel = 1.0f;
          const float destinations[] = {kDestinationLfoRate, kDestinationLfoAmount, kDestinationCutoff, hostile};
          const float sources[] = {kSourceLfo, kSourceModWheel, kSourceVelocity, hostile};
          for (int row = 0; row < 8; ++row)
            r.modulation[row] = {destinations[row % 4], sources[(row / 2) % 4], hostile};
        },
        127, 2.0, std::fabs(hostile));
    for (const auto& channel : out) {
      const lumo::host::ChannelStats stats = lumo::host::measure(channel);
      EXPECT_EQ(stats.nonFinite, 0);
      EXPECT_LT(stats.peak, 100.0);
    }
  }
}

}  // namespace
