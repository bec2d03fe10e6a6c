#include "engine/units/amplifier/OutputAmp.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

using lumo::engine::kMaxVoices;

constexpr double kInitRate = 44100.0;
constexpr float kSmoothingMs = 5.0f;
constexpr float kGainFloor = 1e-8f;
constexpr double kFlush = 1e-37;
constexpr float kMaxVolume = 2.0f;      // the panel's loudest volume; anything above counts as that
constexpr float kModulationLimit = 1.1f;
constexpr float kClipHeadroom = 0.25f;  // the clipper sees a quarter, the output is scaled back by 4

// M = (20^0.5 - 20^-3) s + 20^-3 for the limited modulation sum s.
const float kModulationSlope = static_cast<float>(std::sqrt(20.0) - std::pow(20.0, -3.0));
const float kModulationOffset = static_cast<float>(std::pow(20.0, -3.0));

inline float smoothingPerSamples(float samples, float fs) {
  return static_cast<float>(1.0 - std::exp(-samples / (kSmoothingMs * fs / 1000.0f)));
}

inline double flushed(double x) { return std::fabs(x) < kFlush ? 0.0 : x; }

}  // namespace

// ---------------------------------------------------------------- life cycle

int COutputAmp::init(const AmpMessage& setup, int id, int sampleRate) {
  freeBuffers();
  // A setup may ask for no voices at all.
  const lumo::engine::UnitDimensions dimensions =
      lumo::engine::unitDimensions(id == kMsgSetup, setup, lumo::engine::kOwnSetupDimensions, 0);
  if (!dimensions.usable() || sampleRate <= 0) return 1;
  voiceCount_ = dimensions.voiceCount;
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  const int length = blockLength_ + historyLength_;

  buffers_ = lumo::engine::allocateArray<float>(static_cast<size_t>(kMaxVoices) * 2 * static_cast<size_t>(length));
  gainCurve_ = lumo::engine::allocateArray<float>(static_cast<size_t>(kLanes) * static_cast<size_t>(length));
  if (!buffers_ || !gainCurve_ || clipper_.init(static_cast<float>(sampleRate), clipperHistoriesLent_ ? CSoftClipper::Histories::Lent
                                                                             : CSoftClipper::Histories::Own) != 0) {
    freeBuffers();
    return 1;
  }

  for (int v = 0; v < kMaxVoices; ++v) {
    for (int p = 0; p < 2; ++p) {
      SignalPort& port = ports_[p][v];
      port = SignalPort{};
      port.samples = buffer(p, v) + historyLength_;
      port.historyLength = historyLength_;
      port.blockLength = blockLength_;
    }
    inputs_[v] = VoiceInputs{};
    const double modulation = voices_[v].modulation;  // m is never reset once running
    voices_[v] = VoiceState{};
    voices_[v].modulation = modulation;
  }
  active_ = mayHoldDc_ = 0;
  gain_ = volumeTarget_ = 1.0f;
  softClip_ = 0;
  inUse_ = needsClear_ = false;
  wiredInputs_ = outputUsers_ = 0;
  std::fill_n(lowPassUsers_, kMaxVoices, 0);
  sampleRate_ = static_cast<float>(sampleRate);
  modulationCoefficient_ = smoothingPerSamples(1.0f, sampleRate_);
  gainCoefficient_ = smoothingPerSamples(static_cast<float>(blockLength_), sampleRate_);
  dcCoefficient_ = std::pow(10.0, -40.0 / kInitRate);
  lowPassConstant_ = kInitRate / 400.0 - 1.0;
  return 0;
}

void COutputAmp::setSampleRate(float fs) {
  if (!(std::isfinite(fs) && fs > 0.0f)) return;
  sampleRate_ = fs;
  modulationCoefficient_ = smoothingPerSamples(1.0f, fs);
  gainCoefficient_ = smoothingPerSamples(static_cast<float>(blockLength_), fs);
}

void COutputAmp::freeBuffers() {
  buffers_.reset();
  gainCurve_.reset();
  clipper_.freeBuffers();
  for (auto& ports : ports_)
    for (SignalPort& port : ports) port.samples = nullptr;
}

// ------------------------------------------------------------------ messages

