// Life cycle, messages, ports and the per-block render of COscillatorBank.
// The generator of one voice lives in OscillatorGenerator.cpp, the delivery
// of its block in OscillatorOutput.cpp.

#include "engine/units/oscillator/OscillatorBank.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/dsp/SemitoneTable.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/MathConstants.h"

using lumo::engine::BandLimitedStep;
using lumo::engine::buildSemitoneTable;
using lumo::engine::kSemitoneTableSize;
using lumo::engine::kBlockLength;
using lumo::engine::kMaxVoices;
using namespace lumo::engine::osc;

namespace {

constexpr int kFloatRings = 2;      // A, B (C and Dt are the triangle's: triangleStore_ or lent)
constexpr int kFloatHistories = 2;  // period and width
constexpr int kIntRings = 1;        // E
constexpr int kIntHistories = 2;    // tick and high tick
constexpr int kSineSize = 8192;
constexpr size_t kIntsPerVoice = kIntRings * kRingSize + kIntHistories * kHistorySize;

// Smoothing per sample toward a target with time constant ms.
float smoothingCoefficient(float ms, float samplesPerMs) {
  return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(ms) * samplesPerMs)));
}

// x^n for a whole n >= 0, by repeated squaring.
bool isFlagSet(int32_t flag) { return flag != 0; }

}  // namespace

COscillatorBank::COscillatorBank() = default;

// The int store holds each voice's rings and histories, every voice's sync
// port, then the ticks ring of the voices whose port was never taken.
int32_t* COscillatorBank::ownTicks(const Voice& v) const {
  return intStore_.get() + kIntsPerVoice * static_cast<size_t>(&v - voices_.get());
}

int32_t* COscillatorBank::untakenTicks() const {
  const size_t voices = static_cast<size_t>(maxVoices_);
  return intStore_.get() + (kIntsPerVoice + static_cast<size_t>(historyLength_ + kBlockLength)) * voices;
}

COscillatorBank::~COscillatorBank() { freeBuffers(); }

void COscillatorBank::freeBuffers() {
  voices_.reset();
  floatStore_.reset();
  intStore_.reset();
  triangleStore_.reset();
  triangleRings_ = nullptr;
  triangleScratch_ = nullptr;
  pitch_.reset();
  ownSine_.reset();
  ownSemitones_.reset();
  sineTable_ = nullptr;
  semitones_ = nullptr;
  sineCount_ = 0;
  maxVoices_ = 0;
  voiceCount_ = 0;
  users_ = 0;
}

