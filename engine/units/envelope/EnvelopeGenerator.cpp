#include "engine/units/envelope/EnvelopeGenerator.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr float kMinAttackMs = 0.3f;
constexpr float kMinDecayMs = 3.5f;
constexpr float kMaxReleaseMs = 50.0f;
constexpr float kMinModulatedDecayMs = 1.0f;
// Longer than any musical time; keeps every coefficient away from exactly 0.
constexpr float kMaxTimeMs = 1.0e7f;
// The sustain in use stays where the contour is meaningful: above -2 the
// retrigger peak factor (e * 0.45 + 1) stays positive, so an attack always
// reaches its peak; 16 keeps every value far from float overflow.
constexpr float kMinSustain = -2.0f;
constexpr float kMaxSustain = 16.0f;

float sanitizeTime(float ms) {
  if (std::isnan(ms)) return 0.0f;
  return std::clamp(ms, -kMaxTimeMs, kMaxTimeMs);
}

}  // namespace

int CEnvelopeGenerator::groupOfKind(int kind) {
  switch (kind) {
    case kInputSustain: return 0;
    case kInputAttack: return 1;
    case kInputDecay: return 2;
    case kInputLevel: return 3;
    default: return -1;
  }
}

double CEnvelopeGenerator::coefficient(double timeMs) const {
  return -std::expm1(-1.0 / (timeMs * static_cast<double>(fsPerMs_)));
}

int CEnvelopeGenerator::init(const EnvelopeMessage& setup, int id, int sampleRate) {
  freeBuffers();
  const lumo::engine::UnitDimensions dimensions =
      lumo::engine::unitDimensions(id == kMsgVoiceCount, setup, lumo::engine::kOwnSetupDimensions);
  if (!dimensions.usable()) return 1;
  voiceCount_ = dimensions.voiceCount;
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  envelopeNumber_ = setup.envelopeNumber;
  releaseMode_ = 1;
  overshoot_ = envelopeNumber_ == 1 ? 1.5 : 1.05;
  endThreshold_ = 0.001;
  undershoot_ = 0.2;
  inUse_ = false;
  needsClear_ = false;
  outputUsers_ = 0;
  watchGateWrites(gateWrites_);  // every gate is read at the first block
  resting_ = 0;
  parkedAgain_ = 0;

  const int bufferLength = historyLength_ + blockLength_;
  storage_ = lumo::engine::allocateArray<float>(static_cast<size_t>(bufferLength) * lumo::engine::kMaxVoices);
  if (!storage_) {
    freeBuffers();
    return 1;
  }

  if (sampleRate > 0) {
    fs_ = static_cast<float>(sampleRate);
    fsPerMs_ = fs_ * 0.001f;
    invFs_ = 1.0f / fs_;
  }
  lastComputed_ = BaseCoefficients{};
  for (int v = 0; v < lumo::engine::kMaxVoices; ++v) {
    Voice& voice = voices_[v];
    voice = Voice{};
    voice.buffer = storage_.get() + static_cast<size_t>(v) * static_cast<size_t>(bufferLength);
    voice.output.controlFlag = 1;
    voice.output.samples = voice.buffer + historyLength_;
    voice.output.historyLength = historyLength_;
    voice.output.blockLength = blockLength_;
    voice.output.kind = PORT_KIND_SIGNAL;
    // Until the first rate change or settings message every segment jumps to its goal.
    voice.attackCoeff0 = voice.decayCoeff0 = voice.releaseCoeff0 = 1.0;
    voice.attackCoeff = voice.decayCoeff = voice.releaseCoeff = 1.0;
  }
  return 0;
}

void CEnvelopeGenerator::setSampleRate(float fs) {
  // A rate of zero, below zero or not a number would turn every coefficient
  // into a division by zero; such a rate is ignored.
  if (!(fs > 0.0f) || !std::isfinite(fs)) return;
  fs_ = fs;
  fsPerMs_ = fs * 0.001f;
  invFs_ = 1.0f / fs;
  lastComputed_ = BaseCoefficients{};
  for (Voice& voice : voices_) computeBaseCoefficients(voice);
  parkedAgain_ = 0;
}