int COutputAmp::setParam(const AmpMessage& message, int id) {
  const int v = std::clamp(message.voice, 0, kMaxVoices - 1);
  switch (id) {
    case kMsgSetup:
      voiceCount_ = std::clamp(message.voiceCount, 0, kMaxVoices);
      break;
    case kMsgVoiceState:
      if (message.voiceState == VOICE_IDLE && voices_[v].state == VOICE_ACTIVE) zeroVoice(v);
      voices_[v].state = message.voiceState;
      if (message.voiceState == VOICE_ACTIVE)
        active_ |= uint32_t{1} << v;
      else
        active_ &= ~(uint32_t{1} << v);
      break;
    case kMsgVolume:
      if (std::isfinite(message.volume)) volumeTarget_ = std::clamp(message.volume, 0.0f, kMaxVolume) * 0.5f;
      break;
    case kMsgParamB:
      paramB_ = message.paramB;
      paramB2_ = message.paramB2;
      break;
    case kMsgParamA:
      paramA_ = message.paramA;
      break;
    case kMsgSoftClip:
      softClip_ = message.softClip;
      break;
    default:
      break;
  }
  return 0;
}

// ------------------------------------------------------------------- wiring

void COutputAmp::updateUse() {
  const bool wasInUse = inUse_;
  inUse_ = wiredInputs_ > 0 && outputUsers_ > 0;
  if (inUse_ && !wasInUse) needsClear_ = true;
}

void COutputAmp::connectAudioInput(int kind, SignalPort* port, int voice) {
  if (voice < 0 || voice >= kMaxVoices) return;
  if (kind == kInputAudio) inputs_[voice].audio = port;
  ++wiredInputs_;
  updateUse();
}

void COutputAmp::disconnectAudioInput(int kind, int voice) {
  if (voice < 0 || voice >= kMaxVoices) return;
  if (kind == kInputAudio) inputs_[voice].audio = nullptr;
  if (wiredInputs_ > 0) --wiredInputs_;
  updateUse();
}

int COutputAmp::connectInput(int kind, SignalPort* port, int voice, int sourceId) {
  if (voice < 0 || voice >= kMaxVoices) return 1;
  VoiceInputs& in = inputs_[voice];
  if (kind == kInputEnvelope) {
    in.envelope = port;
    return 0;
  }
  if (kind == kInputModulation) {
    for (int s = 0; s < kModulationSlots; ++s) {
      if (in.modulation[s] == nullptr) {
        in.modulation[s] = port;
        in.modulationSource[s] = sourceId;
        in.modulationWired += port != nullptr ? 1 : 0;
        return 0;
      }
    }
  }
  return 1;
}

void COutputAmp::disconnectInput(int kind, int voice, int sourceId) {
  if (voice < 0 || voice >= kMaxVoices) return;
  VoiceInputs& in = inputs_[voice];
  if (kind == kInputEnvelope) in.envelope = nullptr;
  if (kind == kInputModulation) {
    for (int s = 0; s < kModulationSlots; ++s) {
      if (in.modulationSource[s] == sourceId) {
        in.modulationWired -= in.modulation[s] != nullptr ? 1 : 0;
        in.modulation[s] = nullptr;
        in.modulationSource[s] = -1;
      }
    }
  }
}

SignalPort* COutputAmp::getOutputPort(int kind, int voice) {
  if (voice < 0 || voice >= kMaxVoices || (kind != kOutputVoice && kind != kOutputLowPass)) return nullptr;
  ++outputUsers_;
  updateUse();
  if (kind == kOutputLowPass && lowPassUsers_[voice]++ == 0 && buffers_) {
    // Not computed while nobody read it: it starts again from silence.
    std::fill_n(buffer(1, voice), blockLength_ + historyLength_, 0.0f);
    voices_[voice].lastLowPass = 0.0;
  }
  return &ports_[kind == kOutputVoice ? 0 : 1][voice];
}

const SignalPort* COutputAmp::outputPort(int kind, int voice) const {
  if (voice < 0 || voice >= kMaxVoices || (kind != kOutputVoice && kind != kOutputLowPass)) return nullptr;
  return &ports_[kind == kOutputVoice ? 0 : 1][voice];
}

