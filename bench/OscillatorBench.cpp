// Oscillator cost in ns per voice-sample: 32 voices x 3 oscillators at
// 44.1 kHz, spread over the keyboard, with the waveform mixes of a typical
// patch (VCO1 saw, VCO2 pulse with PWM, VCO3 triangle or synced saw) and the
// pitch-bend and modulation inputs wired as the engine wires them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/units/oscillator/OscillatorBank.h"

namespace {

using namespace lumo::engine::osc;
constexpr int kVoices = lumo::engine::kMaxVoices;
constexpr int kN = lumo::engine::kBlockLength;
constexpr int kH = lumo::engine::kHistoryLength;

struct Wave {
  int saw, pulse, triangle;
};

// Pitches and tuning of the three banks; a PWM source on VCO2 or none.
struct Keyboard {
  float lowest, semitonesPerVoice;
  float ratio[3];
  bool pwm;
};
constexpr Keyboard kSpread = {440.0f * 0.0625f, 3.0f, {1.0f, 1.005f, 1.5f}, true};  // about 28 Hz to 3.3 kHz
// 32 notes upwards from C2, the oscillators about 5 cents apart, as the reference patch plays them.
constexpr Keyboard kReference = {65.41f, 1.0f, {1.0f, 1.0029f, 0.9971f}, false};

void oscillatorBanks(benchmark::State& state, Wave vco2, Wave vco3, int vco3Sync, const Keyboard& keys = kSpread) {
  COscillatorBank banks[3];
  OscillatorMessage m;
  for (int n = 0; n < 3; ++n) {
    m.vco3Mode = n == 2;
    if (banks[n].init(m, 44100, n + 1) != 0) {
      state.SkipWithError("init failed");
      return;
    }
  }
  float bendSamples[kH + kN] = {};
  float lfoSamples[kH + kN] = {};
  SignalPort bend, lfo;
  bend.samples = bendSamples + kH;
  bend.controlFlag = 1;
  bend.blockLength = kN;
  lfo.samples = lfoSamples + kH;
  lfo.controlFlag = 1;
  lfo.blockLength = kN;
  const Wave waves[3] = {{1, 0, 0}, vco2, vco3};
  float frequencies[kVoices];
  for (int v = 0; v < kVoices; ++v) {
    frequencies[v] = keys.lowest * std::pow(2.0f, static_cast<float>(v) * keys.semitonesPerVoice / 12.0f);
    for (int n = 0; n < 3; ++n) {
      banks[n].getOutputPort(kAudioPort, v);
      m.voice = v;
      m.waveFlags[0] = waves[n].saw;
      m.waveFlags[1] = waves[n].pulse;
      m.waveFlags[2] = waves[n].triangle;
      m.waveFlags[3] = 0;
      m.vco3Mode = 0;
      banks[n].setParam(m, kMsgWaveforms);
      banks[n].connectInput(kBendInput, &bend, v, 16);
    }
    if (keys.pwm) banks[1].connectInput(kPwmInput, &lfo, v, 18);
    SignalPort* sync = banks[0].getOutputPort(kSyncPort, v);
    banks[2].connectInput(kSyncInput, sync, v, 1);
  }
  int block = 0;
  for (auto _ : state) {
    bendSamples[kH] = 0.05f * std::sin(block * 0.01f);
    lfoSamples[kH] = 0.2f * std::sin(block * 0.03f);
    for (int v = 0; v < kVoices; ++v) {
      for (int n = 0; n < 3; ++n) {
        m.voice = v;
        m.voiceState = VOICE_ACTIVE;
        m.frequency = frequencies[v] * keys.ratio[n];
        m.pulseWidth = 0.4f;
        m.syncMode = n == 2 ? vco3Sync : 0;
        m.lowFrequency = 0;
        banks[n].setParam(m, kMsgVoice);
      }
    }
    banks[2].render();
    banks[0].render();
    banks[1].render();
    benchmark::DoNotOptimize(banks[1].voiceState(0).audioPort.samples[0]);
    ++block;
  }
  // Seconds per voice-sample (printed with an SI prefix, e.g. "40n" = 40 ns), all three oscillators.
  state.counters["per_voice_sample"] = benchmark::Counter(
      static_cast<double>(kVoices * kN),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Oscillators32VoicesSawPulseTriangle(benchmark::State& state) { oscillatorBanks(state, {0, 1, 0}, {0, 0, 1}, 0); }
void BM_Oscillators32VoicesSawPulseSyncedSaw(benchmark::State& state) { oscillatorBanks(state, {0, 1, 0}, {1, 0, 0}, 1); }
// The reference patch's oscillators: three saws.
void BM_Oscillators32VoicesThreeSaws(benchmark::State& state) { oscillatorBanks(state, {1, 0, 0}, {1, 0, 0}, 0); }
BENCHMARK(BM_Oscillators32VoicesSawPulseTriangle);
BENCHMARK(BM_Oscillators32VoicesSawPulseSyncedSaw);
void BM_Oscillators32VoicesThreeSawsReferencePitches(benchmark::State& state) {
  oscillatorBanks(state, {1, 0, 0}, {1, 0, 0}, 0, kReference);
}
BENCHMARK(BM_Oscillators32VoicesThreeSaws);
BENCHMARK(BM_Oscillators32VoicesThreeSawsReferencePitches);

}  // namespace

BENCHMARK_MAIN();
