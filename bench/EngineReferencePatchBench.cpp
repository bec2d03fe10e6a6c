// The whole engine at 44.1 kHz with 1, 8 or 32 held voices of a reference patch:
// three detuned sawtooth oscillators, a resonant ladder swept by its
// envelope, soft clip off. Reported in ns per voice-sample. Variants add
// the LFO and two matrix rows (the LFO on the cutoff, velocity on the
// amplifier), the chorus and the stereo delay (the performance goal is
// stated with both on), all of them, soft clip on every stage, or the worst
// case: soft clip everywhere with every source and effect on.
//
// The patch is set through engine messages, as the plug-in sets it. Each
// iteration strikes the chord again and holds it for half a second,
// so the filter envelope keeps sweeping instead of settling on its sustain.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/CLumo.h"

using namespace lumo::engine;

namespace {

constexpr int kVoices = 32;
constexpr int kBlock = lumo::engine::kBlockLength;
constexpr int kHeldBlocks = 500;  // about half a second per strike
constexpr int kLowestNote = 36;

void send(CLumo& engine, EngineMessage m, int32_t type) { engine.handleMessage(m, type); }

void setReferencePatch(CLumo& engine) {
  EngineMessage m;
  m.sampleRate = 44100.0f;
  send(engine, m, MSG_SAMPLE_RATE);
  m = EngineMessage{};
  m.keyboardMode = 3;  // polyphonic, lowest free voice
  send(engine, m, MSG_KEYBOARD_MODE);
  m = EngineMessage{};
  m.on = 0;
  send(engine, m, MSG_SOFT_CLIP);

  const float fine[3] = {1.0f, 1.0029f, 0.9971f};  // VCO2 and VCO3 about 5 cents apart
  for (int v = 0; v < kVoices; ++v) {
    for (int osc = 0; osc < 3; ++osc) {
      m = EngineMessage{};
      m.voice = v;
      m.pulseWidth = 0.5f;
      m.waveFlags[0] = 1;  // saw only
      send(engine, m, MSG_VCO1_WAVE + osc);
      m = EngineMessage{};
      m.voice = v;
      m.value = fine[osc];
      send(engine, m, MSG_VCO1_FINE + osc);
      m = EngineMessage{};
      m.voice = v;
      m.index = osc;
      m.level = 0.5f;
      send(engine, m, MSG_MIXER_LEVEL);
    }
    m = EngineMessage{};
    m.voice = v;
    m.cutoff = 300.0f;
    m.emphasis = 2.5f;
    send(engine, m, MSG_FILTER_VOICE);
    m = EngineMessage{};
    m.voice = v;
    m.amount = 0.5f;
    send(engine, m, MSG_FILTER_AMOUNT);
    // Filter envelope: quick attack, decay over the held half second to a low sustain.
    m = EngineMessage{};
    m.voice = v;
    m.index = 0;
    m.envelope[0] = 5.0f;
    m.envelope[1] = 250.0f;
    m.envelope[2] = 100.0f;
    m.envelope[4] = 1.0f;
    m.envelope[5] = 0.2f;
    send(engine, m, MSG_ENVELOPE);
    // Amplifier envelope: quick attack, full sustain.
    m.index = 1;
    m.envelope[0] = 2.0f;
    m.envelope[1] = 50.0f;
    m.envelope[5] = 1.0f;
    send(engine, m, MSG_ENVELOPE);
    m = EngineMessage{};
    m.voice = v;
    m.level = 1.0f;
    send(engine, m, MSG_VOLUME);
  }
}

// Two rows wired for every voice as the plug-in wires them, with the LFO.
void addModulation(CLumo& engine) {
  EngineMessage m;
  m.shape = 64;  // sine
  m.rate = 3.0f;
  send(engine, m, MSG_LFO);
  const struct {
    int source, destination;
    float amount;
  } routes[2] = {{SRC_LFO, DST_FILTER_CUTOFF, 0.05f}, {SRC_VELOCITY, DST_AMP_AM, 0.1f}};
  for (int row = 0; row < 2; ++row)
    for (int v = 0; v < kVoices; ++v) {
      engine.connectModulation(routes[row].source, DST_ROW_FIRST + row, v);
      engine.connectModulation(SRC_ROW_FIRST + row, routes[row].destination, v);
      m = EngineMessage{};
      m.voice = v;
      m.index = row;
      m.level = routes[row].amount;
      send(engine, m, MSG_MOD_AMOUNT);
    }
}

// Soft clip on every stage: each mixer channel and the amplifier.
void clipEverywhere(CLumo& engine) {
  for (int channel = 0; channel < 8; ++channel) {
    EngineMessage m;
    m.index = channel;
    m.on = 1;
    send(engine, m, MSG_SOFT_CLIP);
  }
  engine.serviceEffectLines();  // the clippers' histories arrive with the next block
}

// Releases the chord and strikes it again in the same block: every voice
// retriggers. One all-notes-off keeps the 33 events within the note FIFO.
void strikeChord(CLumo& engine, int notes) {
  EngineMessage off;
  off.code = NOTE_CODE_OFF;
  off.note = -1;
  send(engine, off, MSG_NOTE);
  for (int i = 0; i < notes; ++i) {
    EngineMessage on;
    on.code = NOTE_CODE_ON;
    on.note = kLowestNote + i;
    on.velocity = 100;
    send(engine, on, MSG_NOTE);
  }
}

// Empty when all 32 voices play three running oscillators and the output is
// finite and audible; otherwise what is wrong.
const char* checkSounding(const CLumo& engine, const std::vector<float>& left, int notes) {
  for (int v = 0; v < notes; ++v) {
    if (engine.inspectVoice(v).state != VOICE_ACTIVE) return "not all voices are active";
    for (int osc = 0; osc < 3; ++osc)
      if (!engine.oscillatorBank(osc).voiceState(v).started) return "an oscillator of a held voice is not running";
  }
  float peak = 0.0f;
  for (float x : left) {
    if (!std::isfinite(x)) return "non-finite output";
    peak = std::max(peak, std::fabs(x));
  }
  return peak > 1.0e-3f ? nullptr : "the patch renders silence";
}

// The effects the performance goal is stated with: a three-tap chorus and the
// stereo delay with feedback, both on.
void setEffects(CLumo& engine) {
  EngineMessage chorus;
  chorus.on = 1;
  chorus.shape = 2;
  chorus.amount = 0.5f;
  chorus.rate = 0.7f;
  chorus.mix = 0.5f;
  send(engine, chorus, MSG_CHORUS);
  for (int32_t side : {MSG_DELAY_LEFT, MSG_DELAY_RIGHT}) {
    EngineMessage m;
    m.timeMs = side == MSG_DELAY_LEFT ? 375.0f : 500.0f;
    m.level = 0.4f;
    m.tempo = 120.0f;
    m.syncRatio = 1.0f;
    send(engine, m, side);
  }
  EngineMessage wet;
  wet.on = 1;
  wet.amount = 0.3f;
  send(engine, wet, MSG_DELAY);
  engine.serviceEffectLines();  // the lines arrive with the next block
}

// A new sound's stereo delay: switched on at wet level 0 (it holds no line
// memory until the wet level rises).
void setDelayAtWetZero(CLumo& engine) {
  EngineMessage wet;
  wet.on = 1;
  wet.amount = 0.0f;
  send(engine, wet, MSG_DELAY);
  engine.serviceEffectLines();
}

// Every source of the mixer sounding (noise and the external input besides
// the three oscillators) and the formant filter on with its own LFO.
void setEverySourceAndFormant(CLumo& engine) {
  for (int v = 0; v < kVoices; ++v)
    for (int channel : {3, 4}) {
      EngineMessage m;
      m.voice = v;
      m.index = channel;
      m.level = 0.3f;
      send(engine, m, MSG_MIXER_LEVEL);
    }
  engine.setFormantOn(1);
  engine.setFormantMix(0.5f);
  engine.setFormantResonance(0.5f);
  engine.setFormantLfoRate(0.3f);
  engine.setFormantLfoOn(1.0f);
}

struct Variant {
  bool modulated = false;
  bool withEffects = false;
  bool clipped = false;
  bool delayAtWetZero = false;
  bool everything = false;  // with the above: every source and the formant filter too
};

// state.range(0): the number of held notes (voices).
void renderReferencePatch(benchmark::State& state, Variant variant) {
  const int notes = static_cast<int>(state.range(0));
  CLumo engine;
  EngineMessage setup;
  setup.voiceCount = 2;
  if (engine.init(setup) != 0) {
    state.SkipWithError("engine init failed");
    return;
  }
  setReferencePatch(engine);
  if (variant.modulated) addModulation(engine);
  if (variant.withEffects) setEffects(engine);
  if (variant.clipped) clipEverywhere(engine);
  if (variant.delayAtWetZero) setDelayAtWetZero(engine);
  if (variant.everything) setEverySourceAndFormant(engine);
  std::vector<float> left(kBlock * kHeldBlocks), right(kBlock * kHeldBlocks);
  // The external input carries noise: the host hands it over block by block.
  std::vector<float> input(kBlock);
  uint32_t seed = 1;
  for (float& x : input) x = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
  bool checked = false;
  for (auto _ : state) {
    strikeChord(engine, notes);
    if (variant.everything) {
      for (int block = 0; block < kHeldBlocks; ++block) {
        engine.pushAudioInput(input.data(), input.data(), kBlock);
        engine.renderFrames(left.data() + block * kBlock, right.data() + block * kBlock, kBlock);
      }
    } else {
      engine.renderFrames(left.data(), right.data(), kBlock * kHeldBlocks);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
    if (!checked) {
      checked = true;
      if (const char* fault = checkSounding(engine, left, notes)) {
        state.SkipWithError(fault);
        break;
      }
    }
  }
  const double voiceSamples = double(state.iterations()) * notes * kBlock * kHeldBlocks;
  state.SetItemsProcessed(static_cast<int64_t>(voiceSamples));
  state.counters["per_voice_sample"] =
      benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // CPU seconds the voices take per second of audio at 44.1 kHz (share of one core);
  // its inverse is how many times faster than real time the engine renders.
  state.counters["cpu_per_audio_second"] =
      benchmark::Counter(voiceSamples / (notes * 44100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineReferencePatch(benchmark::State& state) { renderReferencePatch(state, {}); }
BENCHMARK(BM_EngineReferencePatch)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_EngineReferencePatchDelayAtWetZero(benchmark::State& state) {
  renderReferencePatch(state, {false, false, false, true});
}
BENCHMARK(BM_EngineReferencePatchDelayAtWetZero)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EngineReferencePatchLfoTwoRows(benchmark::State& state) { renderReferencePatch(state, {true, false, false}); }
BENCHMARK(BM_EngineReferencePatchLfoTwoRows)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_EngineReferencePatchChorusDelay(benchmark::State& state) { renderReferencePatch(state, {false, true, false}); }
BENCHMARK(BM_EngineReferencePatchChorusDelay)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_EngineReferencePatchLfoTwoRowsChorusDelay(benchmark::State& state) {
  renderReferencePatch(state, {true, true, false});
}
BENCHMARK(BM_EngineReferencePatchLfoTwoRowsChorusDelay)->Arg(32)->Unit(benchmark::kMillisecond);

// Soft clip on every mixer channel and on the amplifier.
void BM_EngineReferencePatchClipEverywhere(benchmark::State& state) { renderReferencePatch(state, {false, false, true}); }
BENCHMARK(BM_EngineReferencePatchClipEverywhere)->Arg(32)->Unit(benchmark::kMillisecond);

// The worst case the speed goal names: soft clip everywhere, every source
// (three oscillators, noise, the external input) and every effect (chorus,
// stereo delay, formant filter) on, with the LFO and two rows.
void BM_EngineWorstCase(benchmark::State& state) { renderReferencePatch(state, {true, true, true, false, true}); }
BENCHMARK(BM_EngineWorstCase)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