SignalPort* COutputAmp::outputPort(int kind, int voice) {
  return const_cast<SignalPort*>(static_cast<const COutputAmp*>(this)->outputPort(kind, voice));
}

void COutputAmp::releaseOutputPort(int kind, int voice) {
  if (voice < 0 || voice >= kMaxVoices || (kind != kOutputVoice && kind != kOutputLowPass)) return;
  if (outputUsers_ > 0) --outputUsers_;
  if (kind == kOutputLowPass && lowPassUsers_[voice] > 0) --lowPassUsers_[voice];
  updateUse();
}

// ------------------------------------------------------------------- render

void COutputAmp::zeroVoice(int voice) {
  if (!buffers_) return;
  const int length = blockLength_ + historyLength_;
  std::fill_n(buffer(0, voice), length, 0.0f);
  std::fill_n(buffer(1, voice), length, 0.0f);
}

// Zeroes the voice's outputs and filter states, and its clipper rings when
// soft clip is on.
void COutputAmp::silenceVoice(int voice) {
  zeroVoice(voice);
  if (softClip_ != 0) clipper_.resetVoice(voice);
  VoiceState& s = voices_[voice];
  s.dc = s.lastOutput = s.lastLowPass = 0.0;
}

void COutputAmp::clear() {
  for (int v = 0; v < kMaxVoices; ++v) silenceVoice(v);
  mayHoldDc_ = 0;
}

void COutputAmp::render() {
  if (!buffers_) return;
  if (!inUse_) {
    if (needsClear_) {
      needsClear_ = false;
      for (int v = 0; v < kMaxVoices; ++v) silenceVoice(v);
    }
    return;
  }

  gain_ -= (gain_ - volumeTarget_) * gainCoefficient_;
  if (gain_ < kGainFloor) gain_ = 0.0f;

  // Active voices go through in groups of kLanes side by side: their DC
  // blockers are separate chains that the processor can run together.
  const int lanes = voiceLanes_ ? kLanes : 1;
  int group[kLanes];
  int count = 0;
  // Only active voices and idle ones that may still hold a DC state are
  // visited; an idle voice found without one is passed over until it renders.
  const uint32_t inCount = voiceCount_ >= 32 ? ~uint32_t{0} : (uint32_t{1} << voiceCount_) - 1;
  for (uint32_t todo = (active_ | mayHoldDc_) & inCount; todo != 0; todo &= todo - 1) {
    const int v = __builtin_ctz(todo);
    if ((active_ >> v & 1) != 0) {
      mayHoldDc_ |= uint32_t{1} << v;
      group[count++] = v;
      if (count == lanes) {
        renderVoices(group, count);
        count = 0;
      }
      continue;
    }
    if (voices_[v].dc != 0.0) silenceVoice(v);
    mayHoldDc_ &= ~(uint32_t{1} << v);
  }
  if (count > 0) renderVoices(group, count);
}

float COutputAmp::modulationTarget(int voice) const {
  if (inputs_[voice].modulationWired == 0) return 1.0f;
  float s = 0.0f;
  for (const SignalPort* port : inputs_[voice].modulation)
    if (port != nullptr && port->samples != nullptr) s += port->samples[0];
  if (s == 0.0f || std::isnan(s)) return 1.0f;
  s = std::clamp(s, -kModulationLimit, kModulationLimit);
  return kModulationSlope * s + kModulationOffset;
}

namespace {

// The amplifier envelope held to 0..1 (NaN counts as 0).
inline float limitedEnvelope(float e) { return e > 0.0f ? (e < 1.0f ? e : 1.0f) : 0.0f; }

// One sample of the gain curve: the modulation factor on the envelope, never below 0.
inline float curveSample(double factor, float envelope) {
  const float value = static_cast<float>(factor * envelope);
  return value < 0.0f ? 0.0f : value;
}

}  // namespace