int COscillatorBank::init(const OscillatorMessage& setup, int32_t sampleRate, int32_t bankNumber) {
  freeBuffers();
  maxVoices_ = std::clamp(setup.voiceCount, 1, kMaxVoices);
  voiceCount_ = maxVoices_;
  bankNumber_ = bankNumber;
  vco3Levels_ = isFlagSet(setup.vco3Mode);
  sampleRate_ = sampleRate > 0 ? static_cast<float>(sampleRate) : 44100.0f;
  samplesPerMs_ = sampleRate_ / 1000.0f;
  BandLimitedStep::prepareAll();
  chooseStepTable();
  historyLength_ = BandLimitedStep::kMaxDelay + 1;
  latency_ = 2 * kBlockLength;
  static_assert(kBlockLength + 2 * kBlockLength <= kRingSize, "the ring holds a block and the run-ahead");
  static_assert(BandLimitedStep::kMaxDelay + 1 == lumo::engine::kHistoryLength, "history = D + 1");
  static_assert(2 * BandLimitedStep::kMaxDelay + BandLimitedStep::kMaxDelay + 1 < kHistorySize,
                "the slope history reaches back past a rewind");

  const int portLength = historyLength_ + kBlockLength;
  // A failed allocation leaves the bank empty and fails its init.
  const auto failInit = [this] {
    freeBuffers();
    return 1;
  };
  if (setup.sineTable != nullptr && setup.sineCount > 0) {
    sineTable_ = setup.sineTable;
    sineCount_ = setup.sineCount;
  } else {
    ownSine_ = lumo::engine::allocateArray<float>(kSineSize + 1);
    if (!ownSine_) return failInit();
    for (int j = 0; j < kSineSize; ++j) {
      ownSine_[static_cast<size_t>(j)] = static_cast<float>(std::sin(2.0 * lumo::engine::kPi * j / kSineSize));
    }
    ownSine_[kSineSize] = ownSine_[0];
    sineTable_ = ownSine_.get();
    sineCount_ = kSineSize;
  }
  // The pitch code reads 241 entries around the centre; a table of another
  // size is not trusted and replaced by our own.
  if (setup.semitoneTable != nullptr && setup.semitoneCount == kSemitoneTableSize) {
    semitones_ = setup.semitoneTable;
  } else {
    ownSemitones_ = lumo::engine::allocateArray<float>(kSemitoneTableSize);
    if (!ownSemitones_) return failInit();
    buildSemitoneTable(ownSemitones_.get());
    semitones_ = ownSemitones_.get();
  }

  pitch_ = lumo::engine::allocateArray<float>(static_cast<size_t>(portLength));
  voices_ = lumo::engine::allocateArray<Voice>(static_cast<size_t>(maxVoices_));
  // Each voice's rings and histories in a stretch of its own, then every
  // voice's port side by side: a voice never played leaves its stretch
  // untouched, and the ports of the voices played share a few pages.
  const size_t floatsPerVoice = kFloatRings * kRingSize + kFloatHistories * kHistorySize;
  const size_t intsPerVoice = kIntsPerVoice;
  const size_t voices = static_cast<size_t>(maxVoices_);
  const size_t ports = static_cast<size_t>(portLength) * voices;
  floatStore_ = lumo::engine::allocateArray<float>(floatsPerVoice * voices + ports);
  // After the ports, the ticks ring every voice writes while its sync port
  // has never been taken: nobody reads it.
  intStore_ = lumo::engine::allocateArray<int32_t>(intsPerVoice * voices + ports + kRingSize);
  // The scratch pair after the own rings (a lending bank has the scratch pair only).
  const size_t scratch = static_cast<size_t>(kTriangleRings) * kRingSize;
  triangleStore_ = lumo::engine::allocateArray<float>((triangleRingsLent_ ? 0 : triangleRingFloats()) + scratch);
  if (!pitch_ || !voices_ || !floatStore_ || !intStore_ || !triangleStore_) return failInit();
  triangleScratch_ = triangleStore_.get() + (triangleRingsLent_ ? 0 : triangleRingFloats());

  for (int i = 0; i < maxVoices_; ++i) {
    Voice& v = voiceAt(i);
    float* f = floatStore_.get() + floatsPerVoice * static_cast<size_t>(i);
    int32_t* n = intStore_.get() + intsPerVoice * static_cast<size_t>(i);
    v.saw = f;
    v.pulse = f + kRingSize;
    v.periodHistory = f + kFloatRings * kRingSize;
    v.widthHistory = v.periodHistory + kHistorySize;
    v.ticks = untakenTicks();
    v.tickHistory = n + kRingSize;
    v.highTickHistory = v.tickHistory + kHistorySize;

    SignalPort& audio = v.audioPort;
    audio = SignalPort{};
    audio.samples = floatStore_.get() + floatsPerVoice * voices + static_cast<size_t>(portLength) * static_cast<size_t>(i) +
                    static_cast<size_t>(historyLength_);
    audio.historyLength = historyLength_;
    audio.blockLength = kBlockLength;
    audio.kind = PORT_KIND_SIGNAL;

    SignalPort& sync = v.syncPort;
    sync = SignalPort{};
    sync.events = intStore_.get() + intsPerVoice * voices + static_cast<size_t>(portLength) * static_cast<size_t>(i) +
                  static_cast<size_t>(historyLength_);
    sync.historyLength = historyLength_;
    sync.blockLength = kBlockLength;
    sync.kind = PORT_KIND_SYNC;
    sync.frequency = 10.0f;
  }

  pointTriangleRings(triangleRingsLent_ ? nullptr : triangleStore_.get());
  trianglesChanged_ = true;
  activeVoices_ = startedVoices_ = 0;
  ditherCountdown_ = 3;
  // The blocks come zeroed: the audio ports are silent, a voice's rings are
  // cleared when the voice first needs them, a sync port when it is taken.
  untouchedVoices_ = untakenSyncPorts_ = maxVoices_ >= 32 ? ~uint32_t{0} : (uint32_t{1} << static_cast<uint32_t>(maxVoices_)) - 1;
  for (int i = 0; i < maxVoices_; ++i) {
    Voice& v = voiceAt(i);
    clearVoiceState(v);
    if (!lazyClearsAllowed_) {
      clearVoiceRings(v);
      readySyncPort(v);
    }
    resetVoice(v);
  }
  readPosition_ = 0;
  blockCount_ = 0;
  computeCoefficients();
  bendRange_ = 12.0f;
  driftAmount_ = 1.0f;
  driftStep_ = 0.000002f;
  startSequences();
  freeRunning_ = false;
  singleOscillator_ = false;
  lowFrequency_ = false;
  users_ = 0;
  clearWhenIdle_ = false;
  return 0;
}

