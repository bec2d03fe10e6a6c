// The block loop: one 44-sample block for all voices, in the fixed order in
// which the units run, and the output FIFO that serves host requests of any size.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/core/StereoVoiceSum.h"
#include "engine/dsp/ScopedFlushToZero.h"

using namespace lumo::engine;

namespace {

constexpr float kTestToneHz = 440.0f;
constexpr float kTestToneLevel = 0.25f;

float smoothToward(float value, float target, float coefficient) {
  value += (target - value) * coefficient;
  return std::fabs(value) < 1e-37f ? 0.0f : value;
}
}  // namespace

// ---- Output FIFO ----

int CLumo::renderReplacing(float* left, float* right, int32_t& frames, int32_t& more) {
  return render(left, right, frames, more, false);
}

int CLumo::renderAccumulating(float* left, float* right, int32_t& frames, int32_t& more) {
  return render(left, right, frames, more, true);
}

bool CLumo::rendersBlockFor(int32_t frames) const {
  return outputFifo_[0] && outputFill_ < std::max(frames, 0) && outputFill_ + blockLength_ <= kOutputFifoLength;
}

int CLumo::render(float* left, float* right, int32_t& frames, int32_t& more, bool accumulate) {
  const int requested = std::max(frames, 0);
  if (!outputFifo_[0]) {
    // Not initialised: silence, as many frames as asked for.
    if (!accumulate) {
      if (left) std::fill(left, left + requested, 0.0f);
      if (right && outputChannels_ == 2) std::fill(right, right + requested, 0.0f);
    }
    more = 0;
    return 0;
  }
  if (rendersBlockFor(requested)) {
    ScopedFlushToZero flushToZero;
    if (requested >= outputFill_ + blockLength_ && !accumulate && outputChannels_ == 2 && left && right &&
        left != right && directOutput_) {
      // The request takes what waits in the FIFO and the whole new block:
      // the block goes straight to the host's buffers, after the waiting frames.
      const int waiting = outputFill_;
      takeFromOutputFifo(left, right, waiting, false);
      renderBlock(left + waiting, right + waiting);
      ++renderedBlocks_;
      frames = waiting + blockLength_;
      more = 0;
      return 0;
    }
    if (outputRead_ + outputFill_ + blockLength_ > kOutputFifoRoom) {
      for (auto& fifo : outputFifo_)
        std::copy(fifo.get() + outputRead_, fifo.get() + outputRead_ + outputFill_, fifo.get());
      outputRead_ = 0;
    }
    const int end = outputRead_ + outputFill_;
    renderBlock(outputFifo_[0].get() + end, outputFifo_[1].get() + end);
    ++renderedBlocks_;
    outputFill_ += blockLength_;
  }
  const int n = std::min(requested, outputFill_);
  frames = n;
  takeFromOutputFifo(left, right, n, accumulate);
  more = outputFill_ > 0 ? 1 : 0;
  return 0;
}

void CLumo::takeFromOutputFifo(float* left, float* right, int n, bool accumulate) {
  if (n <= 0) return;
  for (int channel = 0; channel < outputChannels_; ++channel) {
    float* out = channel == 0 ? left : right;
    const float* fifo = outputFifo_[channel].get() + outputRead_;
    if (!out) continue;
    if (accumulate)
      for (int i = 0; i < n; ++i) out[i] += fifo[i];
    else
      std::memcpy(out, fifo, sizeof(float) * std::size_t(n));
  }
  outputFill_ -= n;
  // An empty FIFO starts again at the front.
  outputRead_ = outputFill_ > 0 ? outputRead_ + n : 0;
}

void CLumo::renderFrames(float* left, float* right, int32_t frames) {
  int32_t done = 0;
  while (done < frames) {
    int32_t count = frames - done;
    int32_t more = 0;
    renderReplacing(left ? left + done : nullptr, right ? right + done : nullptr, count, more);
    if (count <= 0) break;
    done += count;
  }
}

// ---- External input ----