void CEnvelopeGenerator::computeBaseCoefficients(Voice& voice) {
  BaseCoefficients& last = lastComputed_;
  if (voice.attackMs != last.attackMs || voice.decayMs != last.decayMs) {
    last.attackMs = voice.attackMs;
    last.decayMs = voice.decayMs;
    last.attack = coefficient(std::max(voice.attackMs, kMinAttackMs));
    const float decay = voice.decayMs;
    if (decay >= kMinDecayMs) {
      last.decay = coefficient(decay);
      last.release = coefficient(std::clamp(decay * 0.1f, kMinDecayMs, kMaxReleaseMs));
    } else {
      last.decay = last.release = coefficient(kMinDecayMs);
    }
  }
  voice.attackCoeff0 = last.attack;
  voice.decayCoeff0 = last.decay;
  voice.releaseCoeff0 = last.release;
}

int CEnvelopeGenerator::setParam(const EnvelopeMessage& message, int id) {
  parkedAgain_ = 0;
  switch (id) {
    case kMsgVoiceCount:
      voiceCount_ = std::clamp(message.voiceCount, 1, lumo::engine::kMaxVoices);
      break;
    case kMsgVoiceReset: {
      // The value drops to the floor at once, as the idle stage will fill it:
      // a gate change read in the same block then cannot resume the old contour.
      Voice& voice = voices_[std::clamp(message.voice, 0, lumo::engine::kMaxVoices - 1)];
      voice.stage = kStageIdle;
      voice.e = static_cast<double>(voice.floor) * voice.level;
      break;
    }
    case kMsgSettings:
      takeSettings(voices_[std::clamp(message.voice, 0, lumo::engine::kMaxVoices - 1)], message);
      break;
    default:
      break;
  }
  return 0;
}

// Writes the fields setSettingsForVoices copies from the first voice to the others.
void CEnvelopeGenerator::takeSettings(Voice& voice, const EnvelopeMessage& message) {
  voice.sustainSetting = std::isnan(message.sustain) ? 0.0f : message.sustain;
  voice.attackMs = sanitizeTime(message.attack);
  voice.decayMs = sanitizeTime(message.decay);
  voice.hold = message.release < 0.0f;
  computeBaseCoefficients(voice);
}

void CEnvelopeGenerator::setSettingsForVoices(const EnvelopeMessage& message, int voices) {
  const int count = std::min(voices, lumo::engine::kMaxVoices);
  if (count <= 0) return;
  parkedAgain_ = 0;
  // Every voice takes what the first took (its coefficients too).
  const Voice& first = voices_[0];
  takeSettings(voices_[0], message);
  for (int v = 1; v < count; ++v) {
    Voice& voice = voices_[v];
    voice.sustainSetting = first.sustainSetting;
    voice.attackMs = first.attackMs;
    voice.decayMs = first.decayMs;
    voice.hold = first.hold;
    voice.attackCoeff0 = first.attackCoeff0;
    voice.decayCoeff0 = first.decayCoeff0;
    voice.releaseCoeff0 = first.releaseCoeff0;
  }
}

void CEnvelopeGenerator::setReleaseMode(int mode) {
  if (mode != releaseMode_) {
    for (Voice& voice : voices_) voice.hold = false;
    parkedAgain_ = 0;
  }
  releaseMode_ = mode;
}

void CEnvelopeGenerator::takeReleaseMode(int mode) {
  releaseMode_ = mode;
  parkedAgain_ = 0;
}

void CEnvelopeGenerator::connectGate(int kind, SignalPort* port, int voice) {
  if (kind == kInputGate && validVoice(voice)) {
    voices_[voice].gate = port;
    if (gateWrites_ != nullptr) gateWritesRead_[voice] = gateWrites_[voice] - 1;  // read it next block
  }
}

void CEnvelopeGenerator::disconnectGate(int kind, int voice) {
  if (kind == kInputGate && validVoice(voice)) {
    voices_[voice].gate = nullptr;
    if (gateWrites_ != nullptr) gateWritesRead_[voice] = gateWrites_[voice] - 1;
  }
}