void COscillatorBank::allowDeferredSawClears(bool allowed) {
  deferredSawClearsAllowed_ = allowed;
  if (allowed || !voices_) return;
  for (int i = 0; i < maxVoices_; ++i) zeroPendingSaw(voiceAt(i), voiceAt(i).sawZeroCount);
}

void COscillatorBank::allowLazyClears(bool allowed) {
  lazyClearsAllowed_ = allowed;
  if (allowed || !voices_) return;
  for (int i = 0; i < maxVoices_; ++i) {
    clearIfUntouched(voiceAt(i));
    readySyncPort(voiceAt(i));
  }
}

void COscillatorBank::resetVoice(Voice& v) {
  v.state = VOICE_IDLE;
  keepStateBit(v);
  v.frequency = 1.0f;
  v.period = 1.0f;
  v.width = 0.1f;
  v.widthSmoothed = 0.1f;
  v.widthIn = 0.1f;
  v.baseFrequency = 1.0f;
  v.level = -0.5f;
  v.centredLevel = -0.5f;
  v.high = false;
  v.restartRequested = true;
  v.started = false;
  startedVoices_ &= ~bitOf(v);
  v.syncRequested = 0;
  v.syncApplied = 0;
  v.wheelDepth = 0.0f;
  v.modMixInput = nullptr;
  v.bendInput = nullptr;
  v.syncInput = nullptr;
  for (int s = 0; s < kInputSlots; ++s) {
    v.fmInput[s] = nullptr;
    v.pwmInput[s] = nullptr;
    v.fmSource[s] = -1;
    v.pwmSource[s] = -1;
  }
  v.fmSlotsInUse = 0;
  v.pwmSlotsInUse = 0;
  v.audioUsers = 0;
  v.syncUsers = 0;
  for (int w = 0; w < kWaveformCount; ++w) {
    v.gain[w] = 0.0f;
    v.gainTarget[w] = 0.0f;
  }
  v.wavesSettled = false;
  v.integrator = 0.0;
  v.triangleScale = 1.0;
  v.trianglePreviousScale = 1.0;
  v.trianglePeriod = 1.0f;
  v.writePosition = 0;
  v.historyPosition = 0;
  v.previousPitchBase = 0.0f;
  computePeriod(v);
}

void COscillatorBank::chooseStepTable() {
  step_ = &BandLimitedStep::forSampleRate(sampleRate_);
  tickRate_ = static_cast<double>(step_->oversampling) * sampleRate_;
}

void COscillatorBank::computeCoefficients() {
  gainCoefficient_ = smoothingCoefficient(50.0f, samplesPerMs_);
  widthCoefficient_ = smoothingCoefficient(0.4f, samplesPerMs_);
  dcCoefficient_ = static_cast<float>(std::pow(10.0, -48.0 / sampleRate_));
  dcCoefficientLow_ = static_cast<float>(std::pow(10.0, -0.16 / sampleRate_));
}