void COutputAmp::prepareGain(Lane& lane, float* curve) {
  const int n = blockLength_;
  const int voice = lane.voice;
  const VoiceInputs& in = inputs_[voice];
  const float* envelope = in.envelope != nullptr ? in.envelope->samples : nullptr;
  const float target = modulationTarget(voice);

  double m = voices_[voice].modulation;
  if ((startingVoices_ >> voice & 1u) != 0) {
    m = target;
    startingVoices_ &= ~(uint32_t{1} << voice);
  }
  const double c = modulationCoefficient_;
  if (settledShortcut_ && m - (m - target) * c == m) {
    // The smoother has settled where a step no longer moves it: every sample
    // of the block gets the same factor.
    voices_[voice].modulation = flushed(m);
    const double factor = m + 1.0;
    if (envelope != nullptr) {
      // The gain is applied straight from the envelope.
      lane.curve = nullptr;
      lane.envelope = envelope;
      lane.factor = factor;
      return;
    }
    std::fill_n(curve, n, curveSample(factor, 1.0f));
  } else {
    for (int i = 0; i < n; ++i) {
      m -= (m - target) * c;
      curve[i] = curveSample(m + 1.0, envelope != nullptr ? limitedEnvelope(envelope[i]) : 1.0f);
    }
    voices_[voice].modulation = flushed(m);
  }
  lane.curve = curve;
  lane.envelope = nullptr;
}

namespace {

constexpr int kStretch = 64;  // samples the DC blockers run ahead of the gain

// DC blockers of `Lanes` voices side by side over `length` samples:
// d = x (1 - a) + d a, and the DC-free sample x - d of each voice.
template <int Lanes>
void runDcBlockers(const float* const* inputs, int length, double a, double* d, double (*free)[kStretch]) {
  for (int i = 0; i < length; ++i) {
    for (int l = 0; l < Lanes; ++l) {
      // A bad input sample counts as silence.
      const float in = inputs[l][i];
      const double x = std::fabs(in) <= FLT_MAX ? in : 0.0;
      d[l] = x * (1.0 - a) + d[l] * a;
      free[l][i] = x - d[l];
    }
  }
}

#if defined(__SSE2__)
// Four voices in two vectors of two: the same operations, lane by lane.
template <>
void runDcBlockers<4>(const float* const* inputs, int length, double a, double* d, double (*free)[kStretch]) {
  const float* in0 = inputs[0];
  const float* in1 = inputs[1];
  const float* in2 = inputs[2];
  const float* in3 = inputs[3];
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  const __m128d keep = _mm_set1_pd(1.0 - a);
  const __m128d pole = _mm_set1_pd(a);
  __m128d d01 = _mm_set_pd(d[1], d[0]);
  __m128d d23 = _mm_set_pd(d[3], d[2]);
  for (int i = 0; i < length; ++i) {
    __m128 in = _mm_set_ps(in3[i], in2[i], in1[i], in0[i]);
    in = _mm_and_ps(in, _mm_cmple_ps(_mm_and_ps(in, magnitude), largest));  // NaN and infinity: 0
    const __m128d x01 = _mm_cvtps_pd(in);
    const __m128d x23 = _mm_cvtps_pd(_mm_movehl_ps(in, in));
    d01 = _mm_add_pd(_mm_mul_pd(x01, keep), _mm_mul_pd(d01, pole));
    d23 = _mm_add_pd(_mm_mul_pd(x23, keep), _mm_mul_pd(d23, pole));
    const __m128d free01 = _mm_sub_pd(x01, d01);
    const __m128d free23 = _mm_sub_pd(x23, d23);
    _mm_storel_pd(&free[0][i], free01);
    _mm_storeh_pd(&free[1][i], free01);
    _mm_storel_pd(&free[2][i], free23);
    _mm_storeh_pd(&free[3][i], free23);
  }
  _mm_storel_pd(&d[0], d01);
  _mm_storeh_pd(&d[1], d01);
  _mm_storel_pd(&d[2], d23);
  _mm_storeh_pd(&d[3], d23);
}
#endif

// One voice's gain: y = (x - d) curve g, held to the float range as the
// clamp does (min and max select the same values).
void applyCurve(const double* free, const float* curve, float* out, int length, double g) {
  int i = 0;
#if defined(__SSE2__)
  const __m128d gain = _mm_set1_pd(g);
  const __m128d lowest = _mm_set1_pd(-double(FLT_MAX));
  const __m128d highest = _mm_set1_pd(double(FLT_MAX));
  for (; i + 2 <= length; i += 2) {
    // Two floats in and out through the unaligned 64-bit load and store.
    const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(curve + i)));
    __m128d y = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(free + i), _mm_cvtps_pd(pair)), gain);
    y = _mm_min_pd(_mm_max_pd(y, lowest), highest);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_castps_si128(_mm_cvtpd_ps(y)));
  }