void CEnvelopeGenerator::watchGateWrites(const uint32_t* counters) {
  gateWrites_ = counters;
  parkedAgain_ = 0;
  if (counters != nullptr)
    for (int v = 0; v < lumo::engine::kMaxVoices; ++v) gateWritesRead_[v] = counters[v] - 1;
}

int CEnvelopeGenerator::connectInput(int kind, SignalPort* port, int voice, int sourceId) {
  const int group = groupOfKind(kind);
  if (group < 0 || port == nullptr || !validVoice(voice)) return 1;
  parkedAgain_ &= ~(uint32_t{1} << voice);
  InputGroup& inputs = voices_[voice].inputs[group];
  for (InputSlot& slot : inputs.slots) {
    if (slot.port == nullptr) {
      slot.port = port;
      slot.sourceId = sourceId;
      ++inputs.wired;
      return 0;
    }
  }
  return 1;
}

void CEnvelopeGenerator::disconnectInput(int kind, int voice, int sourceId) {
  const int group = groupOfKind(kind);
  if (group < 0 || !validVoice(voice)) return;
  parkedAgain_ &= ~(uint32_t{1} << voice);
  InputGroup& inputs = voices_[voice].inputs[group];
  for (InputSlot& slot : inputs.slots) {
    if (slot.port != nullptr && slot.sourceId == sourceId) {
      slot = InputSlot{};
      inputs.wired = std::max(inputs.wired - 1, 0);
    }
  }
}

SignalPort* CEnvelopeGenerator::getOutputPort(int voice) {
  if (!validVoice(voice)) return nullptr;
  ++outputUsers_;
  inUse_ = true;
  needsClear_ = true;
  return &voices_[voice].output;
}

void CEnvelopeGenerator::releaseOutputPort() {
  outputUsers_ = std::max(outputUsers_ - 1, 0);
  if (outputUsers_ < 1) inUse_ = false;
}

void CEnvelopeGenerator::freeBuffers() {
  storage_.reset();
  for (Voice& voice : voices_) {
    voice.buffer = nullptr;
    voice.output.samples = nullptr;
  }
}

void CEnvelopeGenerator::clearAllOutputs() {
  parkedAgain_ = 0;
  for (Voice& voice : voices_) {
    fillBuffer(voice, 0.0f);
    voice.parkedBlocks = 0;
    voice.stage = kStageIdle;
    voice.e = 0.0;
    voice.written = false;
  }
}

void CEnvelopeGenerator::render() {
  if (!storage_) return;
  if (!inUse_) {
    if (needsClear_) {
      needsClear_ = false;
      clearAllOutputs();
    }
    return;
  }
  int bound = voiceCount_;
  for (int v = lumo::engine::kMaxVoices - 1; v >= bound; --v) {
    const int stage = voices_[v].stage;
    if (stage != kStageFinished && stage != kStageIdle) {
      bound = v + 1;
      break;
    }
  }
  // A contour that starts the block without a step, or parked at its
  // sustain, may stand still and is filled alone; moving ones go kLanes
  // side by side.
  // The voices to visit: all below the bound but those at rest with their
  // gate unwritten since the last read (nothing to do), found without a
  // walk over the voices.
  uint32_t visits = bound >= lumo::engine::kMaxVoices ? ~uint32_t{0} : (uint32_t{1} << bound) - 1;
  uint32_t written = 0;
  if (gateWrites_ != nullptr) {
    // Blocks without a gate write are the rule: one comparison tells.
    if (std::memcmp(gateWritesRead_, gateWrites_, sizeof gateWritesRead_) != 0)
      for (int v = 0; v < lumo::engine::kMaxVoices; ++v)
        written |= uint32_t{gateWritesRead_[v] != gateWrites_[v]} << v;
    visits &= ~resting_ | written;
    visits &= ~parkedAgain_ | written;
  }
  Contour group[kLanes];
  int count = 0;
  for (; visits != 0; visits &= visits - 1) {
    const int v = __builtin_ctz(visits);
    const uint32_t bit = uint32_t{1} << v;
    Voice& voice = voices_[v];
    if (gateWrites_ != nullptr) {
      gateWritesRead_[v] = gateWrites_[v];
      if ((written & bit) == 0 && staysParked(voice)) {
        parkedAgain_ |= bit;
        continue;
      }
      parkedAgain_ &= ~bit;
    }
    Contour& c = group[count];
    if (!beginContour(voice, c)) {
      voice.parkedBlocks = 0;
      if (voice.stage == kStageIdle && !voice.written)
        resting_ |= bit;
      else
        resting_ &= ~bit;
      continue;
    }
    resting_ &= ~bit;
    // A contour parked at its sustain stands still after its first step:
    // alone, the steady fill takes it after two steps instead of a block.
    const bool parked = steadyFillAllowed_ && c.phase == Phase::Decay && c.e == c.sustainGoal;
    if (!parked) voice.parkedBlocks = 0;
    if (parked && !needsParkedRun(c)) continue;
    shiftHistory(voice);
    if (c.coeff == 0.0 || !voiceLanesAllowed_ || parked) {
      runAlone(c);
      continue;
    }
    if (++count == kLanes) {
      runGroup(group, count);
      count = 0;
    }
  }
  runGroup(group, count);
}