void COscillatorBank::setSampleRate(float sampleRate) {
  // A rate the generator cannot run at is ignored rather than stored.
  if (!(sampleRate >= 1000.0f && sampleRate <= 1.0e6f)) return;
  sampleRate_ = sampleRate;
  samplesPerMs_ = sampleRate / 1000.0f;
  chooseStepTable();
  computeCoefficients();
  // The pending saw entries are found by their distance from the reader.
  for (int i = 0; voices_ && i < maxVoices_; ++i) zeroPendingSaw(voiceAt(i), voiceAt(i).sawZeroCount);
  readPosition_ = 0;
}

// ---- The triangle's rings ----

void COscillatorBank::pointTriangleRings(float* memory) {
  triangleRings_ = memory;
  for (int i = 0; i < maxVoices_; ++i) {
    float* rings = memory != nullptr ? memory + static_cast<size_t>(kTriangleRings) * kRingSize * static_cast<size_t>(i) : triangleScratch_;
    voiceAt(i).centred = rings;
    voiceAt(i).triangle = rings + kRingSize;
    voiceAt(i).wavesSettled = false;  // the triangle comes or goes with its rings
  }
}

bool COscillatorBank::attachTriangleRings(float* memory, std::size_t floats) {
  if (!triangleRingsLent_ || triangleRings_ != nullptr || !voices_ || memory == nullptr ||
      floats < triangleRingFloats()) {
    return false;
  }
  pointTriangleRings(memory);
  // A triangle that was on without its rings starts from a restart, as one
  // switched on does: its integrator and slope histories did not run.
  for (int i = 0; i < maxVoices_; ++i) {
    Voice& v = voiceAt(i);
    if (v.gainTarget[kTriangle] != 0.0f || v.gain[kTriangle] != 0.0f) v.restartRequested = true;
  }
  return true;
}

void COscillatorBank::detachTriangleRings() {
  if (triangleRingsLent_ && voices_) pointTriangleRings(nullptr);
}

bool COscillatorBank::trianglesWanted() {
  if (trianglesChanged_ && voices_) {
    trianglesChanged_ = false;
    trianglesWanted_ = false;
    for (int i = 0; i < maxVoices_ && !trianglesWanted_; ++i) {
      trianglesWanted_ = triangleWanted(voiceAt(i));
    }
  }
  return trianglesWanted_;
}

const OscillatorVoice& COscillatorBank::voiceState(int voice) const {
  return voiceAt(std::clamp(voice, 0, std::max(maxVoices_ - 1, 0)));
}

// ---- Messages ----

void COscillatorBank::takeWaveforms(Voice& v, const OscillatorMessage& message) {
  const float triangle = isFlagSet(message.waveFlags[2]) ? 1.0f : 0.0f;
  if (triangle != 0.0f && triangle != v.gainTarget[kTriangle]) v.restartRequested = true;
  const bool triangleWas = triangleWanted(v);
  v.gainTarget[kPulse] = isFlagSet(message.waveFlags[1]) ? 1.0f : 0.0f;
  v.gainTarget[kSaw] = isFlagSet(message.waveFlags[0]) ? 1.0f : 0.0f;
  v.gainTarget[kTriangle] = triangle;
  v.triangleSaw = isFlagSet(message.waveFlags[3]);
  v.wavesSettled = false;
  if (v.state != VOICE_ACTIVE) {
    for (int w = 0; w < kWaveformCount; ++w) v.gain[w] = v.gainTarget[w];
  }
  // The bank's answer changes only with this voice's (all voices' waves
  // come one message each whenever a sound is set).
  if (triangleWanted(v) != triangleWas || !triangleCheckSkipsAllowed_) trianglesChanged_ = true;
  v.invertedSaw = isFlagSet(message.vco3Mode);
}

void COscillatorBank::setWaveformsForVoices(const OscillatorMessage& message, int voices) {
  if (!voices_) return;
  const int count = std::min(voices, maxVoices_);
  for (int i = 0; i < count; ++i) takeWaveforms(voiceAt(i), message);
}

