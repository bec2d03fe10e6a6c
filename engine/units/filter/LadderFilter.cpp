#include "engine/units/filter/LadderFilter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include "engine/dsp/SemitoneTable.h"
#include "engine/units/filter/LadderCoefficients.h"
#include "engine/units/filter/LadderTuning.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

namespace {

using lumo::engine::buildSemitoneTable;
using lumo::engine::kMaxVoices;
using lumo::engine::kSemitoneTableSize;
using lumo::engine::semitoneRatio;
namespace ladder = lumo::engine::ladder;

constexpr int kGroups = (kMaxVoices + ladder::kLanes - 1) / ladder::kLanes;
static_assert(kMaxVoices <= 32, "the voice masks hold 32 bits");
constexpr float kMinTargetCutoff = 10.0f;   // Hz
constexpr float kMaxTargetCutoff = 1.0e8f;  // keeps an infinite cutoff from turning the smoothing into NaN
constexpr float kMinCutoff = 0.001f;        // Hz; a cutoff at or below 0 would make the stages unstable
constexpr float kMaxModulation = 10000.0f;  // semitones; far beyond the table, keeps the leak finite
constexpr float kMaxDriftAmount = 1000.0f;
constexpr float kCutoffSmoothing = 0.9f;
constexpr float kStartCutoff = 1000.0f;     // Hz, each voice's smoothed cutoff before its first note
constexpr float kSemitonesPerCutoffInput = 108.0f;
constexpr float kContourSemitones = 108.0f;
constexpr float kWheelSemitones = -60.0f;
constexpr float kRampThreshold = 0.5f;  // semitones
// Between two look-ups of the tuning the cutoff is drawn straight only while
// the modulation rises or falls by at most kStraightRise and strays at most
// kStraightDeviation from the straight line (semitones): the cutoff then
// stays within about 0.01 semitone of the looked-up one.
constexpr float kStraightRise = 0.5f;
constexpr float kStraightDeviation = 0.01f;
// A whole chunk is drawn as one line only while its modulation rises or falls
// by at most kChunkLineRise semitones (a slow glide, such as a long decay).
constexpr float kChunkLineRise = 0.05f;

inline float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

// The fractions j / span of the straight lines between look-ups, for every
// span a chunk can hold: the same divisions as each sample would make, made
// once when the library loads (a division per sample and array otherwise).
struct LineFractions {
  static constexpr int kSpans = 64;
  float t[kSpans][kSpans];
  LineFractions() {
    for (int span = 1; span < kSpans; ++span)
      for (int j = 0; j < kSpans; ++j) t[span][j] = static_cast<float>(j) / static_cast<float>(span);
  }
};
const LineFractions kLineFractions;

// Whether the modulation from segment[0] to segment[span] rises by at most
// maxRise and strays at most kStraightDeviation from the straight line.
bool straightFrom(const float* segment, int span, float maxRise) {
  const float rise = segment[span] - segment[0];
  if (!(std::fabs(rise) <= maxRise)) return false;
  // Counted, not and-ed, so that the compiler tests several samples at a time.
  int strays = 0;
  for (int j = 1; j < span; ++j)
    strays += !(std::fabs(segment[j] - (segment[0] + rise * static_cast<float>(j) / static_cast<float>(span))) <=
                kStraightDeviation);
  return strays == 0;
}

// The sources of a block's cutoff modulation (semitones): the contour and the
// audio-rate mix, each scaled by its depth (either may be absent), and the
// sum of the control-rate sources.
struct ModulationTerms {
  const float* contour;
  float contourDepth;
  const float* mix;
  float mixDepth;
  float blockValue;
};

struct ModulationPass {
  int jumps;    // samples of the scaled contour that jump by more than the ramp threshold (the first from `previous`)
  int changes;  // samples that differ from the first
};

// m[i] = contour part + mix part + block value, NaN as 0 and limited to
// +-kMaxModulation, in one pass. The sums are made in the order in which the
// parts used to be added one array at a time; counted without early exits, so
// that the compiler handles several samples at a time.
template <bool kContour, bool kMix>
__attribute__((always_inline)) inline ModulationPass modulationPassOf(const ModulationTerms& terms, float previous,
                                                                      float* __restrict m, int n) {
  const float* __restrict contour = terms.contour;
  const float* __restrict mix = terms.mix;
  const float depth = terms.contourDepth, mixDepth = terms.mixDepth, blockValue = terms.blockValue;
  const auto scaledContour = [&](int i) { return kContour ? depth * contour[i] : 0.0f; };
  const auto valueAt = [&](int i) {
    float part = scaledContour(i);
    if (kMix) part += mixDepth * mix[i];
    const float value = part + blockValue;
    return std::isnan(value) ? 0.0f : std::clamp(value, -kMaxModulation, kMaxModulation);
  };
  const float first = valueAt(0);
  m[0] = first;
  int jumps = kContour && std::fabs(previous - scaledContour(0)) > kRampThreshold;
  int changes = 0;
  for (int i = 1; i < n; ++i) {
    if (kContour && !kMix) jumps += std::fabs(scaledContour(i - 1) - scaledContour(i)) > kRampThreshold;
    const float value = valueAt(i);
    changes += value != first;
    m[i] = value;
  }
  return {jumps, changes};
}

// The pass with eight samples at a time where the processor has AVX2 (no
// fused multiply-adds: the same values).
template <bool kContour, bool kMix>
__attribute__((target("avx2"))) ModulationPass modulationPassWide(const ModulationTerms& terms, float previous,
                                                                   float* m, int n) {
  return modulationPassOf<kContour, kMix>(terms, previous, m, n);
}

template <bool kContour, bool kMix>
ModulationPass modulationPass(const ModulationTerms& terms, float previous, float* m, int n) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? modulationPassWide<kContour, kMix>(terms, previous, m, n)
              : modulationPassOf<kContour, kMix>(terms, previous, m, n);
}