namespace {

// Sum of sample 0 of the wired inputs of a group; a sum that is not finite
// counts as no modulation.
template <typename Group>
float sumOfInputs(const Group& group) {
  if (group.wired <= 0) return 0.0f;
  float sum = 0.0f;
  for (const auto& slot : group.slots) {
    if (slot.port != nullptr && slot.port->samples != nullptr) sum += slot.port->samples[0];
  }
  return std::isfinite(sum) ? sum : 0.0f;
}

}  // namespace

void CEnvelopeGenerator::readGate(Voice& voice) const {
  const SignalPort* port = voice.gate;
  if (port == nullptr || port->kind != PORT_KIND_GATE || port->events == nullptr) return;
  const auto* record = reinterpret_cast<const GateRecord*>(port->events);
  const int32_t gate = record->gate;
  if (gate != voice.lastGate || record->trigger == 1) {
    if (gate == 1) {
      voice.stage = voice.stage == kStageIdle ? kStageStart : kStageAttack;
      voice.peakFactor = static_cast<float>(voice.e * 0.45 + 1.0);
    } else if (gate == 0) {
      voice.stage = kStageRelease;
    }
  }
  voice.lastGate = gate;
}

void CEnvelopeGenerator::computeCoefficientsInUse(Voice& voice) const {
  const float sustainSum = sumOfInputs(voice.inputs[0]);
  const float sustain =
      sustainSum != 0.0f ? voice.sustainSetting * (1.0f + sustainSum) : voice.sustainSetting;
  voice.sustain = std::isnan(sustain) ? 0.0f : std::clamp(sustain, kMinSustain, kMaxSustain);

  voice.attackCoeff = voice.attackCoeff0;
  const float attackSum = sumOfInputs(voice.inputs[1]);
  if (attackSum != 0.0f) {
    const double t = std::clamp(static_cast<double>(voice.attackMs) + 1000.0 * attackSum,
                                static_cast<double>(kMinAttackMs), static_cast<double>(kMaxTimeMs));
    voice.attackCoeff = coefficient(t);
  }

  voice.decayCoeff = voice.decayCoeff0;
  const float decaySum = sumOfInputs(voice.inputs[2]);
  if (decaySum != 0.0f) {
    const double t = static_cast<double>(voice.decayMs) + 5000.0 * decaySum;
    voice.decayCoeff = t >= kMinModulatedDecayMs
                           ? coefficient(std::min(t, static_cast<double>(kMaxTimeMs)))
                           : coefficient(kMinModulatedDecayMs);
  }

  // The level inputs are wired and counted, but the level in use stays 1.
  voice.level = 1.0f;
  voice.releaseCoeff = releaseMode_ == 1 ? voice.decayCoeff : voice.releaseCoeff0;
}

