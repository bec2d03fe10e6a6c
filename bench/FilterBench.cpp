// Voice filter and output stage for 32 voices, reported in ns per voice-sample.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/units/filter/LadderFilter.h"
#include "engine/units/filter/LadderKernel.h"
#include "engine/units/amplifier/OutputAmp.h"
#include "engine/dsp/SoftClipper.h"
#include "tests/support/PlainPaths.h"

namespace {

constexpr int kVoices = 32;
constexpr int kBlock = 44;
constexpr int kHistory = 9;

// The engine renders with flush-to-zero; so do the benchmarks.
void flushDenormals() { _mm_setcsr(_mm_getcsr() | 0x8040); }

struct Buffers {
  std::vector<float> data = std::vector<float>(kVoices * (kBlock + kHistory));
  SignalPort ports[kVoices];
  Buffers() {
    for (int v = 0; v < kVoices; ++v) {
      ports[v].samples = data.data() + v * (kBlock + kHistory) + kHistory;
      ports[v].historyLength = kHistory;
      ports[v].blockLength = kBlock;
    }
  }
};

void fillNoise(Buffers& b, std::mt19937& rng) {
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (auto& port : b.ports)
    for (int i = 0; i < kBlock; ++i) port.samples[i] = noise(rng);
}

void reportVoiceSamples(benchmark::State& state, int voices = kVoices) {
  state.counters["per_voice_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * voices * kBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 32 voices (or `voices`) of a resonant filter; with `sweep` the filter
// envelope moves the cutoff every sample, otherwise the cutoff stays put.
// One voice shows the cost a lone note pays. `plain` sets the voices up one
// by one, as before their coefficients were computed side by side.
void BM_Ladder(benchmark::State& state) {
  flushDenormals();
  const bool sweep = state.range(0) != 0;
  const int voices = static_cast<int>(state.range(1));
  CLadderFilter filter;
  lumo::engine::PlainPaths::allowGroupCoefficients(filter, state.range(2) == 0);
  FilterMessage m;
  m.blockLength = kBlock;
  m.historyLength = kHistory;
  if (filter.init(m, 44100) != 0) {
    state.SkipWithError("filter init failed");
    return;
  }
  Buffers audio, contour;
  std::mt19937 rng(1);
  fillNoise(audio, rng);
  m.contourAmount = 0.5f;
  for (int v = 0; v < voices; ++v) {
    filter.getOutputPort(v);
    filter.connectAudioInput(&audio.ports[v], v);
    if (sweep) filter.connectInput(CLadderFilter::kInputContour, &contour.ports[v], v, 7);
    m.voice = v;
    m.voiceState = VOICE_ACTIVE;
    m.cutoff = 300.0f + 40.0f * v;
    m.emphasis = 2.5f;
    filter.setParam(m, CLadderFilter::kMsgVoiceState);
    filter.setParam(m, CLadderFilter::kMsgCutoffEmphasis);
    filter.setParam(m, CLadderFilter::kMsgContourAmount);
  }
  float level = 0.0f;
  for (auto _ : state) {
    if (sweep) {
      // A slow decaying envelope, different per voice, changing every sample.
      for (int v = 0; v < voices; ++v)
        for (int i = 0; i < kBlock; ++i) contour.ports[v].samples[i] = 0.5f + 0.5f * std::sin(level + 0.001f * (i + v));
      level += 0.01f;
    }
    filter.render();
    benchmark::DoNotOptimize(filter.getOutputPort(0)->samples[0]);
    filter.releaseOutputPort();
  }
  reportVoiceSamples(state, voices);
}
BENCHMARK(BM_Ladder)
    ->ArgNames({"sweep", "voices", "plain"})
    ->Args({0, 32, 0})
    ->Args({0, 32, 1})
    ->Args({1, 32, 0})
    ->Args({1, 32, 1})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1});

// The ladder's sample loop alone, without the per-sample set-up: 32 voices
// (four groups of lanes) or one voice (one lane used), each lane with its own
// cutoff sweeping slowly, the emphasis near self-oscillation and noise in.
void BM_LadderKernel(benchmark::State& state) {
  namespace ladder = lumo::engine::ladder;
  flushDenormals();
  const int voices = static_cast<int>(state.range(0));
  const int groups = (voices + ladder::kLanes - 1) / ladder::kLanes;
  const int lastLanes = voices - (groups - 1) * ladder::kLanes;
  std::vector<ladder::LaneState> states(groups);
  std::vector<ladder::LaneSample> samples(static_cast<size_t>(groups) * kBlock, ladder::LaneSample{});
  std::vector<double> inputs(samples.size() * ladder::kLanes, 0.0);
  ladder::LaneSample* groupSamples[4] = {};
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  for (int k = 0; k < groups; ++k) {
    groupSamples[k] = samples.data() + k * kBlock;
    for (int i = 0; i < kBlock; ++i)
      for (int lane = 0; lane < ladder::kLanes; ++lane) {
        // Lanes past the used ones stay zero, as the filter leaves them.
        if (k * ladder::kLanes + lane >= voices) continue;
        ladder::LaneSample& s = groupSamples[k][i];
        const double cutoff = 300.0 + 40.0 * (k * ladder::kLanes + lane) + 20.0 * i;
        s.b[lane] = 1.0 - 8.0 * 44100.0 / (2.0 * M_PI * cutoff);
        s.g[lane] = 1.0 / (2.0 - s.b[lane]);
        s.gain[lane] = 1.0;
        s.feedback[lane] = 3.6;
        inputs[(k * kBlock + i) * ladder::kLanes + lane] = noise(rng);
      }
  }
  for (auto _ : state) {
    for (size_t i = 0; i < samples.size(); ++i)
      for (int lane = 0; lane < ladder::kLanes; ++lane) samples[i].input[lane] = inputs[i * ladder::kLanes + lane];
    ladder::runLadderGroups(states.data(), groupSamples, groups, kBlock, ladder::LadderBuild::Best, lastLanes);
    benchmark::DoNotOptimize(samples[0].input[0]);
  }
  reportVoiceSamples(state, voices);
}
BENCHMARK(BM_LadderKernel)->ArgName("voices")->Arg(1)->Arg(32);

void BM_SoftClipper(benchmark::State& state) {
  flushDenormals();
  CSoftClipper clipper;
  if (clipper.init(44100.0f) != 0) {
    state.SkipWithError("clipper init failed");
    return;
  }
  Buffers audio;
  std::mt19937 rng(2);
  fillNoise(audio, rng);
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) {
      for (int i = 0; i < kBlock; ++i) audio.ports[v].samples[i] *= -3.0f;  // keep it driven
      clipper.process(audio.ports[v].samples, kBlock, v);
    }
    benchmark::ClobberMemory();
  }
  reportVoiceSamples(state);
}
BENCHMARK(BM_SoftClipper);

