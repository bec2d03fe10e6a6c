// Envelope generator cost in ns per voice-sample: 32 voices cycling through
// attack, decay, sustain and release, with a sustain modulation input wired.
// Argument 1: steady stretches filled and moving voices stepped side by side;
// 0: every voice stepped alone, every sample (as before).
#include <benchmark/benchmark.h>

#include "engine/units/envelope/EnvelopeGenerator.h"
#include "tests/support/PlainPaths.h"

namespace {

constexpr int kVoices = lumo::engine::kMaxVoices;
constexpr int kN = lumo::engine::kBlockLength;

void BM_EnvelopeGenerator32Voices(benchmark::State& state) {
  CEnvelopeGenerator env;
  EnvelopeMessage setup;
  setup.envelopeNumber = 2;
  if (env.init(setup, CEnvelopeGenerator::kMsgVoiceCount, 44100) != 0) {
    state.SkipWithError("init failed");
    return;
  }
  lumo::engine::PlainPaths::allowSteadyFill(env, state.range(0) != 0);
  lumo::engine::PlainPaths::allowVoiceLanes(env, state.range(0) != 0);
  GateRecord gates[kVoices];
  SignalPort gatePorts[kVoices];
  float modSamples[kN + lumo::engine::kHistoryLength] = {};
  SignalPort mod;
  mod.samples = modSamples + lumo::engine::kHistoryLength;
  mod.samples[0] = 0.1f;
  for (int v = 0; v < kVoices; ++v) {
    gatePorts[v].kind = PORT_KIND_GATE;
    gatePorts[v].events = reinterpret_cast<int32_t*>(&gates[v]);
    env.connectGate(CEnvelopeGenerator::kInputGate, &gatePorts[v], v);
    env.connectInput(CEnvelopeGenerator::kInputSustain, &mod, v, 15);
    env.getOutputPort(v);
    EnvelopeMessage m;
    m.voice = v;
    m.attack = 5.0f + v;
    m.decay = 200.0f;
    m.sustain = 0.6f;
    env.setParam(m, CEnvelopeGenerator::kMsgSettings);
  }
  int block = 0;
  for (auto _ : state) {
    // Every voice holds its note for about 0.4 s, then releases for 0.1 s.
    for (int v = 0; v < kVoices; ++v) {
      const int phase = (block + v * 17) % 500;
      gates[v].gate = phase < 400 ? 1 : 0;
      if (phase == 499) {
        EnvelopeMessage reset;
        reset.voice = v;
        env.setParam(reset, CEnvelopeGenerator::kMsgVoiceReset);
      }
    }
    env.render();
    benchmark::DoNotOptimize(env.getStage(0));
    ++block;
  }
  // Seconds per voice-sample (printed with an SI prefix, e.g. "1.9n" = 1.9 ns).
  state.counters["per_voice_sample"] = benchmark::Counter(
      static_cast<double>(kVoices * kN),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnvelopeGenerator32Voices)->Arg(0)->Arg(1);

}  // namespace