void CEnvelopeGenerator::shiftHistory(Voice& voice) const {
  float* buffer = voice.buffer;
  std::memmove(buffer, buffer + blockLength_, sizeof(float) * static_cast<size_t>(historyLength_));
  if (historyLength_ > 0 && std::fabs(buffer[historyLength_ - 1]) < 1e-20f) {
    buffer[historyLength_ - 1] = 0.0f;
  }
}

void CEnvelopeGenerator::fillBuffer(Voice& voice, float value) const {
  if (voice.buffer != nullptr) {
    std::fill(voice.buffer, voice.buffer + historyLength_ + blockLength_, value);
  }
}

bool CEnvelopeGenerator::beginContour(Voice& voice, Contour& c) {
  readGate(voice);
  // A voice at rest that has been cleared, or a finished one, uses no
  // coefficient this block.
  if ((voice.stage == kStageIdle && !voice.written) || voice.stage == kStageFinished) {
    voice.written = voice.stage == kStageFinished;
    return false;
  }
  computeCoefficientsInUse(voice);

  const double restLevel = static_cast<double>(voice.floor) * voice.level;
  Phase phase;
  switch (voice.stage) {
    case kStageIdle:
      if (voice.written) {
        voice.written = false;
        voice.e = restLevel;
        fillBuffer(voice, static_cast<float>(restLevel));
      }
      return false;
    case kStageStart:
      voice.written = true;
      voice.stage = kStageAttack;
      if (voice.e == restLevel) {
        // A note from silence holds the floor for one block; the attack begins next block.
        shiftHistory(voice);
        std::fill(voice.output.samples, voice.output.samples + blockLength_,
                  static_cast<float>(restLevel));
        return false;
      }
      phase = Phase::Attack;
      break;
    case kStageAttack:
      phase = Phase::Attack;
      break;
    case kStageDecay:
    case kStageSustain:
      phase = Phase::Decay;
      break;
    case kStageRelease:
      phase = (!voice.hold && sustainPedal_ == 0) ? Phase::Release : Phase::Decay;
      break;
    default:  // finished: the output keeps its last block until the engine resets the voice
      voice.written = true;
      return false;
  }
  voice.written = true;

  double e = voice.e;
  if (phase != Phase::Attack && std::fabs(e) < 1e-38) e = 0.0;

  const double level = voice.level;
  c.voice = &voice;
  c.out = voice.output.samples;
  c.e = e;
  c.phase = phase;
  c.threshold = endThreshold_;
  c.sustainGoal = level * voice.sustain;
  c.decayAim = c.sustainGoal - voice.peakFactor * undershoot_;
  c.decayCoeff = voice.decayCoeff;
  c.peak = level * voice.peakFactor;
  c.restLevel = restLevel;
  c.holdAtSustain = voice.hold || sustainPedal_ != 0;
  switch (phase) {
    case Phase::Attack:
      c.aim = c.peak * overshoot_;
      c.coeff = voice.attackCoeff;
      break;
    case Phase::Decay:
      c.aim = c.decayAim;
      c.coeff = voice.decayCoeff;
      break;
    case Phase::Release:
      c.aim = restLevel - voice.peakFactor * undershoot_;
      c.coeff = voice.releaseCoeff;
      break;
  }
  return true;
}

bool CEnvelopeGenerator::staysParked(Voice& voice) const {
  if (!steadyFillAllowed_ || voice.parkedBlocks < 2 || voice.inputs[0].wired != 0) return false;
  // The stages a parked block leaves, read as parked at the sustain again.
  const bool hold = voice.hold || sustainPedal_ != 0;
  if (voice.stage != kStageSustain && !(voice.stage == kStageRelease && hold)) return false;
  // The sustain in use without inputs, as computeCoefficientsInUse finds it.
  const float sustain = std::isnan(voice.sustainSetting) ? 0.0f : std::clamp(voice.sustainSetting, kMinSustain, kMaxSustain);
  if (std::memcmp(&sustain, &voice.parkedSample, sizeof sustain) != 0) return false;
  voice.stage = hold ? kStageRelease : kStageSustain;
  return true;
}