#endif
  for (; i < length; ++i) {
    const double y = free[i] * curve[i] * g;
    out[i] = static_cast<float>(std::min(std::max(y, -double(FLT_MAX)), double(FLT_MAX)));
  }
}

// The same gain with the curve made on the way from the envelope and the
// block's modulation factor: y = (x - d) max(0, factor e) g for e held to 0..1.
void applyEnvelope(const double* free, const float* envelope, double factor, float* out, int length, double g) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128d f = _mm_set1_pd(factor);
  const __m128d gain = _mm_set1_pd(g);
  const __m128d lowest = _mm_set1_pd(-double(FLT_MAX));
  const __m128d highest = _mm_set1_pd(double(FLT_MAX));
  for (; i + 2 <= length; i += 2) {
    __m128 e = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(envelope + i)));
    // max(e, 0) takes 0 for NaN too, then min(.., 1): the limits of limitedEnvelope.
    e = _mm_min_ps(_mm_max_ps(e, zero), one);
    // max(0, value) keeps -0 and NaN as value < 0 ? 0 : value does.
    const __m128 curve = _mm_max_ps(zero, _mm_cvtpd_ps(_mm_mul_pd(f, _mm_cvtps_pd(e))));
    __m128d y = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(free + i), _mm_cvtps_pd(curve)), gain);
    y = _mm_min_pd(_mm_max_pd(y, lowest), highest);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_castps_si128(_mm_cvtpd_ps(y)));
  }
#endif
  for (; i < length; ++i) {
    const double y = free[i] * curveSample(factor, limitedEnvelope(envelope[i])) * g;
    out[i] = static_cast<float>(std::min(std::max(y, -double(FLT_MAX)), double(FLT_MAX)));
  }
}

#if defined(__SSE2__)
// Four samples of four voices, turned so that vector j holds sample i + j of
// every voice: bad input samples (NaN, infinities) as 0 and the envelopes held
// to 0..1 as limitedEnvelope does (max(e, 0) takes 0 for NaN too).
struct TurnedSamples {
  __m128 in[4], envelope[4];
};

inline TurnedSamples loadTurned(const float* const* inputs, const float* const* envelopes, int i) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  TurnedSamples t;
  for (int l = 0; l < 4; ++l) {
    t.in[l] = _mm_loadu_ps(inputs[l] + i);
    t.envelope[l] = _mm_loadu_ps(envelopes[l] + i);
  }
  _MM_TRANSPOSE4_PS(t.in[0], t.in[1], t.in[2], t.in[3]);
  _MM_TRANSPOSE4_PS(t.envelope[0], t.envelope[1], t.envelope[2], t.envelope[3]);
  for (int j = 0; j < 4; ++j) {
    t.in[j] = _mm_and_ps(t.in[j], _mm_cmple_ps(_mm_and_ps(t.in[j], magnitude), largest));
    t.envelope[j] = _mm_min_ps(_mm_max_ps(t.envelope[j], _mm_setzero_ps()), _mm_set1_ps(1.0f));
  }
  return t;
}

// Vector j of `y` holds sample i + j of every voice: turned back into the voices' outputs.
inline void storeTurned(__m128* y, float* const* outs, int i) {
  _MM_TRANSPOSE4_PS(y[0], y[1], y[2], y[3]);
  for (int l = 0; l < 4; ++l) _mm_storeu_ps(outs[l] + i, y[l]);
}

