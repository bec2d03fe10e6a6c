// Source mixer cost in ns per voice-sample: 32 active voices, five per-sample
// inputs into the main mix; argument 1 turns the soft clip on for all five.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/units/mixer/SourceMixer.h"

namespace {

constexpr int kVoices = lumo::engine::kMaxVoices;
constexpr int kN = lumo::engine::kBlockLength;
constexpr int kH = lumo::engine::kHistoryLength;
constexpr int kInputs = 5;

void BM_SourceMixer32Voices(benchmark::State& state) {
  CSourceMixer mixer;
  MixerMessage m;
  if (mixer.init(m, CSourceMixer::kMsgVoiceCount, 44100) != 0) {
    state.SkipWithError("init failed");
    return;
  }
  mixer.setSampleRate(44100.0f);
  // Each input gets kN + kH floats laid end to end, so the five buffers share one zero-initialised
  // allocation.
  std::vector<float> input(kInputs * (kN + kH));
  std::vector<SignalPort> ports(kInputs);
  for (int c = 0; c < kInputs; ++c) {
    // The port points kH floats into its buffer, so the history before samples[0] stays readable
    // and stays zero.
    ports[c].samples = input.data() + c * (kN + kH) + kH;
    for (int i = 0; i < kN; ++i) ports[c].samples[i] = 0.8f * std::sin(0.05f * (i + 1) * (c + 1));
    m.channel = c;
    m.continues = c == 0 ? 0 : 1;
    mixer.setParam(m, CSourceMixer::kMsgContinues);
    // The argument is 0 or 1 (see the registration below); the same message is reused, so its
    // channel field still names input c here.
    m.softClip = static_cast<int32_t>(state.range(0));
    mixer.setParam(m, CSourceMixer::kMsgSoftClip);
  }
  // Every voice is marked active and wired to the same five ports, so all kVoices voices read
  // identical input.
  for (int v = 0; v < kVoices; ++v) {
    m.voice = v;
    m.voiceState = VOICE_ACTIVE;
    mixer.setParam(m, CSourceMixer::kMsgVoiceState);
    for (int c = 0; c < kInputs; ++c) {
      mixer.connectInput(c, &ports[c], v);
      m.channel = c;
      m.level = 0.5f;
      mixer.setParam(m, CSourceMixer::kMsgLevel);
    }
    mixer.getOutputPort(CSourceMixer::kMainMixChannel, v);
  }
  for (auto _ : state) {
    // One render covers a block of kN samples for every voice, which is the kVoices * kN the
    // counter divides by.
    mixer.render();
    benchmark::ClobberMemory();
  }
  // Seconds per voice-sample (printed with an SI prefix).
  state.counters["per_voice_sample"] = benchmark::Counter(
      static_cast<double>(kVoices * kN),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SourceMixer32Voices)->Arg(0)->Arg(1);

}  // namespace