// What makes a voice's ladder inputs: its audio (null: silence), the noise
// floor's values and the modulation (semitones) that leaks in, with their
// levels.
struct InputTerms {
  const float* input;
  const double* noise;
  const float* modulation;
  float noiseLevel;
  float leak;
};

// x0[i] = the input (0 where it is not finite) plus, with emphasis, the noise
// floor and the leak: x + ((2 noise - 1) level + m leak), in that order.
template <bool kEmphasised>
__attribute__((always_inline)) inline void inputRowOf(const InputTerms& terms, double* __restrict out, int n) {
  const float* __restrict input = terms.input;
  const double* __restrict noise = terms.noise;
  const float* __restrict m = terms.modulation;
  const double level = terms.noiseLevel, leak = terms.leak;
  for (int i = 0; i < n; ++i) {
    double x = input != nullptr ? input[i] : 0.0;
    x = std::isfinite(x) ? x : 0.0;
    if (kEmphasised) x += (2.0 * noise[i] - 1.0) * level + static_cast<double>(m[i]) * leak;
    out[i] = x;
  }
}

// Four samples at a time where the processor has AVX2 (no fused
// multiply-adds: the same values).
template <bool kEmphasised>
__attribute__((target("avx2"))) void inputRowWide(const InputTerms& terms, double* out, int n) {
  inputRowOf<kEmphasised>(terms, out, n);
}

template <bool kEmphasised>
void inputRow(const InputTerms& terms, double* out, int n) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide)
    inputRowWide<kEmphasised>(terms, out, n);
  else
    inputRowOf<kEmphasised>(terms, out, n);
}

// Eight lanes' ladder outputs of one sample as floats, as storeGroup converts
// them: clamped to the float range (the comparisons keep a NaN, as the clamp
// does), tiny values flushed to 0.
using EightDoubles = double __attribute__((vector_size(8 * sizeof(double))));
using EightFloats = float __attribute__((vector_size(8 * sizeof(float))));
using EightInts = int32_t __attribute__((vector_size(8 * sizeof(int32_t))));
__attribute__((target("avx512f,avx512vl"), always_inline)) inline __m256 outputsOfEight(const double* x) {
  EightDoubles v;
  std::memcpy(&v, x, sizeof v);
  const EightDoubles lowest = EightDoubles{} - double(FLT_MAX), highest = EightDoubles{} + double(FLT_MAX);
  v = lowest > v ? lowest : v;
  v = highest < v ? highest : v;
  const EightFloats y = __builtin_convertvector(v, EightFloats);
  const EightFloats magnitude = (EightFloats)((EightInts)y & 0x7fffffff);  // a vector cast keeps the bits
  const EightFloats flushed = magnitude < 1e-37f ? EightFloats{} : y;
  __m256 out;
  std::memcpy(&out, &flushed, sizeof out);
  return out;
}

