// The stretches between edges run in a tight loop; the bank must give the
// same samples, bit for bit, as when every sample takes the full path, and so
// must a period update that keeps the thresholds of the same whole ticks, a
// step read from the table's rows by tick phase, a block that passes over
// idle voices, a voice whose memory is cleared only when first needed, one
// that keeps its waveform flags while its gains rest and a saw ring zeroed
// behind the reader only when the generator comes near. The straight
// stretches and the steps' rows are checked both in their portable loops and
// in AVX-512 vectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "OscillatorTestSupport.h"
#include "engine/units/oscillator/OscillatorStretch.h"
#include "tests/support/PlainPaths.h"

namespace lumo::test {
namespace {

constexpr int kBlocks = 400;
constexpr int kVoices = 6;  // voices that share the bank's drift and jitter sequences

// A master bank (sync source) and the bank under test, whose voices can be
// slaved to the master's.
struct SyncedBanks {
  BankRig master{1};
  BankRig bank{2};
  SignalPort modulation{};
  std::vector<float> modulationSamples = std::vector<float>(9 + 44, 0.0f);
};

struct Scenario {
  const char* name;
  std::function<void(SyncedBanks&)> setUp;
  std::function<void(SyncedBanks&, int block)> beforeBlock;
};

// Every sample on the full path; the shortcuts with the straight stretches
// and the steps' rows in portable loops; the shortcuts with them in AVX-512
// vectors (the portable loops again where the processor lacks it).
enum class Paths { Full, PortableStretches, WideStretches };

// Renders one scenario and returns every sample of the tested voices.
std::vector<float> renderScenario(const Scenario& scenario, Paths paths) {
  const bool shortcuts = paths != Paths::Full;
  const bool wide = paths == Paths::WideStretches;
  auto banks = std::make_unique<SyncedBanks>();
  lumo::engine::PlainPaths::allowWideStretches(banks->bank.bank, wide);
  lumo::engine::PlainPaths::allowWideStretches(banks->master.bank, wide);
  lumo::engine::PlainPaths::allowPlainRuns(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowPlainRuns(banks->master.bank, shortcuts);  // its tick phases drive the hard sync
  lumo::engine::PlainPaths::allowPeriodReuse(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowStepRows(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowStepRows(banks->master.bank, shortcuts);
  lumo::engine::PlainPaths::allowIdleSkips(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowIdleSkips(banks->master.bank, shortcuts);
  lumo::engine::PlainPaths::allowLazyClears(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowLazyClears(banks->master.bank, shortcuts);
  lumo::engine::PlainPaths::allowSettledWaves(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowSettledWaves(banks->master.bank, shortcuts);
  lumo::engine::PlainPaths::allowDeferredSawClears(banks->bank.bank, shortcuts);
  lumo::engine::PlainPaths::allowDeferredSawClears(banks->master.bank, shortcuts);
  banks->modulation.samples = banks->modulationSamples.data() + 9;
  banks->modulation.historyLength = 9;
  banks->modulation.blockLength = 44;
  std::vector<SignalPort*> outputs;
  for (int v = 0; v < kVoices; ++v) outputs.push_back(banks->bank.play(v, VoiceSettings{110.0f * (v + 1)}));
  scenario.setUp(*banks);
  std::vector<float> samples;
  for (int block = 0; block < kBlocks; ++block) {
    if (scenario.beforeBlock) scenario.beforeBlock(*banks, block);
    banks->master.renderBlock();
    banks->bank.renderBlock();
    for (SignalPort* port : outputs) samples.insert(samples.end(), port->samples, port->samples + 44);
  }
  return samples;
}

void waves(SyncedBanks& b, int saw, int pulse, int triangle) {
  for (int v = 0; v < kVoices; ++v) b.bank.waves(v, saw, pulse, triangle);
}

void slaveToMaster(SyncedBanks& b) {
  for (int v = 0; v < kVoices; ++v) {
    b.master.waves(v, 1, 0, 0);
    b.master.play(v, VoiceSettings{150.0f + 20.0f * v});
    SignalPort* sync = b.master.bank.getOutputPort(kSyncPort, v);
    ASSERT_EQ(b.bank.bank.connectInput(kSyncInput, sync, v, 1), 0);
    b.bank.voices[v].sync = 1;
    b.bank.voices[v].frequency = 410.0f + 100.0f * v;
  }
}

TEST(OscillatorPlainRuns, SameSamplesAsTheFullPathBitForBit) {
  const Scenario scenarios[] = {
      {"saw", [](SyncedBanks& b) { waves(b, 1, 0, 0); }, nullptr},
      {"narrow pulse", [](SyncedBanks& b) {
         waves(b, 0, 1, 0);
         for (auto& [v, s] : b.bank.voices) s.width = 0.1f;
       }, nullptr},
      {"saw and pulse at high pitch", [](SyncedBanks& b) {
         waves(b, 1, 1, 0);
         for (auto& [v, s] : b.bank.voices) s.frequency = 5000.0f + 3000.0f * v;
       }, nullptr},
      {"triangle", [](SyncedBanks& b) { waves(b, 0, 0, 1); }, nullptr},
      {"low-frequency range", [](SyncedBanks& b) {
         waves(b, 1, 1, 0);
         for (auto& [v, s] : b.bank.voices) {
           s.frequency = 2.0f + v;
           s.lowFrequency = 1;
         }
       }, nullptr},
      {"pitch and width move every block, waves switch",
       [](SyncedBanks& b) { waves(b, 1, 0, 0); },
       [](SyncedBanks& b, int block) {
         for (auto& [v, s] : b.bank.voices) {
           s.frequency = 200.0f + 3.0f * static_cast<float>(block % 50) + 7.0f * v;
           s.width = 0.2f + 0.001f * static_cast<float>(block % 300);
         }
         if (block == 150) waves(b, 0, 1, 0);
         if (block == 250) waves(b, 1, 1, 0);
       }},
      {"per-sample pitch modulation",
       [](SyncedBanks& b) {
         waves(b, 1, 1, 0);
         for (int v = 0; v < kVoices; ++v) {
           ASSERT_EQ(b.bank.bank.connectInput(kModMixInput, &b.modulation, v, 3), 0);
           OscillatorMessage depth;
           depth.voice = v;
           depth.wheelDepth = 0.3f;
           b.bank.bank.setParam(depth, kMsgWheelDepth);
         }
       },
       [](SyncedBanks& b, int block) {
         for (int i = 0; i < 44; ++i) b.modulation.samples[i] = 0.5f * std::sin(0.01f * (block * 44 + i));
       }},
      {"drift moves every voice's pitch every block", [](SyncedBanks& b) {
         waves(b, 1, 0, 0);
         OscillatorMessage drift;
         drift.driftStep = 0.0005f;
         drift.driftAmount = 1.0f;
         b.bank.bank.setParam(drift, kMsgDrift);
       }, nullptr},
      {"hard sync", [](SyncedBanks& b) {
         waves(b, 1, 1, 0);
         slaveToMaster(b);
       }, nullptr},
      {"notes end and start again", [](SyncedBanks& b) { waves(b, 1, 1, 0); },
       [](SyncedBanks& b, int block) {
         for (auto& [v, s] : b.bank.voices) s.state = (block / 37 + v) % 3 == 0 ? VOICE_IDLE : VOICE_ACTIVE;
       }},
      {"voices and sync masters first needed late, a master still idle while slaves read it",
       [](SyncedBanks& b) {
         waves(b, 1, 1, 0);
         for (auto& [v, s] : b.bank.voices) s.state = v >= 3 ? VOICE_IDLE : VOICE_ACTIVE;
       },
       [](SyncedBanks& b, int block) {
         if (block == 90) {
           for (int v = 0; v < kVoices; ++v) {
             b.master.waves(v, 1, 0, 0);
             b.master.play(v, VoiceSettings{150.0f + 20.0f * v, 0.5f, 0, 0, v >= 3 ? VOICE_IDLE : VOICE_ACTIVE});
             ASSERT_EQ(b.bank.bank.connectInput(kSyncInput, b.master.bank.getOutputPort(kSyncPort, v), v, 1), 0);
             b.bank.voices[v].sync = 1;
           }
         }
         if (block == 150) {
           for (auto& [v, s] : b.bank.voices) s.state = VOICE_ACTIVE;
         }
         if (block == 220) {
           for (auto& [v, s] : b.master.voices) s.state = VOICE_ACTIVE;
         }
       }},
      {"triangle with the saw mixed in, the saw on and off beside it",
       [](SyncedBanks& b) {
         for (int v = 0; v < kVoices; ++v) b.bank.waves(v, 1, 0, 1, 1);
       },
       [](SyncedBanks& b, int block) {
         const int saw = (block / 29) % 2 == 0 ? 1 : 0;
         for (int v = 0; v < kVoices; ++v) b.bank.waves(v, saw, 0, 1, v % 2);
         for (auto& [v, s] : b.bank.voices) s.frequency = 90.0f + 1.5f * static_cast<float>(block % 80) + 40.0f * v;
       }},
      {"one oscillator for all voices now and then", [](SyncedBanks& b) { waves(b, 1, 0, 0); },
       [](SyncedBanks& b, int block) {
         OscillatorMessage single;
         single.singleOscillator = (block / 41) % 3 == 1 ? 1 : 0;
         b.bank.bank.setParam(single, kMsgSingleOscillator);
       }},
      {"outputs let go and taken again, with the master's notes ending", [](SyncedBanks& b) {
         waves(b, 1, 1, 0);
         slaveToMaster(b);
       },
       [](SyncedBanks& b, int block) {
         if (block % 60 == 20) b.bank.bank.releaseOutputPort(kAudioPort, block / 60 % kVoices);
         if (block % 60 == 45) b.bank.bank.getOutputPort(kAudioPort, block / 60 % kVoices);
         for (auto& [v, s] : b.master.voices) s.state = (block / 23 + v) % 4 == 0 ? VOICE_IDLE : VOICE_ACTIVE;
       }},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const std::vector<float> reference = renderScenario(scenario, Paths::Full);
    for (Paths paths : {Paths::PortableStretches, Paths::WideStretches}) {
      SCOPED_TRACE(paths == Paths::WideStretches ? "wide stretches" : "portable stretches");
      const std::vector<float> fast = renderScenario(scenario, paths);
      ASSERT_EQ(reference.size(), fast.size());
      float peak = 0.0f;
      for (size_t i = 0; i < reference.size(); ++i) {
        // Compared as stored, so that even the sign of a zero counts.
        ASSERT_EQ(std::memcmp(&reference[i], &fast[i], sizeof(float)), 0) << "sample " << i;
        peak = std::max(peak, std::fabs(fast[i]));
      }
      EXPECT_GT(peak, 0.1f);  // the voices played
    }
  }
}

// The AVX-512 stretch against single samples with the same arithmetic, above
// the threshold and (an edge's wait) at or below it. The threshold is set to
// the exact value of a sample of the ramp now and then, so a product fused
// into its difference (or a sample too many or too few in the last, partial
// vector) moves the stop; a NaN ramp stops where single samples stop; the
// rings' neighbours must stay untouched.
template <bool kSaw, bool kPulse, bool kBelow>
void checkStraightStretches() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr int kGuard = 8;
  for (int round = 0; round < 4000; ++round) {
    const double increment = std::pow(10.0, -5.0 + 4.5 * unit(random));
    const double anchor = round % 97 == 5 ? std::nan("") : 0.5 - unit(random);
    const double steps = static_cast<double>(random() % 2000);
    const int32_t tick = static_cast<int32_t>(random() % 100000) - 50000;
    const int32_t os = 1 << (random() % 8);
    const float level = static_cast<float>(unit(random));
    const int span = static_cast<int>(random() % 41);
    // The sample whose ramp is the threshold (the first one, for a wait, now and then).
    const int stop = kBelow && round % 3 == 0 ? 0 : static_cast<int>(random() % 48);
    double theta = anchor - (steps + (1 + stop)) * increment;
    if (round % 5 == 0) theta = kBelow ? 1e9 : -1e9;  // the whole span on the kept side
    if (round % 5 == 1) theta = std::nextafter(theta, kBelow ? -1.0 : 1.0);  // a hair past that sample
    std::vector<float> saw[2], pulse[2];
    std::vector<int32_t> ticks[2];
    for (int way = 0; way < 2; ++way) {
      std::mt19937 fill(round);
      for (int i = 0; i < span + 2 * kGuard; ++i) {
        saw[way].push_back(static_cast<float>(fill() % 1000) * 0.001f);
        pulse[way].push_back(static_cast<float>(fill() % 1000) * 0.001f);
        ticks[way].push_back(static_cast<int32_t>(fill() % 1000));
      }
    }
    const int written = straightStretchWide<kSaw, kPulse, kBelow>(saw[0].data() + kGuard, pulse[0].data() + kGuard,
                                                                  ticks[0].data() + kGuard, span, anchor, steps,
                                                                  increment, theta, level, tick, os);
    int n = 0;
    for (; n < span; ++n) {
      const double ramp = anchor - (steps + (n + 1)) * increment;
      if ((ramp <= theta) != kBelow) break;
      if (kSaw) saw[1][kGuard + n] += static_cast<float>(ramp);
      if (kPulse) pulse[1][kGuard + n] += level;
      ticks[1][kGuard + n] = tick + (n + 1) * os;
    }
    SCOPED_TRACE(::testing::Message() << "round " << round << ", span " << span);
    ASSERT_EQ(written, n);
    ASSERT_EQ(std::memcmp(saw[0].data(), saw[1].data(), saw[0].size() * sizeof(float)), 0);
    ASSERT_EQ(std::memcmp(pulse[0].data(), pulse[1].data(), pulse[0].size() * sizeof(float)), 0);
    ASSERT_EQ(ticks[0], ticks[1]);
  }
}

TEST(OscillatorPlainRuns, WideStretchStopsAndRoundsAsSingleSamples) {
  if (!wideStretchesAvailable()) GTEST_SKIP() << "no AVX-512 here";
  checkStraightStretches<true, false, false>();
  checkStraightStretches<false, true, false>();
  checkStraightStretches<true, true, false>();
  checkStraightStretches<false, false, false>();
  checkStraightStretches<true, false, true>();
  checkStraightStretches<true, true, true>();
}

// Every sample-rate class (the tables above 44.1 kHz end inside their last
// row): steps from the rows give the samples of steps read along the table.
TEST(OscillatorStepRows, SameSamplesAsTheTableReadInOrderAtEveryRate) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    std::vector<float> out[2];
    for (int rows = 0; rows < 2; ++rows) {
      BankRig rig(1, 0, rate);
      lumo::engine::PlainPaths::allowStepRows(rig.bank, rows == 1);
      const int waves[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
      for (int v = 0; v < 4; ++v) {
        rig.waves(v, waves[v][0], waves[v][1], waves[v][2], v == 3 ? 1 : 0);
        rig.play(v, VoiceSettings{97.0f + 611.0f * v, 0.27f + 0.11f * v});
      }
      for (int block = 0; block < 300; ++block) {
        for (int v = 0; v < 4; ++v) rig.voices[v].frequency *= block < 150 ? 1.003f : 0.995f;
        rig.renderBlock();
        for (int v = 0; v < 4; ++v) out[rows].insert(out[rows].end(), rig.ports[v]->samples, rig.ports[v]->samples + 44);
      }
    }
    ASSERT_EQ(out[0].size(), out[1].size());
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(float)), 0);
  }
}

}  // namespace
}  // namespace lumo::test
