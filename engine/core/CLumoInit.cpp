// Construction, init, sample-rate changes and release of the engine.

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/dsp/SemitoneTable.h"
#include "engine/dsp/Allocation.h"

using namespace lumo::engine;

namespace {

// Smoothing coefficient for a time constant in ms, applied once per step.
float smoothingCoefficient(float timeMs, float sampleRateKHz) {
  // The coefficient is 1 − e^(−1/(time·kHz)). For example, 3 ms at 44.1 kHz gives 1 −
  // e^(−1/132.3), about 0.0075. Time 0 would divide by zero, so computeCoefficients checks
  // glideTime_ before calling this.
  return static_cast<float>(1.0 - std::exp(-1.0 / (double(timeMs) * sampleRateKHz)));
}
}  // namespace

CLumo::CLumo()
    : units_(*this),
      editorQueue_(new AKMessageQueue(kEditorQueueCapacity)) {
  // Every held-note slot starts at −1, the value resetPerformanceState writes again.
  std::fill(std::begin(heldNotes_), std::end(heldNotes_), -1);
  // Sets every byte of the connection table to 0xFF, matching the reset in resetVoices.
  std::memset(connections_, -1, sizeof(connections_));
  // The envelopes count gate writes per voice in gateWrites_, and endBlockGates compares those
  // counts with gatesEndedAt_ to skip voices with no new gate write.
  units_.envelopes.watchGateWrites(gateWrites_);
  randomPair_ = RandomPair{};
  seedEngineRandom(randomPair_);
  indexUnits();
}

// init also calls freeBuffers first, so a second init releases what the first one allocated.
CLumo::~CLumo() { freeBuffers(); }

// Returns 0 on success. It returns 1 when a buffer or a unit fails, after freeing everything
// again, so ready_ stays false and render gives silence.
int CLumo::init(const EngineMessage& setup) {
  freeBuffers();
  // Rate, channels, voices.
  sampleRate_ = kStartSampleRate;
  inverseSampleRate_ = 1.0f / sampleRate_;
  sampleRateKHz_ = 44.1f;  // kStartSampleRate in kHz
  // A setup whose voiceCount is 1 gives one output channel, and any other value gives two.
  // voiceCount_ itself always starts at kMaxVoices.
  outputChannels_ = setup.voiceCount == 1 ? 1 : 2;
  voiceCount_ = kMaxVoices;
  blockLength_ = kBlockLength;
  historyLength_ = kHistoryLength;

  // Tables the units read.
  semitoneTable_ = sharedSemitoneTable();
  sineTable_ = sharedSineTable();
  inputFifo_ = allocateArray<float>(kInputFifoLength);
  outputFifo_[0] = allocateArray<float>(kOutputFifoRoom);
  outputFifo_[1] = allocateArray<float>(kOutputFifoRoom);
  if (!inputFifo_ || !outputFifo_[0] || !outputFifo_[1] || !allocateSignalBuffers()) {
    freeBuffers();
    return 1;
  }
  buildSemitoneTableB(semitoneTableB_);
  buildVelocityTable(velocityTable_);
  noteTable();  // builds the constant note table before any render

  // The units.
  if (initUnits() != 0) {
    freeBuffers();
    return 1;
  }

  // FIFOs (allocated zeroed): the external input runs two blocks late so it never starves.
  inputRead_ = 0;
  // With a 44-sample block, reading starts 88 zeroed samples behind writing, so readExternalInput
  // finds a whole block before the first push.
  inputWrite_ = 2 * blockLength_;
  inputPresent_ = false;
  inputWrittenEnd_ = 0;
  outputRead_ = 0;
  outputFill_ = 0;

  // Performance state, voices, ports, coefficients.
  resetPerformanceState();
  resetVoices();
  setupEnginePorts();
  // resetPerformanceState already ran computeCoefficients, and this second call runs it after the
  // voices and ports are set.
  computeCoefficients();

  // Ready; then the default voice chain.
  ready_ = true;
  makeDefaultConnections();
  publishVoiceGates();
  settleEffectLines();  // the sizes of the lines an effect switched on takes
  return 0;
}

bool CLumo::allocateSignalBuffers() {
  // Each port's samples pointer sits historyLength_ floats into its slice, so indices
  // −historyLength_ up to blockLength_−1 are valid.
  const int length = historyLength_ + blockLength_;
  const int count = kMaxVoices * kVoiceSignalCount + kGlobalSignalCount;
  signalMemory_ = allocateArray<float>(std::size_t(count) * std::size_t(length));  // zeroed
  return signalMemory_ != nullptr;
}

