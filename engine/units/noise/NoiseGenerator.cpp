/*
 * Generates one block of white or pink noise per render into a single shared stream and gives each
 * voice a port into it, offset by its voice index. init sizes the stream and points the ports;
 * getOutputPort and releaseOutputPort count users, and while any remain, render shifts the stream
 * and appends fresh samples. Once the users are gone, the first idle render zeroes the stream, so
 * the ports read silence.
 */
#include "engine/units/noise/NoiseGenerator.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

#include <algorithm>
#include <iterator>
#include <new>

using lumo::engine::kMaxVoices;

void CNoiseGenerator::startNewSound() {
  if (stream_) std::fill(stream_.get(), stream_.get() + streamLength_, 0.0f);
  sequence_.reset(0.1, 0.9999999);
  std::fill(std::begin(pink_), std::end(pink_), 0.0);
  dc_ = 0.0;
}

int CNoiseGenerator::init(const NoiseMessage& setup, int id, int sampleRate) {
  freeBuffers();
  const lumo::engine::UnitDimensions dimensions =
      lumo::engine::unitDimensions(id == kMsgSetup, setup, lumo::engine::kOwnSetupDimensions);
  if (!dimensions.usable()) return 1;
  voiceCount_ = dimensions.voiceCount;
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  // History H, kMaxVoices spare samples and one block N; the spare samples let every voice's
  // offset port keep a full history.
  streamLength_ = historyLength_ + kMaxVoices + blockLength_;
  stream_ = lumo::engine::allocateArray<float>(static_cast<std::size_t>(streamLength_));
  if (!stream_) {
    freeBuffers();
    return 1;
  }
  std::fill(stream_.get(), stream_.get() + streamLength_, 0.0f);
  for (int v = 0; v < kMaxVoices; ++v) {
    SignalPort& port = ports_[v];
    port = SignalPort{};
    // Port v starts v samples earlier than port 0, so it reads the same noise delayed by v
    // samples. Its history begins at kMaxVoices - v, which is at least 1, so it stays inside the
    // stream.
    port.samples = stream_.get() + historyLength_ + kMaxVoices - v;
    port.historyLength = historyLength_;
    port.blockLength = blockLength_;
    port.kind = PORT_KIND_SIGNAL;
    voiceState_[v] = VOICE_IDLE;
  }
  setSampleRate(float(sampleRate));
  startNewSound();
  colour_ = kColourWhite;
  inUse_ = false;
  needsClear_ = false;
  portUsers_ = 0;
  activeUsers_ = 0;
  return 0;
}

void CNoiseGenerator::setSampleRate(float fs) {
  sampleRate_ = fs;
  inverseSampleRate_ = fs > 0.0f ? 1.0f / fs : 0.0f;
}

int CNoiseGenerator::setParam(const NoiseMessage& message, int id) {
  switch (id) {
    case kMsgSetup:
      voiceCount_ = std::clamp(message.voiceCount, 1, kMaxVoices);
      break;
    case kMsgVoiceState:
      // The upper bound is at least 0 even when voiceCount_ is 0, so the index stays in range.
      voiceState_[std::clamp(message.voice, 0, std::max(voiceCount_, 1) - 1)] = message.voiceState;
      break;
    case kMsgColour:
      colour_ = message.colour;
      break;
    default:
      break;
  }
  return 0;
}

SignalPort* CNoiseGenerator::getOutputPort(int voice) {
  if (!stream_) return nullptr;
  ++portUsers_;
  ++activeUsers_;
  inUse_ = true;
  // Makes the first render after the last release zero the stream once.
  needsClear_ = true;
  return &ports_[std::clamp(voice, 0, kMaxVoices - 1)];
}

void CNoiseGenerator::releaseOutputPort(int /*voice*/) {
  portUsers_ = std::max(portUsers_ - 1, 0);
  --activeUsers_;
  if (activeUsers_ < 1) inUse_ = false;
}

float CNoiseGenerator::nextSample() {
  const double w = 2.0 * sequence_.step() - 1.0;
  float y;
  if (colour_ == kColourWhite) {
    y = static_cast<float>(w);
  } else {
    double* b = pink_;
    b[0] = 0.99886 * b[0] + 0.0555179 * w;
    b[1] = 0.99332 * b[1] + 0.0750759 * w;
    b[2] = 0.969 * b[2] + 0.153852 * w;
    b[3] = 0.8665 * b[3] + 0.3104856 * w;
    b[4] = 0.55 * b[4] + 0.5329522 * w;
    b[5] = -0.7616 * b[5] - 0.016898 * w;
    // b[6] is added before it is updated, so it holds the previous sample's term.
    y = static_cast<float>(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w) * 0.25f;
    b[6] = 0.115926 * w;
  }
  // A one-pole average of the output; subtracting it removes any slow DC offset.
  dc_ = y * double(0.00999999f) + double(0.99000001f) * dc_;
  return static_cast<float>((y - dc_) * 0.25);
}

void CNoiseGenerator::render() {
  if (!stream_) return;
  if (!inUse_) {
    if (needsClear_) {
      needsClear_ = false;
      std::fill(stream_.get(), stream_.get() + streamLength_, 0.0f);
    }
    return;
  }
  float* s = stream_.get();
  const int kept = historyLength_ + kMaxVoices;
  // Moves the last H + kMaxVoices samples to the front, so each port's history is the previous
  // block's tail.
  std::copy(s + blockLength_, s + blockLength_ + kept, s);
  for (int i = 0; i < blockLength_; ++i) s[kept + i] = nextSample();
}

void CNoiseGenerator::freeBuffers() {
  stream_.reset();
  streamLength_ = 0;
  for (SignalPort& port : ports_) port.samples = nullptr;
}