// Four voices whose gain comes straight from the envelope, DC blocker and
// gain in one pass: four samples of the four voices are turned so that each
// vector holds one sample of every voice, run through the arithmetic of
// runDcBlockers<4> and applyEnvelope, and turned back. `length` is a multiple of 4.
void dcAndEnvelopeGain4(const float* const* inputs, const float* const* envelopes, const double* factors,
                        float* const* outs, int length, double a, double* d, double g) {
  const __m128 zero = _mm_setzero_ps();
  const __m128d keep = _mm_set1_pd(1.0 - a);
  const __m128d pole = _mm_set1_pd(a);
  const __m128d gain = _mm_set1_pd(g);
  const __m128d lowest = _mm_set1_pd(-double(FLT_MAX));
  const __m128d highest = _mm_set1_pd(double(FLT_MAX));
  const __m128d factor01 = _mm_set_pd(factors[1], factors[0]);
  const __m128d factor23 = _mm_set_pd(factors[3], factors[2]);
  __m128d d01 = _mm_set_pd(d[1], d[0]);
  __m128d d23 = _mm_set_pd(d[3], d[2]);
  // One pair of voices at one sample: the blocker step and the gained sample.
  const auto pair = [&](__m128 in, __m128 envelope, __m128d& dc, __m128d factor) {
    const __m128d x = _mm_cvtps_pd(in);
    dc = _mm_add_pd(_mm_mul_pd(x, keep), _mm_mul_pd(dc, pole));
    const __m128 curve = _mm_max_ps(zero, _mm_cvtpd_ps(_mm_mul_pd(factor, _mm_cvtps_pd(envelope))));
    __m128d y = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(x, dc), _mm_cvtps_pd(curve)), gain);
    y = _mm_min_pd(_mm_max_pd(y, lowest), highest);
    return _mm_cvtpd_ps(y);
  };
  for (int i = 0; i < length; i += 4) {
    const TurnedSamples x = loadTurned(inputs, envelopes, i);
    __m128 y[4];
    for (int j = 0; j < 4; ++j) {
      const __m128 in = x.in[j];
      const __m128 envelope = x.envelope[j];
      const __m128 y01 = pair(in, envelope, d01, factor01);
      const __m128 y23 = pair(_mm_movehl_ps(in, in), _mm_movehl_ps(envelope, envelope), d23, factor23);
      y[j] = _mm_movelh_ps(y01, y23);
    }
    storeTurned(y, outs, i);
  }
  _mm_storel_pd(&d[0], d01);
  _mm_storeh_pd(&d[1], d01);
  _mm_storel_pd(&d[2], d23);
  _mm_storeh_pd(&d[3], d23);
}

// The same pass with the four voices' doubles in one AVX register.
__attribute__((target("avx2"))) void dcAndEnvelopeGain4Wide(const float* const* inputs,
                                                            const float* const* envelopes, const double* factors,
                                                            float* const* outs, int length, double a, double* d,
                                                            double g) {
  const __m128 zero = _mm_setzero_ps();
  const __m256d keep = _mm256_set1_pd(1.0 - a);
  const __m256d pole = _mm256_set1_pd(a);
  const __m256d gain = _mm256_set1_pd(g);
  const __m256d lowest = _mm256_set1_pd(-double(FLT_MAX));
  const __m256d highest = _mm256_set1_pd(double(FLT_MAX));
  const __m256d factor = _mm256_loadu_pd(factors);
  __m256d dc = _mm256_loadu_pd(d);
  for (int i = 0; i < length; i += 4) {
    const TurnedSamples x = loadTurned(inputs, envelopes, i);
    __m128 y[4];
    for (int j = 0; j < 4; ++j) {
      const __m256d wide = _mm256_cvtps_pd(x.in[j]);
      const __m128 envelope = x.envelope[j];
      dc = _mm256_add_pd(_mm256_mul_pd(wide, keep), _mm256_mul_pd(dc, pole));
      const __m128 curve = _mm_max_ps(zero, _mm256_cvtpd_ps(_mm256_mul_pd(factor, _mm256_cvtps_pd(envelope))));
      __m256d out = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(wide, dc), _mm256_cvtps_pd(curve)), gain);
      out = _mm256_min_pd(_mm256_max_pd(out, lowest), highest);
      y[j] = _mm256_cvtpd_ps(out);
    }
    storeTurned(y, outs, i);
  }
  _mm256_storeu_pd(d, dc);
}