int COscillatorBank::setParam(const OscillatorMessage& message, int32_t id) {
  if (!voices_) return 0;
  Voice& v = voiceAt(std::clamp(message.voice, 0, maxVoices_ - 1));
  switch (id) {
    case kMsgVoice: {
      v.state = message.voiceState;
      keepStateBit(v);
      float frequency = message.frequency;
      if (std::isnan(frequency)) frequency = 0.000001f;
      v.baseFrequency = std::clamp(frequency, 0.000001f, 20000.0f);
      v.widthIn = std::isnan(message.pulseWidth) ? 0.5f : message.pulseWidth;
      v.syncRequested = message.syncMode;
      const bool low = isFlagSet(message.lowFrequency);
      v.audioPort.controlFlag = low ? 1 : 0;
      lowFrequency_ = low;
      if (singleOscillator_) {
        Voice& first = voiceAt(0);
        first.state = v.state;
        keepStateBit(first);
        first.baseFrequency = v.baseFrequency;
        first.widthIn = v.widthIn;
        first.syncRequested = 0;
        first.audioPort.controlFlag = 1;
        lowFrequency_ = true;
      }
      break;
    }
    case kMsgDrift:
      driftStep_ = std::isfinite(message.driftStep) ? message.driftStep : 0.0f;
      driftAmount_ = std::isfinite(message.driftAmount) ? message.driftAmount : 0.0f;
      break;
    case kMsgWaveforms:
      takeWaveforms(v, message);
      break;
    case kMsgVoiceCount:
      voiceCount_ = std::clamp(message.voiceCount, 0, maxVoices_);
      break;
    case kMsgBendRange:
      if (std::isfinite(message.bendRange)) {
        bendRange_ = static_cast<float>(static_cast<int>(std::clamp(message.bendRange, -100.0f, 100.0f) * 12.0f + 0.5f));
      }
      break;
    case kMsgWheelDepth:
      v.wheelDepth = std::isfinite(message.wheelDepth) ? message.wheelDepth * -18.0f : 0.0f;
      break;
    case kMsgSingleOscillator:
      singleOscillator_ = isFlagSet(message.singleOscillator);
      break;
    case kMsgFreeRunOn:
      freeRunning_ = true;
      break;
    case kMsgFreeRunOff:
      freeRunning_ = false;
      break;
    default:
      break;
  }
  return 0;
}

// ---- Ports ----

SignalPort* COscillatorBank::getOutputPort(int32_t kind, int32_t voice) {
  if (!voices_ || voice < 0 || voice >= maxVoices_) return nullptr;
  Voice& v = voiceAt(voice);
  if (kind == kAudioPort) {
    ++v.audioUsers;
    ++users_;
    return &v.audioPort;
  }
  if (kind == kSyncPort) {
    readySyncPort(v);
    ++v.syncUsers;
    ++users_;
    return &v.syncPort;
  }
  return nullptr;
}

void COscillatorBank::releaseOutputPort(int32_t kind, int32_t voice) {
  if (!voices_ || voice < 0 || voice >= maxVoices_) return;
  Voice& v = voiceAt(voice);
  const int portLength = historyLength_ + kBlockLength;
  if (kind == kAudioPort && v.audioUsers > 0) {
    if (--v.audioUsers == 0) std::fill_n(v.audioPort.samples - historyLength_, portLength, 0.0f);
  } else if (kind == kSyncPort && v.syncUsers > 0) {
    if (--v.syncUsers == 0) std::fill_n(v.syncPort.events - historyLength_, portLength, kNoTick);
  } else {
    return;  // nothing held: the counts never go below 0
  }
  if (users_ > 0) --users_;
}