void CLumo::setupEnginePorts() {
  const int length = historyLength_ + blockLength_;
  float* memory = signalMemory_.get();
  // Carves signalMemory_ in call order, one slice of length floats per port, advancing memory each
  // time.
  auto makePort = [&](SignalPort& port, int controlFlag, int sharedFlag, int kind) {
    port = SignalPort{};
    port.controlFlag = controlFlag;
    port.sharedFlag = sharedFlag;
    port.samples = memory + historyLength_;
    port.historyLength = historyLength_;
    port.blockLength = blockLength_;
    port.kind = kind;
    memory += length;
  };
  for (int v = 0; v < kMaxVoices; ++v) {
    SignalPort* ports = voiceSignals_[v];
    makePort(ports[VS_VELOCITY], 0, 0, PORT_KIND_SIGNAL);
    makePort(ports[VS_PRESSURE], 1, 0, PORT_KIND_SIGNAL);
    makePort(ports[VS_KEYBOARD], 1, 0, PORT_KIND_SIGNAL);
    makePort(ports[VS_GATE], 1, 0, PORT_KIND_GATE);
    // The gate port reads events from the voice's gate record, the same record endBlockGates
    // publishes.
    ports[VS_GATE].events = &voices_[v].gate.gate;
    makePort(ports[VS_POSITION], 1, 0, PORT_KIND_SIGNAL);
    makePort(ports[VS_RANDOM_1], 1, 0, PORT_KIND_SIGNAL);
    makePort(ports[VS_RANDOM_2], 1, 0, PORT_KIND_SIGNAL);
  }
  makePort(globalSignals_[GS_MOD_WHEEL], 1, 1, PORT_KIND_SIGNAL);
  makePort(globalSignals_[GS_EXPRESSION], 1, 1, PORT_KIND_SIGNAL);
  makePort(globalSignals_[GS_PITCH_WHEEL], 1, 1, PORT_KIND_SIGNAL);
  makePort(globalSignals_[GS_INPUT], 0, 1, PORT_KIND_SIGNAL);
}

void CLumo::resetVoices() {
  // The logistic sequence restarts here, so every reset gives each voice the same drift and spread
  // as before.
  logistic_.reset();
  // −1 never equals a voice count, so the next renderBlock writes every position port.
  positionsVoiceCount_ = -1;
  activeVoices_ = 0;
  for (int v = 0; v < kMaxVoices; ++v) {
    EngineVoice& voice = voices_[v];
    voice = EngineVoice{};
    // Makes each count differ from gatesEndedAt_, so endBlockGates lowers this voice's edges at
    // the next block.
    ++gateWrites_[v];
    const double x = logistic_.step();
    voice.drift = static_cast<float>(1.0 + 0.0001 * x);
    voice.spreadRight = static_cast<float>(0.5 + (0.1 * x + 0.01) * x);
    // The two spreads always sum to 1. For example, x = 0.5 gives (0.05 + 0.01)·0.5 = 0.03, so
    // right is 0.53 and left is 0.47.
    voice.spreadLeft = static_cast<float>(0.5 - (0.1 * x + 0.01) * x);
    recomputePitchFactors(v);
  }
  std::memset(connections_, -1, sizeof(connections_));
}

void CLumo::resetPerformanceState() {
  wheelTarget_ = wheel_ = 0.0f;
  pitchWheelTarget_ = pitchWheel_ = 0.0f;
  expressionTarget_ = expression_ = 0.0f;
  // false makes the next block smooth the controls again instead of skipping.
  performanceAtRest_ = false;
  glideCoefficient_ = 1.0f;
  glideRateBase_ = 1.0f;
  glideTime_ = 0.0f;
  tune_ = 1.0f;
  units_.envelopes.setReleaseSwitch(1);
  glideSwitch_ = 1;
  sustain_ = 0;
  bendSwitch_ = 0;
  testTone_ = 0;
  testTonePhase_ = 0.0;
  units_.chorus.on = false;
  units_.delay.on = false;
  freeRunning_ = false;
  keyboardFollowSwitch_ = 0;
  keyboardFollowAmount_ = 0.0f;
  arpOn_ = 0;
  arpeggiator_.configure(Arpeggiator::kHoldOff, Arpeggiator::kUp, 1, 1, 500.0f);
  arpeggiator_.reset();
  noteFifo_.clear();
  computeCoefficients();
  // This needs chordWindow_ from the computeCoefficients call just above, and the counter starts
  // one block past the window.
  blockCounter_ = chordWindow_ + 1;
  lastNote_ = kFirstGlideOrigin;
  keyboardMode_ = 3;
  heldCount_ = soundingCount_ = rotationIndex_ = keysDown_ = 0;
  std::fill(std::begin(heldNotes_), std::end(heldNotes_), -1);
}