// The same pass for four voices whose envelopes hold one value through the
// block: the gain of each voice is the one the pass above makes at every
// sample, made once (envelope held to 0..1, times the factor, rounded to
// float, never below 0).
__attribute__((target("avx2"))) void dcAndSteadyGain4Wide(const float* const* inputs, const float* envelopes,
                                                           const double* factors, float* const* outs, int length,
                                                           double a, double* d, double g) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 envelope =
      _mm_min_ps(_mm_max_ps(_mm_loadu_ps(envelopes), zero), _mm_set1_ps(1.0f));
  const __m256d curve =
      _mm256_cvtps_pd(_mm_max_ps(zero, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(factors), _mm256_cvtps_pd(envelope)))));
  const __m256d keep = _mm256_set1_pd(1.0 - a);
  const __m256d pole = _mm256_set1_pd(a);
  const __m256d gain = _mm256_set1_pd(g);
  const __m256d lowest = _mm256_set1_pd(-double(FLT_MAX));
  const __m256d highest = _mm256_set1_pd(double(FLT_MAX));
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  __m256d dc = _mm256_loadu_pd(d);
  for (int i = 0; i < length; i += 4) {
    __m128 x[4];
    for (int l = 0; l < 4; ++l) x[l] = _mm_loadu_ps(inputs[l] + i);
    _MM_TRANSPOSE4_PS(x[0], x[1], x[2], x[3]);
    __m128 y[4];
    for (int j = 0; j < 4; ++j) {
      const __m128 in = _mm_and_ps(x[j], _mm_cmple_ps(_mm_and_ps(x[j], magnitude), largest));
      const __m256d wide = _mm256_cvtps_pd(in);
      dc = _mm256_add_pd(_mm256_mul_pd(wide, keep), _mm256_mul_pd(dc, pole));
      __m256d out = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(wide, dc), curve), gain);
      out = _mm256_min_pd(_mm256_max_pd(out, lowest), highest);
      y[j] = _mm256_cvtpd_ps(out);
    }
    storeTurned(y, outs, i);
  }
  _mm256_storeu_pd(d, dc);
}

// Every sample of the block has the first sample's bits.
bool holdsOneValue(const float* x, int length) {
  const __m128i first = _mm_castps_si128(_mm_set1_ps(x[0]));
  __m128i same = _mm_set1_epi32(-1);
  int i = 0;
  for (; i + 4 <= length; i += 4)
    same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)), first));
  if (_mm_movemask_epi8(same) != 0xffff) return false;
  for (; i < length; ++i)
    if (std::memcmp(x + i, x, sizeof *x) != 0) return false;
  return true;
}

const bool kWideDcAndGain = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

// The DC blocker and gain of `Lanes` voices, each voice with the same
// arithmetic as alone. The blockers are serial recurrences and run side by
// side a stretch ahead; the gain then scales each voice's stretch.
template <int Lanes>
void COutputAmp::blockDc(const Lane* lanes, double g) {
  const double a = dcCoefficient_;
  double d[std::size_t{Lanes}];
  alignas(16) double free[std::size_t{Lanes}][kStretch];
  for (int l = 0; l < Lanes; ++l) d[l] = voices_[lanes[l].voice].dc;
#if defined(__SSE2__)
  if (Lanes == 4 && blockLength_ % 4 == 0 &&
      std::all_of(lanes, lanes + Lanes, [](const Lane& lane) { return lane.curve == nullptr; })) {
    const float* inputs[4];
    const float* envelopes[4];
    double factors[4];
    float* outs[4];
    for (int l = 0; l < Lanes; ++l) {
      inputs[l] = lanes[l].in;
      envelopes[l] = lanes[l].envelope;
      factors[l] = lanes[l].factor;
      outs[l] = lanes[l].out;
    }
    const auto steady = [&] {
      return std::all_of(envelopes, envelopes + 4, [&](const float* e) { return holdsOneValue(e, blockLength_); });
    };
    if (wideKernel_ && kWideDcAndGain && steadyEnvelopes_ && steady()) {
      const float firsts[4] = {envelopes[0][0], envelopes[1][0], envelopes[2][0], envelopes[3][0]};
      dcAndSteadyGain4Wide(inputs, firsts, factors, outs, blockLength_, a, d, g);
    } else if (wideKernel_ && kWideDcAndGain)
      dcAndEnvelopeGain4Wide(inputs, envelopes, factors, outs, blockLength_, a, d, g);
    else
      dcAndEnvelopeGain4(inputs, envelopes, factors, outs, blockLength_, a, d, g);
    for (int l = 0; l < Lanes; ++l) voices_[lanes[l].voice].dc = d[l];
    return;
  }
#endif
  for (int start = 0; start < blockLength_; start += kStretch) {
    const int length = std::min(kStretch, blockLength_ - start);
    const float* inputs[std::size_t{Lanes}];
    for (int l = 0; l < Lanes; ++l) inputs[l] = lanes[l].in + start;
    runDcBlockers<Lanes>(inputs, length, a, d, free);
    for (int l = 0; l < Lanes; ++l) {
      const Lane& lane = lanes[l];
      if (lane.curve != nullptr)
        applyCurve(free[l], lane.curve + start, lane.out + start, length, g);
      else
        applyEnvelope(free[l], lane.envelope + start, lane.factor, lane.out + start, length, g);
    }
  }
  for (int l = 0; l < Lanes; ++l) voices_[lanes[l].voice].dc = d[l];
}