void BM_OutputAmp(benchmark::State& state) {
  flushDenormals();
  COutputAmp amp;
  AmpMessage m;
  m.voiceCount = kVoices;
  m.blockLength = kBlock;
  m.historyLength = kHistory;
  if (amp.init(m, COutputAmp::kMsgSetup, 44100) != 0) {
    state.SkipWithError("amplifier init failed");
    return;
  }
  Buffers audio, envelope;
  std::mt19937 rng(3);
  fillNoise(audio, rng);
  for (int v = 0; v < kVoices; ++v) {
    for (int i = 0; i < kBlock; ++i) envelope.ports[v].samples[i] = 0.7f;
    amp.connectAudioInput(COutputAmp::kInputAudio, &audio.ports[v], v);
    amp.connectInput(COutputAmp::kInputEnvelope, &envelope.ports[v], v, 8);
    amp.getOutputPort(COutputAmp::kOutputVoice, v);
    m.voice = v;
    m.voiceState = VOICE_ACTIVE;
    amp.setParam(m, COutputAmp::kMsgVoiceState);
  }
  m.softClip = static_cast<int32_t>(state.range(0));
  amp.setParam(m, COutputAmp::kMsgSoftClip);
  for (auto _ : state) {
    amp.render();
    benchmark::ClobberMemory();
  }
  reportVoiceSamples(state);
}
BENCHMARK(BM_OutputAmp)->Arg(0)->Arg(1)->ArgName("softclip");

}  // namespace

BENCHMARK_MAIN();