int COscillatorBank::connectInput(int32_t kind, SignalPort* port, int32_t voice, int32_t sourceId) {
  if (!voices_ || voice < 0 || voice >= maxVoices_) return 1;
  Voice& v = voiceAt(voice);
  // Ports are read at sample 0 and, for per-sample modulation and sync, back
  // into their history: a port too short for that is refused.
  const bool readable = port != nullptr && port->samples != nullptr && port->blockLength >= kBlockLength;
  switch (kind) {
    case kSyncInput:
      if (port != nullptr && port->kind == PORT_KIND_SYNC && port->events != nullptr &&
          port->blockLength >= kBlockLength && port->historyLength >= historyLength_) {
        v.syncInput = port;
        return 0;
      }
      v.syncInput = nullptr;
      return 1;
    case kModMixInput:
      if (!readable) return 1;
      v.modMixInput = port;
      return 0;
    case kBendInput:
      if (!readable) return 1;
      v.bendInput = port;
      return 0;
    case kFmInput:
    case kPwmInput: {
      if (!readable) return 1;
      const SignalPort** slots = kind == kFmInput ? v.fmInput : v.pwmInput;
      int32_t* sources = kind == kFmInput ? v.fmSource : v.pwmSource;
      uint8_t& inUse = kind == kFmInput ? v.fmSlotsInUse : v.pwmSlotsInUse;
      for (int s = 0; s < kInputSlots; ++s) {
        if (slots[s] == nullptr) {
          slots[s] = port;
          sources[s] = sourceId;
          inUse = static_cast<uint8_t>(inUse | (1u << s));
          return 0;
        }
      }
      return 1;
    }
    default:
      return 1;
  }
}

void COscillatorBank::disconnectInput(int32_t kind, int32_t voice, int32_t sourceId) {
  if (!voices_ || voice < 0 || voice >= maxVoices_) return;
  Voice& v = voiceAt(voice);
  switch (kind) {
    case kSyncInput:
      v.syncInput = nullptr;
      break;
    case kModMixInput:
      v.modMixInput = nullptr;
      break;
    case kBendInput:
      v.bendInput = nullptr;
      break;
    case kFmInput:
    case kPwmInput: {
      const SignalPort** slots = kind == kFmInput ? v.fmInput : v.pwmInput;
      int32_t* sources = kind == kFmInput ? v.fmSource : v.pwmSource;
      uint8_t& inUse = kind == kFmInput ? v.fmSlotsInUse : v.pwmSlotsInUse;
      for (int s = 0; s < kInputSlots; ++s) {
        if (slots[s] != nullptr && sources[s] == sourceId) {
          slots[s] = nullptr;
          sources[s] = -1;
          inUse = static_cast<uint8_t>(inUse & ~(1u << s));
        }
      }
      break;
    }
    default:
      break;
  }
}

// ---- Render ----

// A stopped voice: its state, rings and ports as at the start.
void COscillatorBank::clearVoice(Voice& v) {
  const int portLength = historyLength_ + kBlockLength;
  std::fill_n(v.audioPort.samples - historyLength_, portLength, 0.0f);
  if ((untakenSyncPorts_ & bitOf(v)) == 0) std::fill_n(v.syncPort.events - historyLength_, portLength, kNoTick);
  if ((untouchedVoices_ & bitOf(v)) == 0) clearVoiceRings(v);
  clearVoiceState(v);
}

void COscillatorBank::clearVoiceState(Voice& v) {
  v.dcState = 0.0f;
  v.integrator = 0.0;
  v.historyPosition = 0;
  v.width = 0.0f;
  v.eventCounter = 0;
  v.widthChanged = false;
  v.frequencyChanged = false;
  v.pending = PendingEvent::None;
  v.deferredSync = false;
  v.marker = -1;
  v.frequency = 1.0f;
  v.period = 1.0f;
  v.restartRequested = true;
  computePeriod(v);
}

// A sync port untaken since init holds zeros; from its first taking on it
// holds kNoTick where there are no events, as every cleared port does.
void COscillatorBank::readySyncPort(Voice& v) {
  if ((untakenSyncPorts_ & bitOf(v)) == 0) return;
  const int portLength = historyLength_ + kBlockLength;
  std::fill_n(v.syncPort.events - historyLength_, portLength, kNoTick);
  untakenSyncPorts_ &= ~bitOf(v);
  // From now on the voice writes its own ticks ring. What it generated ahead
  // of the reader meanwhile went to the untaken ring: up to two blocks read
  // as no events (a voice taken mid-note may miss one sync there).
  v.ticks = ownTicks(v);
  std::fill_n(v.ticks, kRingSize, kNoTick);
}