void COutputAmp::renderVoices(const int* group, int count) {
  const int n = blockLength_;
  const int h = historyLength_;
  Lane lanes[kLanes];
  int used = 0;
  for (int k = 0; k < count; ++k) {
    const int voice = group[k];
    float* out = buffer(0, voice);
    float* low = buffer(1, voice);
    float* curve = gainCurve_.get() + static_cast<size_t>(k) * static_cast<size_t>(n + h);
    Lane lane{voice, nullptr, nullptr, nullptr, 0.0, out + h};
    prepareGain(lane, curve);
    std::memmove(out, out + n, sizeof(float) * static_cast<size_t>(h));
    if (lowPassUsers_[voice] > 0) std::memmove(low, low + n, sizeof(float) * static_cast<size_t>(h));
    const SignalPort* input = inputs_[voice].audio;
    if (input == nullptr || input->samples == nullptr) {
      // Both blocks: the low-passed copy of silence is silence, not the last block again.
      std::fill_n(out + h, n, 0.0f);
      std::fill_n(low + h, n, 0.0f);
      if (softClip_ != 0) clipper_.resetVoice(voice);
      VoiceState& s = voices_[voice];
      s.dc = s.lastOutput = s.lastLowPass = 0.0;
      continue;
    }
    lane.in = input->samples;
    lanes[used++] = lane;
  }

  // The clipper's headroom is a power of two, so folding it into the gain
  // changes no rounding.
  const double g = softClip_ != 0 ? gain_ * kClipHeadroom : gain_;
  switch (used) {
    case 4: blockDc<4>(lanes, g); break;
    case 3: blockDc<3>(lanes, g); break;
    case 2: blockDc<2>(lanes, g); break;
    case 1: blockDc<1>(lanes, g); break;
    default: break;
  }

  for (int k = 0; k < used; ++k) {
    const int voice = lanes[k].voice;
    float* out = lanes[k].out;
    VoiceState& s = voices_[voice];
    if (softClip_ != 0) {
      clipper_.process(out, n, voice);
      for (int i = 0; i < n; ++i) out[i] *= 4.0f;
    }
    s.dc = flushed(s.dc);
    if (lowPassUsers_[voice] <= 0) {
      s.lastOutput = flushed(static_cast<double>(out[n - 1]));
    } else {
      renderLowPass(s, out, buffer(1, voice) + h);
    }
    if (std::fabs(out[0]) < kFlush) {
      for (int i = 0; i < n; ++i)
        if (std::fabs(out[i]) < kFlush) out[i] = 0.0f;
    }
  }
}

// Port 3: first-order low-pass of the output. Its state is flushed sample by
// sample so a fading voice never leaves denormals in it.
void COutputAmp::renderLowPass(VoiceState& s, const float* out, float* low) const {
  const int n = blockLength_;
  const double k = lowPassConstant_;
  double previous = s.lastOutput;
  double p = s.lastLowPass;
  const double norm = 1.0 / (k + 2.0);
  for (int i = 0; i < n; ++i) {
    const double y = out[i];
    p = flushed((y + previous + k * p) * norm);
    low[i] = static_cast<float>(p);
    previous = y;
  }
  s.lastOutput = flushed(previous);
  s.lastLowPass = p;
}