void CLumo::pushAudioInput(const float* left, const float* right, int32_t count) {
  if (!inputFifo_ || !left || count <= 0) return;
  inputPresent_ = true;
  if (inputWrite_ >= kInputFifoLength - count) {
    std::copy(inputFifo_.get() + inputRead_, inputFifo_.get() + inputWrite_, inputFifo_.get());
    inputWrite_ -= inputRead_;
    inputRead_ = 0;
  }
  // What does not fit after compaction is dropped (the newest samples of this push).
  const int stored = std::min(count, kInputFifoLength - inputWrite_);
  float* dst = inputFifo_.get() + inputWrite_;
  if (right)
    for (int i = 0; i < stored; ++i) dst[i] = (left[i] + right[i]) * 0.5f;
  else
    std::copy(left, left + stored, dst);
  inputWrite_ += stored;
  inputWrittenEnd_ = std::max(inputWrittenEnd_, inputWrite_);
}

void CLumo::readExternalInput() {
  SignalPort& port = globalSignals_[GS_INPUT];
  float* block = port.samples;
  std::copy(block + blockLength_ - historyLength_, block + blockLength_, block - historyLength_);
  if (!inputPresent_) {
    std::fill(block, block + blockLength_, 0.0f);
  } else if (inputWrite_ - inputRead_ >= blockLength_) {
    std::copy(inputFifo_.get() + inputRead_, inputFifo_.get() + inputRead_ + blockLength_, block);
    inputRead_ += blockLength_;
  }
}

// ---- One block ----

void CLumo::renderBlock(float* left, float* right) {
  drainPostedRequests();
  if (!ready_) {
    std::fill(left, left + blockLength_, 0.0f);
    std::fill(right, right + blockLength_, 0.0f);
    return;
  }
  // Notes, the chord window, the arpeggiator's step.
  takeNoteEvents();
  ++blockCounter_;
  if (arpOn_) stepArpeggiator();

  // External input, envelopes, performance controls.
  readExternalInput();
  renderStage(UnitStage::BeforeVoices);
  smoothPerformanceControls();

  // Voices: positions, then each voice's state and settings.
  // Voices beyond the count still sound until they fall idle.
  const int highestActive = activeVoices_ != 0 ? 31 - __builtin_clz(activeVoices_) : -1;
  const int bound = std::max(voiceCount_, highestActive + 1);
  // The positions change only with the voice count, and only this writes
  // their ports: they keep their values between changes.
  if (positionsVoiceCount_ != voiceCount_) {
    positionsVoiceCount_ = voiceCount_;
    for (int v = 0; v < voiceCount_; ++v) {
      voices_[v].position = (float(v) / (float(voiceCount_) - 0.99f) - 0.5f) * 2.0f;
      voiceSignals_[v][VS_POSITION].samples[0] = voices_[v].position;
    }
  }
  // A voice that is idle and stays so (its amplifier envelope finished, not
  // free running) has nothing to update. The active voices are kept as bits
  // as their states change: the update, the panner and the sum pass over the
  // idle ones without reading their state.
  // Voices whose amplifier envelope is known to rest are passed over without a visit.
  uint32_t visits = bound >= kMaxVoices ? ~uint32_t{0} : (uint32_t{1} << bound) - 1;
  if (!freeRunning_) visits &= activeVoices_ | ~units_.envelopes.generators[1].restingVoices();
  // Each unit then takes the settings of all the voices updated, and the
  // wheel-depth inputs act on the settings sent.
  uint32_t updated = 0;
  for (; visits != 0; visits &= visits - 1) {
    const int v = __builtin_ctz(visits);
    if (!freeRunning_ && (activeVoices_ >> v & 1) == 0 && amplifierEnvelopeFinished(v)) continue;
    const bool sent = updateVoice(v);
    if (sent && !voiceBatches_) {
      sendVoicesToUnits(uint32_t{1} << v);
      applyWheelDepthInputs(v);
    } else if (sent) {
      updated |= uint32_t{1} << v;
    }
  }
  sendVoicesToUnits(updated);
  for (; updated != 0; updated &= updated - 1) applyWheelDepthInputs(__builtin_ctz(updated));

  // The voice chain, in block order.
  renderStage(UnitStage::Voices);

  // Stereo sum.
  std::fill(left, left + blockLength_, 0.0f);
  std::fill(right, right + blockLength_, 0.0f);
  if (testTone_) addTestTone(left, right);
  sumVoices(left, right);

  // Gate edges last one block; the editor reads the gates.
  endBlockGates();
}

void CLumo::takeNoteEvents() {
  int32_t note = 0, velocity = 0;
  while (noteFifo_.pop(note, velocity)) {
    if (note > 0)
      noteOn(note, velocity);
    else if (note == -1)
      noteOff(-1, velocity);
    else
      noteOff(-note, velocity);
  }
}