// The outputs of a full group in tiles of eight samples of its eight lanes,
// turned so that each voice gets its eight samples in one store; returns the
// samples done.
__attribute__((target("avx512f,avx512vl"))) int writeOutputTilesOfEight(const ladder::LaneSample* samples, int n,
                                                                        float* const* outs) {
  int done = 0;
  for (; done + 8 <= n; done += 8) {
    __m256 r[8];
    for (int k = 0; k < 8; ++k) r[k] = outputsOfEight(samples[done + k].input);
    // Pairs of samples interleaved, then quads of lanes, then the halves.
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    _mm256_storeu_ps(outs[0] + done, _mm256_permute2f128_ps(u0, u4, 0x20));
    _mm256_storeu_ps(outs[1] + done, _mm256_permute2f128_ps(u1, u5, 0x20));
    _mm256_storeu_ps(outs[2] + done, _mm256_permute2f128_ps(u2, u6, 0x20));
    _mm256_storeu_ps(outs[3] + done, _mm256_permute2f128_ps(u3, u7, 0x20));
    _mm256_storeu_ps(outs[4] + done, _mm256_permute2f128_ps(u0, u4, 0x31));
    _mm256_storeu_ps(outs[5] + done, _mm256_permute2f128_ps(u1, u5, 0x31));
    _mm256_storeu_ps(outs[6] + done, _mm256_permute2f128_ps(u2, u6, 0x31));
    _mm256_storeu_ps(outs[7] + done, _mm256_permute2f128_ps(u3, u7, 0x31));
  }
  return done;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

int CLadderFilter::init(const FilterMessage& setup, int sampleRate) {
  freeBuffers();
  // The voice count is the filter's own (all 32) until a message sets it.
  const lumo::engine::UnitDimensions dimensions = lumo::engine::unitDimensions(true, setup);
  if (!dimensions.usable() || sampleRate <= 0) return 1;
  sampleRate_ = static_cast<float>(sampleRate);
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  const int length = blockLength_ + historyLength_;

  modulation_ = lumo::engine::allocateArray<float>(static_cast<size_t>(length));
  outputs_ = lumo::engine::allocateArray<float>(static_cast<size_t>(kMaxVoices) * static_cast<size_t>(length));
  laneSamples_ = lumo::engine::allocateArray<ladder::LaneSample>(static_cast<size_t>(kGroups) * static_cast<size_t>(blockLength_));
  laneStage_ = lumo::engine::allocateArray<ladder::LaneStage>(static_cast<size_t>(blockLength_));
  laneInputs_ = lumo::engine::allocateArray<double>(static_cast<size_t>(ladder::kLanes) * static_cast<size_t>(blockLength_));
  noiseAhead_ = lumo::engine::allocateArray<double>(static_cast<size_t>(kMaxVoices) * static_cast<size_t>(blockLength_));
  const bool ownTable = setup.semitoneTable == nullptr || setup.semitoneCount != kSemitoneTableSize;
  if (ownTable) ownSemitoneTable_ = lumo::engine::allocateArray<float>(kSemitoneTableSize);
  if (!modulation_ || !outputs_ || !laneSamples_ || !laneStage_ || !laneInputs_ || !noiseAhead_ || (ownTable && !ownSemitoneTable_)) {
    freeBuffers();
    return 1;
  }

  if (ownTable) {
    buildSemitoneTable(ownSemitoneTable_.get());
    semitoneTable_ = ownSemitoneTable_.get();
  } else {
    semitoneTable_ = setup.semitoneTable;
  }

  for (int v = 0; v < kMaxVoices; ++v) {
    SignalPort& port = ports_[v];
    port = SignalPort{};
    port.samples = outputBuffer(v) + historyLength_;
    port.historyLength = historyLength_;
    port.blockLength = blockLength_;
    inputs_[v] = VoiceInputs{};
  }
  userCount_ = 0;
  inUse_ = false;
  needsClear_ = false;
  std::fill_n(zeroedLanes_, kGroups, 0u);
  setDefaults();
  return 0;
}

void CLadderFilter::setDefaults() {
  voiceCount_ = kMaxVoices;
  freeRunning_ = 0;
  driftSequence_.reset(0.1, 1.0);
  drift_ = 0.0f;
  driftRate_ = 0.000002f;
  driftAmount_ = 1.0f;
  noiseSequence_.reset(0.1, 0.999);
  noiseAheadBegin_ = noiseAheadEnd_ = 0;
  for (int v = 0; v < kMaxVoices; ++v) {
    for (int s = 0; s < 4; ++s) stageInput_[s][v] = stageOutput_[s][v] = 0.0;
    input1_[v] = input2_[v] = 0.0;
    emphasis_[v] = 1.0f;
    rowsEmphasis_[v] = std::numeric_limits<float>::quiet_NaN();
    targetCutoff_[v] = 0.0f;
    smoothedCutoff_[v] = kStartCutoff;
    contourDepth_[v] = 0.0f;
    modulationMixDepth_[v] = 0.0f;
    previousModulation_[v] = 0.0f;
    voiceState_[v] = VOICE_IDLE;
  }
  activeVoices_ = 0;
  renderedBefore_ = 0;
  startingVoices_ = 0;
}

void CLadderFilter::setSampleRate(float fs) {
  if (std::isfinite(fs) && fs > 0.0f) sampleRate_ = fs;
}

void CLadderFilter::freeBuffers() {
  modulation_.reset();
  outputs_.reset();
  laneSamples_.reset();
  laneStage_.reset();
  laneInputs_.reset();
  noiseAhead_.reset();
  noiseAheadBegin_ = noiseAheadEnd_ = 0;
  ownSemitoneTable_.reset();
  semitoneTable_ = nullptr;
  for (SignalPort& port : ports_) port.samples = nullptr;
}

// ------------------------------------------------------------------ messages

int CLadderFilter::setParam(const FilterMessage& message, int id) {
  const int v = std::clamp(message.voice, 0, kMaxVoices - 1);
  switch (id) {
    case kMsgCutoffEmphasis: {
      float cutoff = message.cutoff;
      if (!(cutoff >= kMinTargetCutoff)) cutoff = kMinTargetCutoff;  // also NaN
      if (cutoff > kMaxTargetCutoff) cutoff = kMaxTargetCutoff;
      targetCutoff_[v] = cutoff;
      const float emphasis = message.emphasis;
      // A negative emphasis is kept; it counts as 0 once modulation is added.
      emphasis_[v] = (emphasis > 4.0f || std::isnan(emphasis)) ? 4.0f : emphasis;
      break;
    }
    case kMsgVoiceState:
      if (message.voiceState == VOICE_IDLE && voiceState_[v] == VOICE_ACTIVE) zeroOutput(v);
      voiceState_[v] = message.voiceState;
      activeVoices_ = message.voiceState == VOICE_ACTIVE ? activeVoices_ | 1u << v : activeVoices_ & ~(1u << v);
      break;
    case kMsgContourAmount:
      contourDepth_[v] = message.contourAmount * kContourSemitones;
      break;
    case kMsgWheelDepth:
      modulationMixDepth_[v] = message.wheelDepth * kWheelSemitones;
      break;
    case kMsgVoiceCount:
      voiceCount_ = std::clamp(message.voiceCount, 0, kMaxVoices);
      break;
    case kMsgFreeRunningOn:
      freeRunning_ = 1;
      break;
    case kMsgFreeRunningOff:
      freeRunning_ = 0;
      break;
    case kMsgDrift:
      // A rate above 1 would let the smoothed drift run away; amounts are kept
      // to a range that leaves the cutoff finite.
      if (std::isfinite(message.driftRate)) driftRate_ = std::clamp(message.driftRate, 0.0f, 1.0f);
      if (std::isfinite(message.driftAmount))
        driftAmount_ = std::clamp(message.driftAmount, -kMaxDriftAmount, kMaxDriftAmount);
      break;
    default:
      break;
  }
  return 0;
}

// ------------------------------------------------------------------- wiring

int CLadderFilter::connectInput(int kind, SignalPort* port, int voice, int sourceId) {
  if (voice < 0 || voice >= kMaxVoices) return 1;
  VoiceInputs& in = inputs_[voice];
  auto fillSlot = [&](SignalPort** ports, int32_t* ids) {
    for (int s = 0; s < kSlots; ++s) {
      if (ports[s] == nullptr) {
        ports[s] = port;
        ids[s] = sourceId;
        return 0;
      }
    }
    return 1;
  };
  switch (kind) {
    case kInputModulationMix:
      in.modulationMix = port;
      return 0;
    case kInputContour:
      in.contour = port;
      return 0;
    case kInputCutoff:
      return fillSlot(in.cutoff, in.cutoffSource);
    case kInputEmphasis:
      return fillSlot(in.emphasis, in.emphasisSource);
    default:
      return 1;
  }
}

int CLadderFilter::connectAudioInput(SignalPort* port, int voice) {
  if (voice < 0 || voice >= kMaxVoices) return 1;
  inputs_[voice].audio = port;
  return 0;
}

void CLadderFilter::disconnectInput(int kind, int voice, int sourceId) {
  if (voice < 0 || voice >= kMaxVoices) return;
  VoiceInputs& in = inputs_[voice];
  auto clearSlots = [&](SignalPort** ports, int32_t* ids) {
    for (int s = 0; s < kSlots; ++s) {
      if (ids[s] == sourceId) {
        ports[s] = nullptr;
        ids[s] = -1;
      }
    }
  };
  switch (kind) {
    case kInputModulationMix: in.modulationMix = nullptr; break;
    case kInputContour: in.contour = nullptr; break;
    case kInputCutoff: clearSlots(in.cutoff, in.cutoffSource); break;
    case kInputEmphasis: clearSlots(in.emphasis, in.emphasisSource); break;
    case kInputAudio: in.audio = nullptr; break;
    default: break;
  }
}

SignalPort* CLadderFilter::getOutputPort(int voice) {
  if (voice < 0 || voice >= kMaxVoices) return nullptr;
  ++userCount_;
  inUse_ = true;
  needsClear_ = true;
  return &ports_[voice];
}

void CLadderFilter::releaseOutputPort() {
  if (--userCount_ <= 0) inUse_ = false;
}

// ----------------------------------------------------------------- helpers

CLadderFilter::Imperfections CLadderFilter::imperfectionsFor(float emphasis, float modulationSum) {
  const float e = modulationSum == 0.0f ? emphasis : emphasis + 4.0f * modulationSum;
  if (e > 4.0f) return {4.0f, 0.005f, 0.0128f};
  if (!(e > 0.0f)) return {0.0f, 0.0f, 0.0f};  // also NaN from opposing infinities
  return {e, e * 0.00125f, 0.00005f * e * e * e * e};
}

void CLadderFilter::clear() {
  for (auto* stage : {stageInput_, stageOutput_})
    for (int k = 0; k < 4; ++k) std::fill(std::begin(stage[k]), std::end(stage[k]), 0.0);
  std::fill(std::begin(input1_), std::end(input1_), 0.0);
  std::fill(std::begin(input2_), std::end(input2_), 0.0);
  for (int v = 0; v < lumo::engine::kMaxVoices; ++v) zeroOutput(v);
}

void CLadderFilter::startNewSound() {
  driftSequence_.reset(0.1, 1.0);
  drift_ = 0.0f;
  noiseSequence_.reset(0.1, 0.999);
  noiseAheadBegin_ = noiseAheadEnd_ = 0;
  startingVoices_ = ~0u;
}

void CLadderFilter::settleVoices(uint32_t voices) {
  startingVoices_ |= voices;
  for (uint32_t todo = voices; todo != 0; todo &= todo - 1) {
    const int v = __builtin_ctz(todo);
    for (int k = 0; k < 4; ++k) stageInput_[k][v] = stageOutput_[k][v] = 0.0;
    input1_[v] = input2_[v] = 0.0;
    zeroOutput(v);
  }
}

void CLadderFilter::zeroOutput(int voice) {
  if (!outputs_) return;
  std::fill_n(outputBuffer(voice), blockLength_ + historyLength_, 0.0f);
}

void CLadderFilter::advanceDrift() {
  const double x = driftSequence_.step();
  drift_ = static_cast<float>(drift_ - (drift_ - (1.0 - 2.0 * x)) * driftRate_);
}

bool CLadderFilter::buildCutoffModulation(int voice) {
  const int n = blockLength_;
  float* m = modulation_.get();
  const VoiceInputs& in = inputs_[voice];
  float& previous = previousModulation_[voice];

  float blockValue = 0.0f;
  for (const SignalPort* port : in.cutoff)
    if (port != nullptr && port->samples != nullptr) blockValue += port->samples[0];
  blockValue *= kSemitonesPerCutoffInput;

  const float* mix = nullptr;
  const float mixDepth = modulationMixDepth_[voice];
  if (in.modulationMix != nullptr && in.modulationMix->samples != nullptr) {
    if (in.modulationMix->controlFlag != 0)
      blockValue += mixDepth * in.modulationMix->samples[0];
    else
      mix = in.modulationMix->samples;
  }
  const float* contour = in.contour != nullptr ? in.contour->samples : nullptr;
  const ModulationTerms terms{contour, contourDepth_[voice], mix, mixDepth, blockValue};
  const ModulationPass pass = contour != nullptr ? (mix != nullptr ? modulationPass<true, true>(terms, previous, m, n)
                                                                   : modulationPass<true, false>(terms, previous, m, n))
                                                 : (mix != nullptr ? modulationPass<false, true>(terms, previous, m, n)
                                                                   : modulationPass<false, false>(terms, previous, m, n));
  // A contour whose samples move by more than the threshold, or an audio-rate
  // mix, is followed sample by sample; otherwise a jump of the block value
  // becomes a ramp that ends at the new value, so a stepped modulation does
  // not click. The first block since a new sound has no modulation before it
  // to ramp from.
  const bool starting = (startingVoices_ >> voice & 1u) != 0;
  const bool smooth = mix == nullptr && pass.jumps == 0;
  bool constant = pass.changes == 0;
  if (smooth && !starting && std::fabs(previous - m[0]) > kRampThreshold) {
    const float start = previous;
    const float step = m[0] - start;
    for (int i = 0; i < n; ++i) m[i] = start + static_cast<float>(i + 1) * step / static_cast<float>(n);
    int changes = 0;
    for (int i = 1; i < n; ++i) changes += m[i] != m[0];
    constant = changes == 0;
  }
  previous = m[n - 1];
  return constant;
}

float CLadderFilter::sumEmphasisModulation(int voice) const {
  float sum = 0.0f;
  for (const SignalPort* port : inputs_[voice].emphasis)
    if (port != nullptr && port->samples != nullptr) sum += finiteOrZero(port->samples[0]);
  return finiteOrZero(sum);
}

// ------------------------------------------------------------------- render

void CLadderFilter::render() {
  if (!outputs_) return;
  if (!inUse_) {
    if (needsClear_) {
      for (int v = 0; v < kMaxVoices; ++v) zeroOutput(v);
      needsClear_ = false;
    }
    return;
  }

  // The voices to render, in voice order; a voice that rendered the block
  // before and rests now is zeroed.
  const uint32_t counted = voiceCount_ >= 32 ? ~0u : (1u << voiceCount_) - 1;
  const uint32_t active = (freeRunning_ != 0 ? ~0u : activeVoices_) & counted;
  for (uint32_t leaving = renderedBefore_ & counted & ~active; leaving != 0; leaving &= leaving - 1)
    zeroOutput(__builtin_ctz(leaving));
  renderedBefore_ = (renderedBefore_ & ~counted) | active;
  int rendered[kMaxVoices];
  int count = 0;
  for (uint32_t todo = active; todo != 0; todo &= todo - 1) {
    const int v = __builtin_ctz(todo);
    if (inputs_[v].audio != nullptr) rendered[count++] = v;
  }
  // They are prepared in voice order (the drift and noise generators are
  // shared and advance voice after voice), then run through the ladder in
  // groups of kLanes voices side by side. Side by side, a group's
  // coefficients are computed once its voices are staged; a voice alone in
  // its group is set up on its own, which costs it less.
  const double eightFs = 8.0 * static_cast<double>(sampleRate_);
  noiseTaken_ = 0;
  for (int first = 0; first < count; first += ladder::kLanes) {
    const int group = first / ladder::kLanes;
    const int lanes = std::min(ladder::kLanes, count - first);
    ladder::LaneSample* samples = laneSamples_.get() + group * blockLength_;
    if (!groupCoefficients_ || lanes == 1) {
      for (int lane = 0; lane < lanes; ++lane) prepareVoice(rendered[first + lane], samples, lane);
      zeroedLanes_[group] &= ~0u << lanes;
      continue;
    }
    ladder::LaneConstants constants;
    for (int lane = 0; lane < lanes; ++lane)
      stageVoice(rendered[first + lane], laneStage_.get(), laneInputs_.get() + lane * blockLength_, lane, constants);
    const int written =
        ladder::fillLaneSamples(laneStage_.get(), constants, lanes, blockLength_, eightFs, laneInputs_.get(), samples);
    // The lanes past the voices up to those written hold zeros; the others are as they were.
    const uint32_t writtenLanes = (1u << written) - 1;
    zeroedLanes_[group] = (zeroedLanes_[group] & ~writtenLanes) | (writtenLanes & (~0u << lanes));
  }
  ladder::LaneState states[kGroups];
  ladder::LaneSample* groupSamples[kGroups] = {};
  int groups = 0;
  for (int first = 0; first < count; first += ladder::kLanes, ++groups) {
    groupSamples[groups] = laneSamples_.get() + groups * blockLength_;
    loadGroup(rendered + first, std::min(ladder::kLanes, count - first), groupSamples[groups], states[groups],
              zeroedLanes_[groups]);
  }
  const int lastLanes = count - (groups - 1) * ladder::kLanes;
  // A lone voice draws its noise as it goes, in the shadow of its own feedback.
  const bool drawAhead = groupCoefficients_ && count > 1;
  ladder::SideSequence side;
  if (drawAhead) planNoiseAhead(side);
  ladder::runLadderGroups(states, groupSamples, groups, blockLength_, ladder::LadderBuild::Best,
                          idleLaneShortcuts_ ? lastLanes : ladder::kLanes, ladder::FeedbackOrder::Best,
                          drawAhead ? &side : nullptr);
  if (drawAhead) keepNoiseAhead(side);
  for (int k = 0; k < groups; ++k)
    storeGroup(rendered + k * ladder::kLanes, std::min(ladder::kLanes, count - k * ladder::kLanes), groupSamples[k],
               states[k]);
}

CLadderFilter::VoiceSetUp CLadderFilter::beginVoice(int voice) {
  const int n = blockLength_;

  advanceDrift();
  float& cutoff = smoothedCutoff_[voice];
  if ((startingVoices_ >> voice & 1u) != 0)
    cutoff = targetCutoff_[voice] * (1.0f + drift_ * driftAmount_);
  else
    cutoff -= (cutoff - targetCutoff_[voice] * (1.0f + drift_ * driftAmount_)) * kCutoffSmoothing;

  const SignalPort* source = inputs_[voice].audio;
  if (inputs_[0].audio != nullptr && inputs_[0].audio->sharedFlag != 0) source = inputs_[0].audio;

  float* out = outputBuffer(voice);
  std::memmove(out, out + n, sizeof(float) * static_cast<size_t>(historyLength_));

  const Imperfections im = imperfectionsFor(emphasis_[voice], sumEmphasisModulation(voice));
  const bool constantModulation = buildCutoffModulation(voice);
  startingVoices_ &= ~(1u << voice);
  if (!keptRows_ || !(rowsEmphasis_[voice] == im.emphasis)) {
    ladder::rowsForEmphasis(im.emphasis, rows_[voice]);
    rowsEmphasis_[voice] = im.emphasis;
  }

  // The input is null only for a port of a unit without buffers.
  return {source->samples, im, cutoff, constantModulation};
}

// The tuning at sample j of a chunk of the modulation m, for cutoff base.
ladder::TunedValues CLadderFilter::tuningAt(const float* m, int j, float base, const ladder::EmphasisRows& rows) const {
  float fc = semitoneRatio(semitoneTable_, m[j]) * base;
  if (!(fc >= kMinCutoff)) fc = kMinCutoff;
  return ladder::lookupTuning(fc, rows);
}

// Coefficients follow the modulation: looked up at every stride-th sample
// and at the chunk's last, straight lines between.
void CLadderFilter::tuneChunk(const float* m, int length, float base, const ladder::EmphasisRows& rows,
                              const TunedRun& run) const {
  static_assert(LineFractions::kSpans >= kChunk, "a fraction for every span of a chunk");
  const auto tuneAt = [&](int j) { run.set(j, tuningAt(m, j, base, rows)); };
  float* const gain = run.gain;
  float* const scale = run.scale;
  float* const w = run.w;
  const int step = run.stride;
  if (wholeChunkLines_ && tuningStride_ > 1 && straightFrom(m, length - 1, kChunkLineRise)) {
    // A chunk whose modulation runs straight from end to end is drawn as
    // one line between the look-ups at its ends.
    tuneAt(0);
    tuneAt(length - 1);
    const int last = (length - 1) * step;
    const float span = static_cast<float>(length - 1);
    const float* fractions = kLineFractions.t[length - 1];
    for (int j = 1; j < length - 1; ++j) {
      const float t = fractionTable_ ? fractions[j] : static_cast<float>(j) / span;
      gain[j * step] = gain[0] + (gain[last] - gain[0]) * t;
      scale[j * step] = scale[0] + (scale[last] - scale[0]) * t;
      w[j * step] = w[0] + (w[last] - w[0]) * t;
    }
    return;
  }
  tuneAt(0);
  for (int from = 0; from < length - 1;) {
    const int to = std::min(from + tuningStride_, length - 1);
    tuneAt(to);
    const float* segment = m + from;
    const float span = static_cast<float>(to - from);
    const float rise = segment[to - from] - segment[0];
    // Only a modulation that itself runs nearly straight is drawn
    // straight: a jump or a wiggle between the look-ups is looked up
    // sample by sample.
    bool straight = std::fabs(rise) <= kStraightRise;
    for (int j = 1; j < to - from && straight; ++j)
      straight = std::fabs(segment[j] - (segment[0] + rise * static_cast<float>(j) / span)) <= kStraightDeviation;
    const float* fractions = kLineFractions.t[to - from];
    for (int j = from + 1; j < to; ++j) {
      if (!straight) {
        tuneAt(j);
        continue;
      }
      const float t = fractionTable_ ? fractions[j - from] : static_cast<float>(j - from) / span;
      gain[j * step] = gain[from * step] + (gain[to * step] - gain[from * step]) * t;
      scale[j * step] = scale[from * step] + (scale[to * step] - scale[from * step]) * t;
      w[j * step] = w[from * step] + (w[to * step] - w[from * step]) * t;
    }
    from = to;
  }
}

void CLadderFilter::prepareVoice(int voice, ladder::LaneSample* samples, int lane) {
  const int n = blockLength_;
  const VoiceSetUp setUp = beginVoice(voice);
  const float* input = setUp.input;
  const Imperfections& im = setUp.imperfections;
  const float e = im.emphasis;
  const bool emphasised = e != 0.0f;
  lumo::engine::LogisticSequence noise = noiseSequence_;  // a local copy stays in a register
  const float* m = modulation_.get();
  const ladder::EmphasisRows& rows = rows_[voice];
  const double eightFs = 8.0 * static_cast<double>(sampleRate_);
  const bool constantModulation = setUp.constantModulation;

  // The block runs in chunks through three passes: the table look-ups of each
  // sample, then the coefficient arithmetic (free of branches, so the compiler
  // runs it several samples at a time), then the noise generator, whose state
  // stays in a register through the chunk.
  float tunedGain[kChunk], tunedScale[kChunk], tunedW[kChunk];
  double gains[kChunk], feedbacks[kChunk], bs[kChunk], gs[kChunk];

  for (int start = 0; start < n; start += kChunk) {
    const int length = std::min(kChunk, n - start);
    // A block of constant modulation looks the tuning up once.
    if (constantModulation) {
      if (start == 0) TunedRun{tunedGain, tunedScale, tunedW, 1}.set(0, tuningAt(m, 0, setUp.base, rows));
      if (!restingCoefficients_) {
        std::fill_n(tunedGain + 1, length - 1, tunedGain[0]);
        std::fill_n(tunedScale + 1, length - 1, tunedScale[0]);
        std::fill_n(tunedW + 1, length - 1, tunedW[0]);
      }
    } else {
      tuneChunk(m + start, length, setUp.base, rows, TunedRun{tunedGain, tunedScale, tunedW, 1});
    }
    // b = 1 - 8 fs / W, g = 1 / (2 - b) = W / (W + 8 fs) and K = scale E / G,
    // sharing one division.
    const auto coefficientsAt = [&](int j, double& gain, double& feedback, double& b, double& g) {
      const double w = tunedW[j];
      const double wSum = w + eightFs;
      gain = tunedGain[j];
      const double inverse = 1.0 / (w * wSum * gain);
      b = 1.0 - eightFs * wSum * gain * inverse;
      g = w * w * gain * inverse;
      feedback = emphasised ? static_cast<double>(tunedScale[j] * e) * (w * wSum) * inverse : 0.0;
    };
    const auto inputAt = [&](int i) {
      double x = input != nullptr ? input[i] : 0.0;
      if (!std::isfinite(x)) x = 0.0;
      if (emphasised) {
        // Values drawn ahead come first (only side by side are any drawn).
        const double xn = noiseAheadBegin_ < noiseAheadEnd_ ? noiseAhead_[static_cast<size_t>(noiseAheadBegin_++)] : noise.step();
        ++noiseTaken_;
        x += (2.0 * xn - 1.0) * im.noiseLevel + static_cast<double>(m[i]) * im.leak;
      }
      return x;
    };
    if (restingCoefficients_ && constantModulation) {
      // Every sample has the coefficients of the first.
      double gain, feedback, b, g;
      coefficientsAt(0, gain, feedback, b, g);
      for (int j = 0; j < length; ++j) {
        const int i = start + j;
        ladder::LaneSample& s = samples[i];
        s.input[lane] = inputAt(i);
        s.gain[lane] = gain;
        s.feedback[lane] = feedback;
        s.b[lane] = b;
        s.g[lane] = g;
      }
      continue;
    }
    for (int j = 0; j < length; ++j) coefficientsAt(j, gains[j], feedbacks[j], bs[j], gs[j]);
    for (int j = 0; j < length; ++j) {
      const int i = start + j;
      ladder::LaneSample& s = samples[i];
      s.input[lane] = inputAt(i);
      s.gain[lane] = gains[j];
      s.feedback[lane] = feedbacks[j];
      s.b[lane] = bs[j];
      s.g[lane] = gs[j];
    }
  }
  noiseSequence_ = noise;
}

// The set-up of a voice of a group computed side by side: the same steps as
// prepareVoice, its tuned values gathered into the voice's lane of the stage
// and its inputs written into its row (fillLaneSamples does the arithmetic
// and moves the inputs into the lanes).
void CLadderFilter::stageVoice(int voice, ladder::LaneStage* stage, double* inputs, int lane,
                               ladder::LaneConstants& constants) {
  const int n = blockLength_;
  const VoiceSetUp setUp = beginVoice(voice);
  constants.emphasis[lane] = setUp.imperfections.emphasis;
  const float* m = modulation_.get();
  const ladder::EmphasisRows& rows = rows_[voice];
  constexpr int kStride = sizeof(ladder::LaneStage) / sizeof(float);
  static_assert(sizeof(ladder::LaneStage) % sizeof(float) == 0, "the stage is a whole number of floats");
  const TunedRun lanes{stage[0].gain + lane, stage[0].scale + lane, stage[0].w + lane, kStride};

  const unsigned bit = 1u << lane;
  constants.resting = setUp.constantModulation ? constants.resting | bit : constants.resting & ~bit;
  // A block short enough for one chunk whose modulation runs straight: the
  // tuning at its ends, the line between drawn side by side.
  const bool straight = !setUp.constantModulation && wholeChunkLines_ && tuningStride_ > 1 && fractionTable_ &&
                        n >= 3 && n <= kChunk && straightFrom(m, n - 1, kChunkLineRise);
  constants.lines = straight ? constants.lines | bit : constants.lines & ~bit;
  if (setUp.constantModulation) {
    lanes.set(0, tuningAt(m, 0, setUp.base, rows));  // the other samples only where others move
  } else if (straight) {
    lanes.set(0, tuningAt(m, 0, setUp.base, rows));
    lanes.set(n - 1, tuningAt(m, n - 1, setUp.base, rows));
    constants.lineFractions = kLineFractions.t[n - 1];
  } else {
    for (int start = 0; start < n; start += kChunk)
      tuneChunk(m + start, std::min(kChunk, n - start), setUp.base, rows,
                TunedRun{lanes.gain + start * kStride, lanes.scale + start * kStride, lanes.w + start * kStride,
                         kStride});
  }
  writeInputs(setUp.input, setUp.imperfections, inputs);
}

void CLadderFilter::writeInputs(const float* input, const Imperfections& im, double* out) {
  const int n = blockLength_;
  const float* m = modulation_.get();
  if (im.emphasis == 0.0f) {
    inputRow<false>(InputTerms{input, nullptr, m, 0.0f, 0.0f}, out, n);
    return;
  }
  // The shared noise generator advances sample by sample, voice by voice.
  // Values drawn ahead are read where they lie.
  double drawn[kChunk];
  for (int start = 0; start < n; start += kChunk) {
    const int length = std::min(kChunk, n - start);
    const double* noise = noiseAhead_.get() + noiseAheadBegin_;
    if (noiseAheadEnd_ - noiseAheadBegin_ >= length) {
      noiseAheadBegin_ += length;
      noiseTaken_ += length;
    } else {
      takeNoise(drawn, length, 1);
      noise = drawn;
    }
    const InputTerms terms{input != nullptr ? input + start : nullptr, noise, m + start, im.noiseLevel, im.leak};
    inputRow<true>(terms, out + start, length);
  }
}

void CLadderFilter::takeNoise(double* out, int n, int stride) {
  const int ahead = std::min(n, noiseAheadEnd_ - noiseAheadBegin_);
  const double* values = noiseAhead_.get() + noiseAheadBegin_;
  for (int i = 0; i < ahead; ++i) out[i * stride] = values[i];
  noiseAheadBegin_ += ahead;
  if (ahead < n) noiseSequence_.fill(out + ahead * stride, n - ahead, stride);
  noiseTaken_ += n;
}

void CLadderFilter::planNoiseAhead(ladder::SideSequence& side) {
  double* values = noiseAhead_.get();
  const int left = noiseAheadEnd_ - noiseAheadBegin_;
  std::copy(values + noiseAheadBegin_, values + noiseAheadEnd_, values);
  noiseAheadBegin_ = 0;
  noiseAheadEnd_ = left;
  const int capacity = kMaxVoices * blockLength_;
  side.x = noiseSequence_.value();
  side.gain = 4.0 * noiseSequence_.gain();
  side.out = values + left;
  side.count = std::max(0, std::min(capacity, noiseTaken_) - left);
}

void CLadderFilter::keepNoiseAhead(const ladder::SideSequence& side) {
  if (side.outside == 0)
    noiseSequence_.reset(side.x, noiseSequence_.gain());
  else
    noiseSequence_.fill(side.out, side.count);  // made again with the edges checked
  noiseAheadEnd_ += side.count;
}

void CLadderFilter::loadGroup(const int* voices, int count, ladder::LaneSample* samples,
                              ladder::LaneState& state, uint32_t& zeroedLanes) {
  const int n = blockLength_;
  for (int lane = 0; lane < ladder::kLanes; ++lane) {
    const bool used = lane < count;
    const int v = used ? voices[lane] : 0;
    for (int s = 0; s < 4; ++s) {
      state.u[s][lane] = used ? stageInput_[s][v] : 0.0;
      state.y[s][lane] = used ? stageOutput_[s][v] : 0.0;
    }
    state.x1[lane] = used ? input1_[v] : 0.0;
    state.x2[lane] = used ? input2_[v] : 0.0;
    if (!used && (zeroedLanes & (1u << lane)) == 0) {
      // Idle lanes run on zeros: silent and free of denormals. A zero lane
      // stays zero through the ladder (its output is 0), so it is zeroed
      // once when a voice leaves it, not every block.
      for (int i = 0; i < n; ++i)
        samples[i].input[lane] = samples[i].gain[lane] = samples[i].feedback[lane] = samples[i].b[lane] =
            samples[i].g[lane] = 0.0;
      if (idleLaneShortcuts_) zeroedLanes |= 1u << lane;
    }
  }
}

void CLadderFilter::storeGroup(const int* voices, int count, const ladder::LaneSample* samples,
                               const ladder::LaneState& state) {
  const int n = blockLength_;
  for (int lane = 0; lane < count; ++lane) {
    const int v = voices[lane];
    for (int s = 0; s < 4; ++s) {
      stageInput_[s][v] = state.u[s][lane];
      const double y = state.y[s][lane];
      stageOutput_[s][v] = std::fabs(y) < 1e-38 ? 0.0 : y;
    }
    input1_[v] = state.x1[lane];
    input2_[v] = state.x2[lane];
  }
  // Clamped so that even an input at the edge of the float range leaves a
  // finite sample.
  const auto toOutput = [](double x) {
    const float y = static_cast<float>(std::clamp(x, -double(FLT_MAX), double(FLT_MAX)));
    return std::fabs(y) < 1e-37f ? 0.0f : y;
  };
  float* outs[ladder::kLanes];
  for (int lane = 0; lane < count; ++lane) outs[lane] = outputBuffer(voices[lane]) + historyLength_;
  int done = 0;
  if (laneWiseOutput_) {
    // Tiles of four samples of four lanes (eight of eight for a full group
    // where the processor has AVX-512): converted four lanes at a time (they
    // lie side by side), turned so that each voice gets its four samples in
    // one store. The same operations as toOutput, so the same values.
    const __m128d lowest = _mm_set1_pd(-double(FLT_MAX));
    const __m128d highest = _mm_set1_pd(double(FLT_MAX));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 tiny = _mm_set1_ps(1e-37f);
    const auto convertPairs = [&](__m128d low, __m128d high) {
      // max(lowest, x) and min(highest, .) keep a NaN, as the clamp does.
      const __m128d a = _mm_min_pd(highest, _mm_max_pd(lowest, low));
      const __m128d b = _mm_min_pd(highest, _mm_max_pd(lowest, high));
      const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b));
      return _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(y, magnitude), tiny), y);
    };
    const auto convert = [&](const double* x) { return convertPairs(_mm_load_pd(x), _mm_load_pd(x + 2)); };
    static const bool eightWide = ladder::ladderBuildAvailable(ladder::LadderBuild::Wide);
    if (count == ladder::kLanes && eightWide) done = writeOutputTilesOfEight(samples, n, outs);
    if (count == 1) {
      // A voice alone: four of its samples at a time, nothing to turn.
      for (; done + 4 <= n; done += 4) {
        const __m128d low = _mm_setr_pd(samples[done].input[0], samples[done + 1].input[0]);
        const __m128d high = _mm_setr_pd(samples[done + 2].input[0], samples[done + 3].input[0]);
        _mm_storeu_ps(outs[0] + done, convertPairs(low, high));
      }
    }
    for (; done + 4 <= n; done += 4) {
      for (int first = 0; first < count; first += 4) {
        __m128 r0 = convert(samples[done].input + first);
        __m128 r1 = convert(samples[done + 1].input + first);
        __m128 r2 = convert(samples[done + 2].input + first);
        __m128 r3 = convert(samples[done + 3].input + first);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const __m128 rows[4] = {r0, r1, r2, r3};
        for (int k = 0; k < 4 && first + k < count; ++k) _mm_storeu_ps(outs[first + k] + done, rows[k]);
      }
    }
  }
  for (int lane = 0; lane < count; ++lane)
    for (int i = done; i < n; ++i) outs[lane][i] = toOutput(samples[i].input[lane]);
}