bool CEnvelopeGenerator::needsParkedRun(const Contour& c) const {
  // Parked, the first step ends the decay at the sustain and the block is
  // that one sample throughout: the sustain, its sample and the stage are
  // all the block leaves behind.
  Voice& voice = *c.voice;
  const float sample = static_cast<float>(c.sustainGoal);
  const bool same = voice.parkedBlocks > 0 && std::memcmp(&sample, &voice.parkedSample, sizeof sample) == 0;
  if (same && voice.parkedBlocks >= 2) {
    voice.e = c.sustainGoal;
    voice.stage = c.holdAtSustain ? kStageRelease : kStageSustain;
    return false;
  }
  voice.parkedBlocks = same ? 2 : 1;
  voice.parkedSample = sample;
  return true;
}

// One sample of the contour: the step toward the aim, then the end of the
// segment where it is reached.
inline void CEnvelopeGenerator::step(Contour& c) {
  c.e += (c.aim - c.e) * c.coeff;
  if (segmentEnds(c)) endSegment(c);
}

inline bool CEnvelopeGenerator::segmentEnds(const Contour& c) {
  switch (c.phase) {
    case Phase::Attack: return c.e > c.peak - c.threshold;
    case Phase::Decay: return c.e < c.sustainGoal + c.threshold;
    case Phase::Release: return c.e < c.restLevel + c.threshold;
  }
  return false;
}

inline void CEnvelopeGenerator::endSegment(Contour& c) {
  switch (c.phase) {
    case Phase::Attack:
      c.e = c.peak;
      c.voice->stage = kStageDecay;
      c.phase = Phase::Decay;
      c.aim = c.decayAim;
      c.coeff = c.decayCoeff;
      break;
    case Phase::Decay:
      c.coeff = 0.0;
      c.voice->stage = c.holdAtSustain ? kStageRelease : kStageSustain;
      c.e = c.sustainGoal;
      break;
    case Phase::Release:
      c.coeff = 0.0;
      c.voice->stage = kStageFinished;
      c.e = c.restLevel;
      break;
  }
}

void CEnvelopeGenerator::runAlone(Contour& c) const {
  float* out = c.out;
  for (int i = 0; i < blockLength_;) {
    step(c);
    out[i++] = static_cast<float>(c.e);
    if (c.coeff != 0.0 || !steadyFillAllowed_ || i == blockLength_) continue;
    // Without a step the contour may stand still: a sample that leaves value,
    // step and segment as they were (a held sustain, a finished release) is
    // repeated by every sample after it.
    const double before = c.e;
    const Phase phaseBefore = c.phase;
    step(c);
    out[i++] = static_cast<float>(c.e);
    if (c.coeff == 0.0 && c.phase == phaseBefore && std::memcmp(&c.e, &before, sizeof before) == 0) {
      std::fill(out + i, out + blockLength_, out[i - 1]);
      break;
    }
  }
  c.voice->e = c.e;
}

#if defined(__SSE2__)
namespace {

const bool kWideContours = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// Staged samples (a row of eight lanes per sample) to each lane's output,
// four samples of four lanes at a time.
template <typename Contour>
void writeStaged(const float (*staged)[8], int length, const Contour* lanes, int count, int start) {
  for (int first = 0; first < count; first += 4) {
    int j = 0;
    for (; j + 4 <= length; j += 4) {
      __m128 r0 = _mm_load_ps(staged[j] + first), r1 = _mm_load_ps(staged[j + 1] + first);
      __m128 r2 = _mm_load_ps(staged[j + 2] + first), r3 = _mm_load_ps(staged[j + 3] + first);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      const __m128 runs[4] = {r0, r1, r2, r3};
      for (int q = 0; q < 4 && first + q < count; ++q) _mm_storeu_ps(lanes[first + q].out + start + j, runs[q]);
    }
    for (; j < length; ++j)
      for (int q = 0; q < 4 && first + q < count; ++q) lanes[first + q].out[start + j] = staged[j][first + q];
  }
}

template <typename Table>
__attribute__((target("avx2"), always_inline)) inline void loadWide(const Table& table, __m256d* e, __m256d* aim,
                                                                    __m256d* coeff, __m256d* flip, __m256d* limit) {
  for (int k = 0; k < 2; ++k) {
    e[k] = _mm256_load_pd(table.e + 4 * k);
    aim[k] = _mm256_load_pd(table.aim + 4 * k);
    coeff[k] = _mm256_load_pd(table.coeff + 4 * k);
    flip[k] = _mm256_load_pd(table.flip + 4 * k);
    limit[k] = _mm256_load_pd(table.limit + 4 * k);
  }
}

}  // namespace