void COscillatorBank::clearVoiceRings(Voice& v) {
  std::fill_n(v.saw, kRingSize, 0.0f);
  std::fill_n(v.pulse, kRingSize, 0.0f);
  std::fill_n(v.centred, kRingSize, 0.0f);
  std::fill_n(v.triangle, kRingSize, 0.0f);
  std::fill_n(v.periodHistory, kHistorySize, 1.0f);
  std::fill_n(v.widthHistory, kHistorySize, 0.5f);
  std::fill_n(v.tickHistory, kHistorySize, 0);
  std::fill_n(v.highTickHistory, kHistorySize, 0);
  std::fill_n(v.ticks, kRingSize, kNoTick);
  v.sawZeroCount = 0;
  untouchedVoices_ &= ~bitOf(v);
}

// A voice restarting while it runs starts writing at the read position
// again: whatever it had generated ahead (ramp sums, step tails) is dropped,
// so the new phase is not summed onto the old one.
void COscillatorBank::clearRingsAhead(Voice& v) {
  const int extent = latency_ + kBlockLength + step_->span + 1;
  for (int i = 0; i < extent; ++i) {
    const int at = (readPosition_ + i) & kRingMask;
    v.saw[at] = 0.0f;
    v.pulse[at] = 0.0f;
    v.centred[at] = 0.0f;
    v.triangle[at] = 0.0f;
    v.ticks[at] = kNoTick;
  }
}

void COscillatorBank::startSequences() {
  drift_.reset();
  restart_.reset(0.1 * bankNumber_, 0.999);
  jitter_.reset(0.01 * bankNumber_, 0.98);
  jitterValue_ = 0.0f;
  ditherCountdown_ = 3;
}

void COscillatorBank::startNewSound() {
  if (!voices_) return;
  // The restart phases, drift and jitter drawn as by a new bank.
  startSequences();
  for (int i = 0; i < maxVoices_; ++i) {
    Voice& v = voiceAt(i);
    // A triangle that jumps to silence no longer needs its rings.
    if (v.gain[kTriangle] != v.gainTarget[kTriangle]) trianglesChanged_ = true;
    for (int w = 0; w < kWaveformCount; ++w) v.gain[w] = v.gainTarget[w];
    v.wavesSettled = false;
    // Stopped and cleared, the one oscillator all voices share too: a
    // free-running one would go on from where the sound before left its phase.
    if (v.started) {
      clearVoice(v);
      v.started = false;
      startedVoices_ &= ~bitOf(v);
    }
    v.restartRequested = true;
  }
}

void COscillatorBank::updateEnabledFlags(Voice& v) {
  if (v.wavesSettled && settledWavesAllowed_) return;
  if (triangleRings_ == nullptr && v.gain[kTriangle] != 0.0f && v.gainTarget[kTriangle] == 0.0f) {
    v.gain[kTriangle] = 0.0f;  // no rings to fade out from: cut
    trianglesChanged_ = true;
  }
  for (int w = 0; w < kWaveformCount; ++w) v.enabled[w] = v.gain[w] != 0.0f || v.gainTarget[w] != 0.0f;
  // Without its rings (not come yet) the triangle is silent.
  if (triangleRings_ == nullptr) v.enabled[kTriangle] = false;
  v.anyWave = v.enabled[kPulse] || v.enabled[kSaw] || v.enabled[kTriangle];
  v.needSaw = v.enabled[kSaw] || (v.enabled[kTriangle] && v.triangleSaw);
  v.needPulse = v.enabled[kPulse] || v.enabled[kTriangle];
  v.needTriangle = v.enabled[kTriangle];
  // A gain at its target stays there (the output only sets it to the target again).
  v.wavesSettled = v.gain[kPulse] == v.gainTarget[kPulse] && v.gain[kSaw] == v.gainTarget[kSaw] &&
                   v.gain[kTriangle] == v.gainTarget[kTriangle];
}

