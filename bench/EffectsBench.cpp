// The master-bus effects on a stereo signal at 44.1 kHz, one engine block
// (44 frames) per call; items are stereo frames, so items_per_second reads as
// stereo samples per second (44100 is real time for one instance).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/units/chorus/Chorus.h"
#include "engine/units/delay/StereoDelay.h"
#include "engine/units/formant/FormantFilter.h"

namespace {

constexpr int kBlock = 44;

// One second of a two-tone stereo signal, rendered through in blocks.
struct StereoSignal {
  StereoSignal() : left(44100), right(44100) {
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] = 0.3f * std::sin(0.0627f * float(i)) + 0.1f * std::sin(0.41f * float(i));
      right[i] = 0.3f * std::sin(0.0631f * float(i)) + 0.1f * std::sin(0.37f * float(i));
    }
  }
  float* l(std::size_t block) { return left.data() + (block * kBlock) % (left.size() - kBlock); }
  float* r(std::size_t block) { return right.data() + (block * kBlock) % (right.size() - kBlock); }
  std::vector<float> left, right;
};

void report(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kBlock); }

// Argument: the chorus type (one, two or three taps per line).
void BM_Chorus(benchmark::State& state) {
  CChorus chorus;
  if (chorus.init(ChorusMessage{}) != 0 || chorus.allocateLines() != 0) {
    state.SkipWithError("init failed");
    return;
  }
  ChorusMessage m;
  m.type = int32_t(state.range(0));
  m.depth = 0.8f;
  m.rate = 1.5f;
  m.delayTime = 20.0f;
  m.mix = 0.5f;
  chorus.setParam(m, CChorus::kMsgSettings);
  chorus.start();
  StereoSignal in;
  std::vector<float> outL(kBlock), outR(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    chorus.render(in.l(block), in.r(block), outL.data(), outR.data(), kBlock);
    ++block;
    benchmark::DoNotOptimize(outL.data());
  }
  report(state);
}
BENCHMARK(BM_Chorus)->Arg(0)->Arg(1)->Arg(2);

// Argument 0: steady settings; 1: the left time changes every 20 ms, so the
// crossfade (two reads per side) runs most of the time; 2: the reference
// patch's settings (300 and 400 ms, feedback 0.35, wet 0.3), steady.
void BM_StereoDelay(benchmark::State& state) {
  CStereoDelay delay;
  if (delay.init(44100, kBlock) != 0 || delay.allocateLines() != 0) {
    state.SkipWithError("init failed");
    return;
  }
  const bool reference = state.range(0) == 2;
  DelayMessage m;
  m.time = reference ? 300.0f : 375.0f;
  m.feedback = reference ? 0.35f : 0.5f;
  delay.setParam(m, CStereoDelay::kMsgLeft);
  m.time = reference ? 400.0f : 500.0f;
  delay.setParam(m, CStereoDelay::kMsgRight);
  m.wet = reference ? 0.3f : 0.4f;
  delay.setParam(m, CStereoDelay::kMsgWet);
  delay.start();
  const bool moving = state.range(0) == 1;
  StereoSignal in;
  std::vector<float> outL(kBlock), outR(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    if (moving && block % 20 == 0) {
      m.time = (block / 20) % 2 ? 375.0f : 380.0f;
      delay.setParam(m, CStereoDelay::kMsgLeft);
    }
    delay.render(in.l(block), in.r(block), outL.data(), outR.data(), kBlock);
    ++block;
    benchmark::DoNotOptimize(outL.data());
  }
  report(state);
}
BENCHMARK(BM_StereoDelay)->Arg(0)->Arg(1)->Arg(2);

// Argument: the cursor's rotation off (0) or on (1); the bands are retuned every block either way.
void BM_FormantFilter(benchmark::State& state) {
  CFormantFilter filter;
  filter.setSampleRate(44100.0f);
  filter.setOn(1);
  filter.setWet(0.8f);
  filter.setResonance(0.6f);
  filter.setPoint(CFormantFilter::kCursor, 0.55f, 0.3f);
  filter.setLfoRate(0.5f);
  filter.setLfoOn(state.range(0) != 0 ? 1.0f : 0.0f);
  StereoSignal in;
  std::vector<float> left(kBlock), right(kBlock);
  std::size_t block = 0;
  for (auto _ : state) {
    std::copy(in.l(block), in.l(block) + kBlock, left.begin());
    std::copy(in.r(block), in.r(block) + kBlock, right.begin());
    filter.render(left.data(), right.data(), kBlock, 32, 8);
    ++block;
    benchmark::DoNotOptimize(left.data());
  }
  report(state);
}
BENCHMARK(BM_FormantFilter)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
