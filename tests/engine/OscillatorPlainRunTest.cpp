// The stretches between edges run in a tight loop; the bank must give the
// same samples, bit for bit, as when every sample takes the full path, and so
// must a period update that keeps the thresholds of the same whole ticks, a
// step read from the table's rows by tick phase, a block that passes over
// idle voices, a voice whose memory is cleared only when first needed, one
// that keeps its waveform flags while its gains rest and a saw ring zeroed
// behind the reader only when the generator comes near.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "OscillatorTestSupport.h"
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

// Renders one scenario and returns every sample of the tested voices.
std::vector<float> renderScenario(const Scenario& scenario, bool shortcuts) {
  auto banks = std::make_unique<SyncedBanks>();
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
    const std::vector<float> reference = renderScenario(scenario, false);
    const std::vector<float> fast = renderScenario(scenario, true);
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