void COscillatorBank::render() {
  if (!voices_) return;
  const int portLength = historyLength_ + kBlockLength;
  if (users_ <= 0) {
    if (clearWhenIdle_) {
      for (int i = 0; i < maxVoices_; ++i) {
        Voice& v = voiceAt(i);
        v.restartRequested = true;
        std::fill_n(v.audioPort.samples - historyLength_, portLength, 0.0f);
        if ((untakenSyncPorts_ & bitOf(v)) == 0) std::fill_n(v.syncPort.events - historyLength_, portLength, kNoTick);
      }
      clearWhenIdle_ = false;
    }
    return;
  }
  clearWhenIdle_ = true;
  const uint32_t inCount = voiceCount_ >= 32 ? ~uint32_t{0} : (uint32_t{1} << voiceCount_) - 1;
  if (!idleSkipsAllowed_ || freeRunning_ || singleOscillator_) {
    prefetchStepRows(inCount);
    for (int i = 0; i < voiceCount_; ++i) renderVoice(i);
  } else {
    // A voice that is not active renders nothing; unless it was started, it
    // has nothing to stop either.
    // The step rows of a voice are fetched two voices before it renders:
    // fetched for all at once, the last voices' rows left the cache again.
    uint32_t ahead = activeVoices_ & inCount;
    for (int k = 0; k < 2 && ahead != 0; ++k, ahead &= ahead - 1) prefetchStepRows(ahead & -ahead);
    for (uint32_t todo = (activeVoices_ | startedVoices_) & inCount; todo != 0; todo &= todo - 1) {
      if (ahead != 0) {
        prefetchStepRows(ahead & -ahead);
        ahead &= ahead - 1;
      }
      renderVoice(__builtin_ctz(todo));
    }
  }
  readPosition_ = (readPosition_ + kBlockLength) & kRingMask;
  ++blockCount_;
}

// A voice's block runs through a dozen small steps (control, plain runs,
// edges, output) whose calls, spills and reloads cost more than most of their
// work: flattened, the whole block is one function (the AVX-512 stretches,
// built for another instruction set, stay calls). Same operations, same values.
[[gnu::flatten]] void COscillatorBank::renderVoice(int index) {
  Voice& v = voiceAt(index);
  bool renders = (v.state == VOICE_ACTIVE && (v.audioUsers > 0 || v.syncUsers > 0)) || freeRunning_;
  if (singleOscillator_) {
    if (index == 0) {
      renders = true;
    } else {
      // Every other voice plays a copy of voice 0.
      float* out = v.audioPort.samples;
      std::copy_n(out + kBlockLength - historyLength_, historyLength_, out - historyLength_);
      std::copy_n(voiceAt(0).audioPort.samples, kBlockLength, out);
      // Its own generator stands still meanwhile: it starts over when it runs again.
      v.restartRequested = true;
      renders = false;
    }
  }
  if (!renders) {
    if (v.started) {
      if (!singleOscillator_) clearVoice(v);
      v.started = false;
      startedVoices_ &= ~bitOf(v);
    }
    return;
  }
  clearIfUntouched(v);
  // The saw entries still to be zeroed lie where the last block left them;
  // after blocks without a render they may lie anywhere: zeroed now.
  if (v.renderedBlock + 1 != blockCount_) zeroPendingSaw(v, v.sawZeroCount);
  v.renderedBlock = blockCount_;
  // A voice whose generator fell behind the read position starts over.
  const int ahead = (v.writePosition - readPosition_) & kRingMask;
  if (!v.restartRequested && ahead > latency_) v.restartRequested = true;
  if (v.restartRequested) {
    if (v.started || ahead > latency_) clearRingsAhead(v);
    v.writePosition = readPosition_;
  }
  updateEnabledFlags(v);
  zeroSawBefore(v, latency_);  // the samples this block generates (a step ahead zeroes its own)
  generateVoice(v);
  writeVoiceOutput(v);
}