void CLumo::smoothPerformanceControls() {
  if (performanceAtRest_ && performanceRest_) return;
  const float wheel = smoothToward(wheel_, wheelTarget_, wheelCoefficient_);
  const float expression = smoothToward(expression_, expressionTarget_, wheelCoefficient_);
  const float distance = std::fabs(pitchWheelTarget_ - pitchWheel_);
  const float pitchWheel = smoothToward(pitchWheel_, pitchWheelTarget_,
                                        distance <= 0.5f ? pitchSmallCoefficient_ : pitchLargeCoefficient_);
  // A step is a function of the value, its target and its coefficient: one
  // that changed nothing (at the target, at 0, or stalled an ulp or so short
  // of the target) changes nothing again. Not a number never compares equal.
  performanceAtRest_ = wheel == wheel_ && expression == expression_ && pitchWheel == pitchWheel_;
  wheel_ = wheel;
  expression_ = expression;
  pitchWheel_ = pitchWheel;
  globalSignals_[GS_MOD_WHEEL].samples[0] = wheel_;
  globalSignals_[GS_EXPRESSION].samples[0] = expression_;
  globalSignals_[GS_PITCH_WHEEL].samples[0] = pitchWheel_;
}

// The voice's state and settings for the block; false when an idle voice
// stays idle (nothing to send).
bool CLumo::updateVoice(int v) {
  EngineVoice& voice = voices_[v];
  SignalPort* ports = voiceSignals_[v];
  // A voice whose amplifier envelope has finished falls idle.
  if (amplifierEnvelopeFinished(v)) {
    if (voice.state == VOICE_ACTIVE) {
      voice.state = VOICE_IDLE;
      activeVoices_ &= ~(uint32_t{1} << v);
      units_.envelopes.resetVoice(v);
      voice.pressureTarget = voice.pressure = 0.0f;
      voice.velocity = 0.0f;
      ports[VS_KEYBOARD].samples[0] = 0.0f;
      std::fill(ports[VS_VELOCITY].samples - historyLength_, ports[VS_VELOCITY].samples + blockLength_, 0.0f);
      std::fill(ports[VS_PRESSURE].samples - historyLength_, ports[VS_PRESSURE].samples + blockLength_, 0.0f);
    } else if (!freeRunning_) {
      return false;
    }
  } else {
    voice.state = VOICE_ACTIVE;
    activeVoices_ |= uint32_t{1} << v;
  }

  // Pressure.
  voice.pressure = smoothToward(voice.pressure, voice.pressureTarget, pressureCoefficient_);
  ports[VS_PRESSURE].samples[0] = voice.pressure;

  // Glide and keyboard frequency.
  const float frequency = glideVoice(voice, v);
  voice.frequency = frequency;
  // Oscillator frequencies: VCO2 and VCO3 sit at a fixed pitch without keyboard control.
  voice.oscFrequency[0] = frequency * voice.pitchFactor[0];
  voice.oscFrequency[1] = (voice.vco2Keyboard ? frequency : kFixedFrequency) * voice.pitchFactor[1];
  voice.oscFrequency[2] = (voice.vco3Keyboard ? frequency : kFixedFrequency) * voice.pitchFactor[2];

  // Keyboard follow of the filter.
  voice.keyboardFollow = keyboardFollowSwitch_
                             ? std::exp2((voice.glideNote - 41.0f) * keyboardFollowAmount_ / 144.0f)
                             : 1.0f;
  voice.filterCutoff = voice.cutoff * voice.keyboardFollow;

  // Balance of the modulation mix between VCO3 (channel 5) and noise (channel 6).
  const EngineInputList& mixInputs = voice.inputs[INPUT_MIX_BALANCE];
  const float mixSum = mixInputs.count > 0 ? mixInputs.sum() : 0.0f;
  voice.mixBalance = mixSum != 0.0f ? std::pow(10.0f, 2.0f * mixSum) * mixModulation_ : mixModulation_;
  // Keyboard signal.
  ports[VS_KEYBOARD].samples[0] = (voice.glideNote - 41.0f) * 0.22222222f * 0.083333336f;
  ports[VS_RANDOM_1].samples[0] = voice.random[0];
  ports[VS_RANDOM_2].samples[0] = voice.random[1];
  return true;
}

