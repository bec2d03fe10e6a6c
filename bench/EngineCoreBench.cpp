// One engine block with 32 voices sounding, reported per voice-sample; and
// one block with nothing sounding: what every block pays however few voices
// play (motion tracks, voice positions and states, panner, unit walk).

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/CLumo.h"

namespace {

// An engine at 44.1 kHz, polyphonic; false (and the benchmark skipped) when
// its init fails.
bool startEngine(CLumo& engine, benchmark::State& state) {
  EngineMessage setup;
  setup.voiceCount = 2;
  if (engine.init(setup) != 0) {
    state.SkipWithError("engine init failed");
    return false;
  }
  EngineMessage m;
  m.sampleRate = 44100.0f;
  engine.handleMessage(m, MSG_SAMPLE_RATE);
  m.keyboardMode = 3;
  engine.handleMessage(m, MSG_KEYBOARD_MODE);
  return true;
}

void BM_EngineBlock32Voices(benchmark::State& state) {
  CLumo engine;
  if (!startEngine(engine, state)) return;
  EngineMessage m;
  m.glideTime = 200.0f;
  m.code = 1;
  engine.handleMessage(m, MSG_GLIDE);
  for (int i = 0; i < 32; ++i) {
    EngineMessage note;
    note.code = NOTE_CODE_ON;
    note.note = 36 + i * 2;
    note.velocity = 100;
    engine.handleMessage(note, MSG_NOTE);
  }
  std::vector<float> left(44), right(44);
  for (auto _ : state) {
    engine.renderFrames(left.data(), right.data(), 44);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 44 * 32);
  state.counters["voice_samples"] = benchmark::Counter(double(state.iterations()) * 44 * 32,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineBlock32Voices);

void BM_EngineBlockNothingSounding(benchmark::State& state) {
  CLumo engine;
  if (!startEngine(engine, state)) return;
  std::vector<float> left(44), right(44);
  for (auto _ : state) {
    engine.renderFrames(left.data(), right.data(), 44);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineBlockNothingSounding);

}  // namespace
