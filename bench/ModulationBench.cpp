// The LFO and the eight matrix rows for 32 sounding voices, in ns per
// voice-sample, with the messages the engine sends them every block. Every
// row is in use; two of them feed the LFO's rate and amount back for every
// voice. Argument 0: the rows read sources with one value per block (the
// LFO, velocity); 1: sources sample by sample (an oscillator), the dearer
// case.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/units/lfo/Lfo.h"
#include "engine/units/rows/ModulationRows.h"

namespace {

constexpr int kVoices = lumo::engine::kMaxVoices;
constexpr int kN = lumo::engine::kBlockLength;
constexpr int kH = lumo::engine::kHistoryLength;
constexpr int kRows = CModulationRows::kRows;

void BM_LfoAndRows32Voices(benchmark::State& state) {
  const bool perSample = state.range(0) != 0;
  CLfo lfo;
  CModulationRows rows;
  LfoMessage lfoMessage;
  RowMessage rowMessage;
  if (lfo.init(lfoMessage, CLfo::kSetupFromMessage, 44100) != 0 ||
      rows.init(rowMessage, CModulationRows::kSetupFromMessage, 44100) != 0) {
    state.SkipWithError("init failed");
    return;
  }
  lfoMessage.wave = CLfo::kWaveTriangle;
  lfoMessage.rate = 3.0f;
  lfo.setParam(lfoMessage, CLfo::kMsgSettings);
  SignalPort* lfoOut = lfo.getOutputPort();

  // One per-sample source buffer per voice, with history.
  std::vector<float> audio(std::size_t(kVoices) * (kN + kH));
  std::vector<SignalPort> audioPorts(kVoices);
  for (int v = 0; v < kVoices; ++v) {
    audioPorts[v].samples = audio.data() + v * (kN + kH) + kH;
    for (int i = 0; i < kN; ++i) audioPorts[v].samples[i] = std::sin(0.1f * float(i + v));
  }
  SignalPort* rowOut[kRows][kVoices];
  for (int v = 0; v < kVoices; ++v)
    for (int r = 0; r < kRows; ++r) {
      rows.connectSource(r, perSample ? &audioPorts[v] : lfoOut, v);
      rowOut[r][v] = rows.getOutputPort(r, v);
      rowMessage.row = r;
      rowMessage.voice = v;
      rowMessage.amount = 0.1f * float(r + 1) / kRows;
      rows.setParam(rowMessage, CModulationRows::kMsgAmount);
    }
  for (int v = 0; v < kVoices; ++v) {
    lfo.connectInput(CLfo::kInputRate, rowOut[0][v], v, 19);
    lfo.connectInput(CLfo::kInputAmount, rowOut[1][v], v, 20);
  }

  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) {
      lfoMessage.voice = v;
      lfoMessage.voiceState = VOICE_ACTIVE;
      lfo.setParam(lfoMessage, CLfo::kMsgVoiceState);
      rowMessage.voice = v;
      rowMessage.voiceState = VOICE_ACTIVE;
      rows.setParam(rowMessage, CModulationRows::kMsgVoiceState);
    }
    lfo.render();
    rows.render();
    benchmark::ClobberMemory();
  }
  if (!std::isfinite(lfoOut->samples[0])) state.SkipWithError("the LFO left the numbers");
  // Seconds per voice-sample (printed with an SI prefix).
  state.counters["per_voice_sample"] = benchmark::Counter(
      static_cast<double>(kVoices * kN), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LfoAndRows32Voices)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