// Wheel-depth modulation, after the voice's settings went to the units.
void CLumo::applyWheelDepthInputs(int v) {
  const EngineInputList& wheelInputs = voices_[v].inputs[INPUT_WHEEL_DEPTH];
  if (wheelInputs.count > 0) {
    const float sum = wheelInputs.sum();
    if (sum != 0.0f) applyModWheelCurve(v, sum + wheelTarget_);
  }
}

float CLumo::glideVoice(EngineVoice& voice, int /*v*/) {
  float coefficient = glideCoefficient_;
  float rate = voice.glideRate;
  const EngineInputList& glideInputs = voice.inputs[INPUT_GLIDE_TIME];
  if (glideInputs.count > 0) {
    const float sum = glideInputs.sum();
    if (sum != 0.0f) {
      const float modulatedTime = sum * 5000.0f + glideTime_;
      if (modulatedTime <= 0.0f) {
        coefficient = 1.0f;
        rate = 127.0f;
      } else {
        coefficient = static_cast<float>(1.0 - std::exp(-1.0 / (double(modulatedTime) * sampleRateKHz_)));
        rate = 127.0f / (20.0f * modulatedTime);
      }
    }
  }
  const bool held = voice.note > 0;
  if (coefficient == 1.0f || glideSwitch_ == 0) {
    if (held) voice.glideNote = float(voice.note);
    return voice.targetFrequency;
  }
  if (held) {
    const float target = float(voice.note);
    if (voice.glideNote < target)
      voice.glideNote = std::min(voice.glideNote + rate, target);
    else if (voice.glideNote > target)
      voice.glideNote = std::max(voice.glideNote - rate, target);
  }
  // Interpolated note table; at note 127 the upper neighbour is 127 itself.
  return noteFrequencyAt(voice.glideNote);
}

void CLumo::addTestTone(float* left, float* right) {
  const double step = double(kSineTableSize) * kTestToneHz / sampleRate_;
  const float* sine = sineTable_;
  for (int i = 0; i < blockLength_; ++i) {
    const int index = static_cast<int>(testTonePhase_);
    const float frac = static_cast<float>(testTonePhase_ - index);
    const float value = kTestToneLevel * ((1.0f - frac) * sine[index] + frac * sine[index + 1]);
    left[i] += value;
    right[i] += value;
    // fmod keeps the phase inside the table even when one step spans several periods.
    testTonePhase_ = std::fmod(testTonePhase_ + step, double(kSineTableSize));
  }
}

void CLumo::sumVoices(float* left, float* right) {
  renderStage(UnitStage::VoiceSum);
  SummedVoice summed[kMaxVoices];
  int count = 0;
  const uint32_t inUse = voiceCount_ >= 32 ? ~uint32_t{0} : (uint32_t{1} << voiceCount_) - 1;
  for (uint32_t todo = activeVoices_ & inUse; todo != 0; todo &= todo - 1) {
    const int v = __builtin_ctz(todo);
    const float* out = voiceOutput(v);
    if (!out) continue;
    summed[count++] = SummedVoice{out, pannerPositions(v), 0.25f * voices_[v].spreadLeft, 0.25f * voices_[v].spreadRight};
  }
  addVoicesToStereo(summed, count, left, right, blockLength_);
  renderMasterBus(left, right, count);
}

void CLumo::publishVoiceGates() {
  for (int v = 0; v < kMaxVoices; ++v) publishedGates_[v].store(voices_[v].gate.gate, std::memory_order_relaxed);
}

void CLumo::endBlockGates() {
  // Lowers the edges of the voices in use and publishes every gate. A gate
  // record unwritten since its edges were last lowered has nothing to lower
  // and its gate is published already.
  // Blocks without any gate write are the rule: one comparison tells.
  if (gateWatch_ && voiceCount_ == kMaxVoices && std::memcmp(gateWrites_, gatesEndedAt_, sizeof gateWrites_) == 0) return;
  for (int v = 0; v < kMaxVoices; ++v) {
    GateRecord& gate = voices_[v].gate;
    if (v < voiceCount_) {
      if (gateWrites_[v] == gatesEndedAt_[v] && gateWatch_) continue;
      gatesEndedAt_[v] = gateWrites_[v];
      gate.trigger = 0;
      gate.busy = 0;
      gate.released = 0;
    }
    publishedGates_[v].store(gate.gate, std::memory_order_relaxed);
  }
}