// The lanes' values as the vector kernels load them. Each lane keeps the end
// of its segment as a comparison "e, its sign flipped or not, above a limit":
// e > peak - threshold for an attack, -e > -(goal + threshold) for a decay or
// release (the negations are exact, so the comparison is the plain one).
// Spare lanes stay at zero and never end.
void CEnvelopeGenerator::loadLanes(const Contour* lanes, int count, LaneTable& table) {
  for (int l = 0; l < kLanes; ++l) {
    table.e[l] = table.aim[l] = table.coeff[l] = table.flip[l] = 0.0;
    table.limit[l] = HUGE_VAL;
  }
  for (int l = 0; l < count; ++l) loadLane(lanes[l], l, false, table);
}

void CEnvelopeGenerator::loadLane(const Contour& c, int l, bool standsStill, LaneTable& table) {
  double flip = 0.0, limit = HUGE_VAL;  // a contour standing still never ends
  if (!standsStill) {
    switch (c.phase) {
      case Phase::Attack: limit = c.peak - c.threshold; break;
      case Phase::Decay: flip = -0.0; limit = -(c.sustainGoal + c.threshold); break;
      case Phase::Release: flip = -0.0; limit = -(c.restLevel + c.threshold); break;
    }
  }
  table.e[l] = c.e;
  table.aim[l] = c.aim;
  table.coeff[l] = c.coeff;
  table.flip[l] = flip;
  table.limit[l] = limit;
}

// The lanes whose segments ended at this sample (their values in the table)
// go through the scalar end of segment.
void CEnvelopeGenerator::endLanes(uint32_t ended, Contour* lanes, int count, LaneTable& table) {
  for (; ended != 0; ended &= ended - 1) {
    const int l = __builtin_ctz(ended);
    if (l >= count) continue;
    Contour& c = lanes[l];
    c.e = table.e[l];
    endSegment(c);
    // A segment ended without a step stays where it is when the next step
    // and end give the same value: the lane then stops checking.
    const double next = c.e + (c.aim - c.e) * c.coeff;
    const bool standsStill = c.coeff == 0.0 && std::memcmp(&next, &c.e, sizeof next) == 0 && segmentEnds(c);
    loadLane(c, l, standsStill, table);
  }
}

