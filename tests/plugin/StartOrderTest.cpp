// The same state plays the same, whatever order a host uses to start an
// instance: fresh, told to take its program again, sent a parameter's own
// value (or every one's), restored from its own chunk, suspended and resumed,
// the sample rate given again or only after opening. Each order renders the
// same phrase bit for bit, for the start-up sound and for a sound restored
// from a chunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/TestDataFolder.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

namespace {

using lumo::host::AudioChannels;
using lumo::host::HostSettings;
using lumo::host::VstHostedPlugin;

constexpr double kRate = 48000.0;

void setRate(VstHostedPlugin& host, double rate) {
  host.dispatch(effMainsChanged, 0, 0);
  host.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  host.dispatch(effMainsChanged, 0, 1);
}

void ownValue(VstHostedPlugin& host, VstInt32 index) { host.setParameter(index, host.getParameter(index)); }

struct StartOrder {
  const char* name;
  double openRate;  // the rate the host opens the instance at
  std::function<void(VstHostedPlugin&)> after;
};

const StartOrder kOrders[] = {
    {"ProgramAgain", kRate, [](VstHostedPlugin& host) { host.dispatch(effSetProgram, 0, 0); }},
    {"TuneToItsOwnValue", kRate, [](VstHostedPlugin& host) { ownValue(host, 2); }},
    {"VoiceDetuneToItsOwnValue", kRate, [](VstHostedPlugin& host) { ownValue(host, 3); }},
    {"EveryParameterToItsOwnValue", kRate,
     [](VstHostedPlugin& host) {
       for (VstInt32 index = 0; index < host.numParams(); ++index) ownValue(host, index);
     }},
    {"OwnChunk", kRate, [](VstHostedPlugin& host) { host.setChunk(host.getChunk()); }},
    {"SuspendAndResume", kRate,
     [](VstHostedPlugin& host) {
       host.dispatch(effMainsChanged, 0, 0);
       host.dispatch(effMainsChanged, 0, 1);
     }},
    {"SameRateAgain", kRate, [](VstHostedPlugin& host) { setRate(host, kRate); }},
    {"RateOnlyAfterOpening", 44100.0, [](VstHostedPlugin& host) { setRate(host, kRate); }},
    {"AnotherRateFirst", 96000.0, [](VstHostedPlugin& host) { setRate(host, kRate); }},
    {"RateAfterOpeningThenProgramAgain", 44100.0,
     [](VstHostedPlugin& host) {
       setRate(host, kRate);
       host.dispatch(effSetProgram, 0, 0);
     }},
    {"ProgramAgainThenRateAfterOpening", 44100.0,
     [](VstHostedPlugin& host) {
       host.dispatch(effSetProgram, 0, 0);
       setRate(host, kRate);
     }},
};

class StartOrders : public ::testing::Test {
 protected:
  // Two overlapping notes rendered after the start (and the chunk, if any).
  static AudioChannels play(const StartOrder* order, const std::vector<std::uint8_t>& chunk) {
    HostSettings settings;
    settings.sampleRate = order != nullptr ? order->openRate : kRate;
    VstHostedPlugin host(settings);
    EXPECT_TRUE(host.load(LUMO_INSTRUMENT_PLUGIN)) << host.error();
    host.open();
    if (!chunk.empty()) host.setChunk(chunk);
    if (order != nullptr && order->after) order->after(host);
    host.scheduleMidi({{100, {0x90, 57, 100}}, {3000, {0x90, 64, 90}}, {9000, {0x80, 57, 0}}});
    AudioChannels out;
    host.render(12000, out);
    return out;
  }

  static void expectEveryOrderPlaysAsAFreshStart(const std::vector<std::uint8_t>& chunk) {
    const AudioChannels fresh = play(nullptr, chunk);
    ASSERT_GT(lumo::host::measure(fresh[0]).rms, 0.0) << "the phrase sounds";
    for (const StartOrder& order : kOrders) {
      SCOPED_TRACE(order.name);
      const AudioChannels out = play(&order, chunk);
      ASSERT_EQ(out.size(), fresh.size());
      for (std::size_t channel = 0; channel < out.size(); ++channel) {
        std::size_t first = 0;
        while (first < out[channel].size() && out[channel][first] == fresh[channel][first]) ++first;
        float largest = 0.0f;
        for (std::size_t i = first; i < out[channel].size(); ++i)
          largest = std::max(largest, std::fabs(out[channel][i] - fresh[channel][i]));
        EXPECT_EQ(first, out[channel].size())
            << "channel " << channel << " differs from sample " << first << " by up to " << largest;
      }
    }
  }

  lumo::testing::TestDataFolder data;
};

TEST_F(StartOrders, TheStartUpSoundPlaysTheSame) { expectEveryOrderPlaysAsAFreshStart({}); }

TEST_F(StartOrders, ARestoredSoundPlaysTheSame) {
  std::vector<std::uint8_t> chunk;
  {
    VstHostedPlugin source;
    ASSERT_TRUE(source.load(LUMO_INSTRUMENT_PLUGIN)) << source.error();
    source.open();
    source.setParameter(2, 0.55f);   // TUNE
    source.setParameter(3, 0.8f);    // DETUNE_VOIES
    source.setParameter(26, 0.4f);   // CUT_OFF
    source.setParameter(27, 0.5f);   // EMPHASIS
    chunk = source.getChunk();
  }
  expectEveryOrderPlaysAsAFreshStart(chunk);
}

}  // namespace