void CLumo::computeCoefficients() {
  // The block loop uses the 0.8 ms coefficient when the pitch wheel is within 0.5 of its target,
  // and the much faster 0.02 ms one beyond that.
  pitchSmallCoefficient_ = smoothingCoefficient(0.8f, sampleRateKHz_);
  pitchLargeCoefficient_ = smoothingCoefficient(0.02f, sampleRateKHz_);
  wheelCoefficient_ = smoothingCoefficient(3.0f, sampleRateKHz_);
  pressureCoefficient_ = smoothingCoefficient(3.0f, sampleRateKHz_);
  performanceAtRest_ = false;  // a control stalled short of its target may move on
  blockTimeMs_ = float(blockLength_) / sampleRateKHz_;
  arpeggiator_.setBlockTimeMs(blockTimeMs_);
  // The chord window spans 200 ms at every rate.
  chordWindow_ = static_cast<int>(sampleRateKHz_ * 200.0f / float(blockLength_));
  // Time 0 gives coefficient 1, which glideVoice treats as no glide: the voice jumps to its note's
  // frequency.
  glideCoefficient_ = glideTime_ > 0.0f ? smoothingCoefficient(glideTime_, sampleRateKHz_) : 1.0f;
}

void CLumo::makeDefaultConnections() {
  for (int v = 0; v < kMaxVoices; ++v) {
    connectModulation(SRC_VCO1, DST_MIXER_FIRST + 0, v);
    connectModulation(SRC_VCO2, DST_MIXER_FIRST + 1, v);
    connectModulation(SRC_VCO3, DST_MIXER_FIRST + 2, v);
    connectModulation(SRC_NOISE, DST_MIXER_FIRST + 3, v);
    connectModulation(SRC_EXTERNAL_INPUT, DST_MIXER_FIRST + 4, v);
    connectModulation(SRC_MIXER, DST_FILTER_AUDIO, v);
    connectModulation(SRC_FILTER, DST_AMP_AUDIO, v);
    for (int gateInput : {int(DST_FILTER_ENV_GATE), int(DST_AMP_ENV_GATE), 63, 64, 65, 66})
      connectModulation(SRC_GATE, gateInput, v);
    connectModulation(SRC_FILTER_ENVELOPE, DST_FILTER_CONTOUR, v);
    connectModulation(SRC_AMP_ENVELOPE, DST_AMP_ENVELOPE, v);
    connectModulation(SRC_VCO1_SYNC, DST_VCO2_SYNC, v);
    connectModulation(SRC_VCO1_SYNC, DST_VCO3_SYNC, v);
  }
}

void CLumo::setSampleRate(float fs) {
  // Ignored before init. Every voice falls idle, and the coefficients and line sizes are
  // recomputed after the units take the new rate.
  if (!ready_) return;
  for (int v = 0; v < kMaxVoices; ++v) voices_[v].state = VOICE_IDLE;
  activeVoices_ = 0;
  setUnitsSampleRate(fs);
  computeCoefficients();
  settleEffectLines();  // the lines follow the rate
}

void CLumo::freeBuffers() {
  // With ready_ false, renderBlock writes silence, and zeroed published gates show no gate to the
  // editor.
  ready_ = false;
  for (auto& gate : publishedGates_) gate.store(0, std::memory_order_relaxed);
  freeUnitBuffers();
  // The effects let their lines go with their buffers (the clippers their
  // histories); a provider frees them.
  for (int effect : {kLinedChorus, kLinedDelay, kLinedClippers, kLinedTriangles}) {
    lineMemory_.dropped(effect);
    // false converts to a wanted size of 0, so providers allocate nothing until settleEffectLines
    // asks again.
    lineMemory_.setWanted(effect, false);
  }
  semitoneTable_ = nullptr;
  sineTable_ = nullptr;
  inputFifo_.reset();
  outputFifo_[0].reset();
  outputFifo_[1].reset();
  signalMemory_.reset();
  for (auto& ports : voiceSignals_)
    for (SignalPort& port : ports) port = SignalPort{};
  for (SignalPort& port : globalSignals_) port = SignalPort{};
}

void CLumo::clearState() {
  // Does nothing before init. The read and write positions and the FIFO fill are left as they are.
  if (!ready_) return;
  clearUnits();
  std::fill(outputFifo_[0].get(), outputFifo_[0].get() + kOutputFifoRoom, 0.0f);
  std::fill(outputFifo_[1].get(), outputFifo_[1].get() + kOutputFifoRoom, 0.0f);
  // inputWrittenEnd_ is the furthest index pushAudioInput has written, so the short clear zeroes
  // only what was ever written.
  const int written = shortInputClears_ ? inputWrittenEnd_ : kInputFifoLength;
  std::fill(inputFifo_.get(), inputFifo_.get() + written, 0.0f);
  inputWrittenEnd_ = 0;
}