// The contours of up to eight voices in four SSE2 vectors of two lanes.
void CEnvelopeGenerator::runSideBySideSse2(Contour* lanes, int count) const {
  LaneTable table;
  loadLanes(lanes, count, table);
  __m128d e[4], aim[4], coeff[4], flip[4], limit[4];
  const auto load = [&] {
    for (int k = 0; k < 4; ++k) {
      e[k] = _mm_load_pd(table.e + 2 * k);
      aim[k] = _mm_load_pd(table.aim + 2 * k);
      coeff[k] = _mm_load_pd(table.coeff + 2 * k);
      flip[k] = _mm_load_pd(table.flip + 2 * k);
      limit[k] = _mm_load_pd(table.limit + 2 * k);
    }
  };
  load();
  // The samples go out in stretches: staged sample by sample with all lanes
  // side by side, then turned into each lane's run of samples.
  alignas(16) float staged[kStretch][kLanes];
  for (int start = 0; start < blockLength_; start += kStretch) {
    const int length = std::min(kStretch, blockLength_ - start);
    for (int j = 0; j < length; ++j) {
      uint32_t ended = 0;
      for (int k = 0; k < 4; ++k) {
        e[k] = _mm_add_pd(e[k], _mm_mul_pd(_mm_sub_pd(aim[k], e[k]), coeff[k]));
        const int endedHere = _mm_movemask_pd(_mm_cmpgt_pd(_mm_xor_pd(e[k], flip[k]), limit[k]));
        ended |= static_cast<uint32_t>(endedHere) << (2 * k);
      }
      if (ended != 0) {
        for (int k = 0; k < 4; ++k) _mm_store_pd(table.e + 2 * k, e[k]);
        endLanes(ended, lanes, count, table);
        load();
      }
      _mm_store_ps(staged[j], _mm_movelh_ps(_mm_cvtpd_ps(e[0]), _mm_cvtpd_ps(e[1])));
      _mm_store_ps(staged[j] + 4, _mm_movelh_ps(_mm_cvtpd_ps(e[2]), _mm_cvtpd_ps(e[3])));
    }
    writeStaged(staged, length, lanes, count, start);
  }
  for (int k = 0; k < 4; ++k) _mm_store_pd(table.e + 2 * k, e[k]);
  for (int l = 0; l < count; ++l) lanes[l].voice->e = lanes[l].e = table.e[l];
}

// The same in two AVX registers of four lanes.
__attribute__((target("avx2"))) void CEnvelopeGenerator::runSideBySideAvx2(Contour* lanes, int count) const {
  LaneTable table;
  loadLanes(lanes, count, table);
  __m256d e[2], aim[2], coeff[2], flip[2], limit[2];
  loadWide(table, e, aim, coeff, flip, limit);
  alignas(16) float staged[kStretch][kLanes];
  for (int start = 0; start < blockLength_; start += kStretch) {
    const int length = std::min(kStretch, blockLength_ - start);
    for (int j = 0; j < length; ++j) {
      uint32_t ended = 0;
      for (int k = 0; k < 2; ++k) {
        e[k] = _mm256_add_pd(e[k], _mm256_mul_pd(_mm256_sub_pd(aim[k], e[k]), coeff[k]));
        const int endedHere =
            _mm256_movemask_pd(_mm256_cmp_pd(_mm256_xor_pd(e[k], flip[k]), limit[k], _CMP_GT_OQ));
        ended |= static_cast<uint32_t>(endedHere) << (4 * k);
      }
      if (ended != 0) {
        for (int k = 0; k < 2; ++k) _mm256_store_pd(table.e + 4 * k, e[k]);
        endLanes(ended, lanes, count, table);
        loadWide(table, e, aim, coeff, flip, limit);
      }
      _mm_store_ps(staged[j], _mm256_cvtpd_ps(e[0]));
      _mm_store_ps(staged[j] + 4, _mm256_cvtpd_ps(e[1]));
    }
    writeStaged(staged, length, lanes, count, start);
  }
  for (int k = 0; k < 2; ++k) _mm256_store_pd(table.e + 4 * k, e[k]);
  for (int l = 0; l < count; ++l) lanes[l].voice->e = lanes[l].e = table.e[l];
}
#endif

// Moving contours of several voices, sample by sample: separate chains the
// processor runs together, each with the arithmetic it has alone.
void CEnvelopeGenerator::runSideBySide(Contour* lanes, int count) const {
#if defined(__SSE2__)
  if (wideLanes_ && kWideContours)
    runSideBySideAvx2(lanes, count);
  else
    runSideBySideSse2(lanes, count);
#else
  for (int i = 0; i < blockLength_; ++i) {
    for (int l = 0; l < count; ++l) {
      step(lanes[l]);
      lanes[l].out[i] = static_cast<float>(lanes[l].e);
    }
  }
  for (int l = 0; l < count; ++l) lanes[l].voice->e = lanes[l].e;
#endif
}

void CEnvelopeGenerator::runGroup(Contour* lanes, int count) const {
  if (count == 1)
    runAlone(lanes[0]);
  else if (count > 1)
    runSideBySide(lanes, count);
}
