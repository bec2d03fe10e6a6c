#include "engine/units/mixer/SourceMixer.h"
#include "engine/dsp/Allocation.h"
#include "engine/dsp/UnitDimensions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using lumo::engine::kMaxVoices;
static_assert(kMaxVoices <= 32, "a channel keeps its settled lanes in 32 bits");

constexpr float kLevelTimeAtInitMs = 2.0f;
constexpr float kLevelTimeMs = 5.0f;
constexpr float kLevelSnap = 0.0001f;   // a level this close to its target takes it exactly
constexpr float kLevelFlush = 1e-12f;
constexpr float kAmLimit = 1.1f;        // modulation sum limit: factor 10^(2 s), about +-44 dB
constexpr float kOverloadThreshold = 0.9f;
constexpr float kExternalLimit = 4.0f;
// Far above any level the parameter curves or the modulation-mix balance
// produce; keeps a wild level message from overflowing the mix.
constexpr float kMaxLevel = 1.0e4f;

float levelCoefficient(float timeMs, float fs) {
  return static_cast<float>(-std::expm1(-1.0 / (static_cast<double>(timeMs) * fs / 1000.0)));
}

}  // namespace

CSourceMixer::CSourceMixer() = default;

int CSourceMixer::clampChannel(int channel) { return std::clamp(channel, 0, kChannels - 1); }
int CSourceMixer::clampVoice(int voice) { return std::clamp(voice, 0, kMaxVoices - 1); }

int CSourceMixer::init(const MixerMessage& setup, int id, int sampleRate) {
  freeBuffers();
  const lumo::engine::UnitDimensions dimensions =
      lumo::engine::unitDimensions(id == kMsgVoiceCount, setup, lumo::engine::kOwnSetupDimensions);
  // Sample 1 of a block is read to detect a dirty idle voice: at least two samples.
  if (!dimensions.usable(0, 2)) return 1;
  voiceCount_ = dimensions.voiceCount;
  blockLength_ = dimensions.blockLength;
  historyLength_ = dimensions.historyLength;
  if (sampleRate > 0) fs_ = static_cast<float>(sampleRate);

  const size_t laneLength = static_cast<size_t>(historyLength_ + blockLength_);
  storage_ = lumo::engine::allocateArray<float>(laneLength * kChannels * kMaxVoices);
  if (!storage_) {
    freeBuffers();
    return 1;
  }
  for (int c = 0; c < kChannels; ++c) {
    Channel& channel = channels_[c];
    if (channel.clipper.init(fs_, clipperHistoriesLent_ ? CSoftClipper::Histories::Lent
                                                        : CSoftClipper::Histories::Own) != 0) {
      freeBuffers();
      return 1;
    }
    channel.continues = 0;
    channel.softClip = 0;
    channel.users = 0;
    channel.needsClear = false;
    channel.settled = channel.quiet = 0;
    for (int v = 0; v < kMaxVoices; ++v) {
      Lane& lane = channel.lanes[v];
      lane = Lane{};
      std::fill_n(channel.am[v], kAmSlots, AmSlot{});
      lane.buffer = storage_.get() + (static_cast<size_t>(c) * kMaxVoices + static_cast<size_t>(v)) * laneLength;
      lane.output.controlFlag = 1;
      lane.output.samples = lane.buffer + historyLength_;
      lane.output.historyLength = historyLength_;
      lane.output.blockLength = blockLength_;
      lane.output.kind = PORT_KIND_SIGNAL;
    }
  }
  for (int v = 0; v < kMaxVoices; ++v) {
    groupPort_[v] = &channels_[0].lanes[v].output;
    groupSamples_[v] = groupPort_[v]->samples;
  }
  refreshGroups();
  freeRunning_ = false;
  overload_.store(false, std::memory_order_relaxed);
  levelCoeff_ = levelCoefficient(kLevelTimeAtInitMs, fs_);
  return 0;
}

void CSourceMixer::attachClipperHistories(float* memory) {
  for (int c = 0; c < kChannels; ++c) channels_[c].clipper.attachHistories(memory + static_cast<size_t>(c) * CSoftClipper::kHistoryFloats);
}

void CSourceMixer::detachClipperHistories() {
  for (Channel& channel : channels_) channel.clipper.detachHistories();
}

bool CSourceMixer::clips() const {
  for (const Channel& channel : channels_) {
    if (channel.softClip != 0) return true;
  }
  return false;
}

void CSourceMixer::setSampleRate(float fs) {
  // A rate of zero, below zero or not a number is ignored: it would make the
  // level coefficient meaningless.
  if (!(fs > 0.0f) || !std::isfinite(fs)) return;
  fs_ = fs;
  levelCoeff_ = levelCoefficient(kLevelTimeMs, fs_);
}

float CSourceMixer::levelTarget(const MixerMessage& message) {
  const float level = std::isnan(message.level) ? 0.0f : message.level;
  return std::clamp(level, -kMaxLevel, kMaxLevel);
}

void CSourceMixer::takeLevel(Channel& channel, int v, float target) {
  // The engine sends the modulation-mix levels of every voice it updates,
  // every block: the same target again (to the bit) changes nothing, as a
  // settled lane already holds its target as its level.
  if (std::memcmp(&channel.lanes[v].targetLevel, &target, sizeof target) == 0) return;
  channel.lanes[v].targetLevel = target;
  channel.settled &= ~(uint32_t{1} << v);
  channel.quiet &= ~(uint32_t{1} << v);
}

void CSourceMixer::setLevelForVoices(const MixerMessage& message, int voices) {
  Channel& channel = channels_[clampChannel(message.channel)];
  const float target = levelTarget(message);
  const int count = std::min(voices, kMaxVoices);
  for (int v = 0; v < count; ++v) takeLevel(channel, v, target);
}

int CSourceMixer::setParam(const MixerMessage& message, int id) {
  switch (id) {
    case kMsgVoiceCount:
      voiceCount_ = std::clamp(message.voiceCount, 1, kMaxVoices);
      break;
    case kMsgVoiceState: {
      const int v = clampVoice(message.voice);
      // The engine sends every voice's state every block. Every channel's
      // lane of a voice takes the state together, so one lane tells whether
      // it changed; an unchanged state leaves lanes and settled bits as they
      // are (an idle settled lane stays settled, an active one never is).
      if (channels_[0].lanes[v].state == message.voiceState) break;
      for (Channel& channel : channels_) {
        channel.settled &= ~(uint32_t{1} << v);
        channel.quiet &= ~(uint32_t{1} << v);
        Lane& lane = channel.lanes[v];
        if (message.voiceState == VOICE_IDLE && lane.state == VOICE_ACTIVE && lane.buffer != nullptr) {
          clearLane(lane);
          groupSamples_[v] = lane.output.samples;
          groupPort_[v] = &lane.output;
        }
        lane.state = message.voiceState;
      }
      break;
    }
    case kMsgLevel:
      takeLevel(channels_[clampChannel(message.channel)], clampVoice(message.voice), levelTarget(message));
      break;
    case kMsgContinues:
      if (message.channel > 0) {
        Channel& channel = channels_[std::min(message.channel, kChannels - 1)];
        channel.continues = message.continues;
        for (Lane& lane : channel.lanes) lane.silent = false;  // it may now begin a group
        channel.quiet = 0;
        refreshGroups();
      }
      break;
    case kMsgSoftClip:
      channels_[clampChannel(message.channel)].softClip = message.softClip;
      break;
    case kMsgFreeRunningOn:
      freeRunning_ = true;
      break;
    case kMsgFreeRunningOff:
      freeRunning_ = false;
      break;
    default:
      break;
  }
  return 0;
}

void CSourceMixer::connectInput(int channel, SignalPort* port, int voice) {
  Channel& ch = channels_[clampChannel(channel)];
  ch.lanes[clampVoice(voice)].input = port;
  ch.quiet &= ~(uint32_t{1} << clampVoice(voice));
}

void CSourceMixer::disconnectInput(int channel, int voice) {
  Channel& ch = channels_[clampChannel(channel)];
  ch.lanes[clampVoice(voice)].input = nullptr;
  ch.quiet &= ~(uint32_t{1} << clampVoice(voice));
}

int CSourceMixer::connectAmInput(int channel, SignalPort* port, int voice, int sourceId) {
  if (port == nullptr) return 1;
  Channel& ch = channels_[clampChannel(channel)];
  Lane& lane = ch.lanes[clampVoice(voice)];
  for (AmSlot& slot : ch.am[clampVoice(voice)]) {
    if (slot.port == nullptr) {
      slot.port = port;
      slot.sourceId = sourceId;
      ++lane.amWired;
      return 0;
    }
  }
  return 1;
}

void CSourceMixer::disconnectAmInput(int channel, int voice, int sourceId) {
  Channel& ch = channels_[clampChannel(channel)];
  Lane& lane = ch.lanes[clampVoice(voice)];
  for (AmSlot& slot : ch.am[clampVoice(voice)]) {
    if (slot.port != nullptr && slot.sourceId == sourceId) {
      slot = AmSlot{};
      --lane.amWired;
    }
  }
}

SignalPort* CSourceMixer::getOutputPort(int channel, int voice) {
  Channel& ch = channels_[clampChannel(channel)];
  ++ch.users;
  ch.needsClear = true;
  refreshGroups();
  return &ch.lanes[clampVoice(voice)].output;
}

void CSourceMixer::releaseOutputPort(int channel) {
  Channel& ch = channels_[clampChannel(channel)];
  ch.users = std::max(ch.users - 1, 0);
  refreshGroups();
}

float CSourceMixer::currentLevel(int channel, int voice) const {
  return channels_[clampChannel(channel)].lanes[clampVoice(voice)].level;
}

void CSourceMixer::freeBuffers() {
  storage_.reset();
  for (Channel& channel : channels_) {
    channel.clipper.freeBuffers();
    for (Lane& lane : channel.lanes) {
      lane.buffer = nullptr;
      lane.output.samples = nullptr;
    }
  }
  for (int v = 0; v < kMaxVoices; ++v) {
    groupPort_[v] = nullptr;
    groupSamples_[v] = nullptr;
  }
}

int CSourceMixer::groupStart(int channel) const {
  // Every caller passes a channel of 0..7.
  // cppcheck-suppress arrayIndexOutOfBoundsCond
  while (channel > 0 && channels_[channel].continues != 0) --channel;
  return channel;
}

// A channel is in use when any channel of its group has a user. Consumers
// take a group's first channel, so this equals "the channel or one before it
// in the group has a user" in every wiring the engine makes; counting the
// whole group also keeps a group whose first channel has no user from adding
// into a stale group buffer.
bool CSourceMixer::groupInUse(int channel) const {
  int c = groupStart(channel);
  if (channels_[c].users > 0) return true;
  for (++c; c < kChannels && channels_[c].continues != 0; ++c) {
    if (channels_[c].users > 0) return true;
  }
  return false;
}

void CSourceMixer::refreshGroups() {
  groupStarts_ = groupsInUse_ = 0;
  for (int c = 0; c < kChannels; ++c) {
    groupStarts_ |= uint32_t{groupStart(c) == c} << c;
    groupsInUse_ |= uint32_t{groupInUse(c)} << c;
  }
}

float CSourceMixer::amplitudeFactor(const Channel& channel, int voice) {
  if (channel.lanes[voice].amWired == 0) return 1.0f;
  bool wired = false;
  float sum = 0.0f;
  for (const AmSlot& slot : channel.am[voice]) {
    if (slot.port != nullptr && slot.port->samples != nullptr) {
      wired = true;
      sum += slot.port->samples[0];
    }
  }
  if (!wired) return 1.0f;
  if (std::isnan(sum)) sum = 0.0f;
  sum = std::clamp(sum, -kAmLimit, kAmLimit);
  return std::pow(10.0f, 2.0f * sum);
}

void CSourceMixer::startNewSound() {
  for (Channel& channel : channels_) {
    // The lanes' levels move: the walks that pass over them look again.
    channel.settled = channel.quiet = 0;
    for (Lane& lane : channel.lanes) lane.level = lane.targetLevel;
  }
}

void CSourceMixer::settleVoices(uint32_t voices) {
  for (Channel& channel : channels_) {
    // The lanes' levels move: the walks that pass over them look again.
    channel.settled &= ~voices;
    channel.quiet &= ~voices;
    for (uint32_t todo = voices; todo != 0; todo &= todo - 1) {
      Lane& lane = channel.lanes[__builtin_ctz(todo)];
      lane.level = lane.targetLevel;
    }
  }
}

void CSourceMixer::clearLane(Lane& lane) const {
  std::fill(lane.buffer, lane.buffer + historyLength_ + blockLength_, 0.0f);
}

void CSourceMixer::shiftHistory(Lane& lane) const {
  std::memmove(lane.buffer, lane.buffer + blockLength_, sizeof(float) * static_cast<size_t>(historyLength_));
}

void CSourceMixer::clearChannel(int c) {
  Channel& channel = channels_[c];
  channel.settled = channel.quiet = 0;
  for (int v = 0; v < kMaxVoices; ++v) {
    Lane& lane = channel.lanes[v];
    clearLane(lane);
    groupSamples_[v] = lane.output.samples;
    groupPort_[v] = &lane.output;
    lane.output.controlFlag = 1;
    if (channel.softClip != 0) channel.clipper.resetVoice(v);
    lane.level = lane.targetLevel;
  }
}

namespace {

// out = in g, and the same samples added into sum.
void addGained(const float* in, float g, float* out, float* sum, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 gain = _mm_set1_ps(g);
  for (; i + 4 <= n; i += 4) {
    const __m128 y = _mm_mul_ps(_mm_loadu_ps(in + i), gain);
    _mm_storeu_ps(out + i, y);
    _mm_storeu_ps(sum + i, _mm_add_ps(_mm_loadu_ps(sum + i), y));
  }
#endif
  for (; i < n; ++i) {
    out[i] = in[i] * g;
    sum[i] += out[i];
  }
}

}  // namespace

bool CSourceMixer::applyGain(Lane& lane, float factor, bool externalInput, float* sum) const {
  const SignalPort& input = *lane.input;
  const float* in = input.samples;
  // A block-constant input carries one value; it is spread over the block so
  // that a group mixing it with per-sample inputs sums meaningful samples.
  const bool constant = input.controlFlag != 0;
  float* out = lane.output.samples;
  const float target = std::max(lane.targetLevel * factor, 0.0f);
  float g = lane.level;
  const int n = blockLength_;
  if (std::fabs(g - target) <= kLevelSnap) {
    g = target;
    if (sum != nullptr && !constant) {
      // The lane's samples go into the group's sum on the way.
      addGained(in, g, out, sum, n);
      lane.level = g;
      return false;
    }
    for (int i = 0; i < n; ++i) out[i] = (constant ? in[0] : in[i]) * g;
  } else {
    const float c = levelCoeff_;
    for (int i = 0; i < n; ++i) {
      g -= (g - target) * c;
      out[i] = (constant ? in[0] : in[i]) * g;
    }
    if (g < kLevelFlush) g = 0.0f;
  }
  lane.level = g;
  if (sum != nullptr)
    for (int i = 0; i < n; ++i) sum[i] += out[i];

  if (!externalInput) return false;
  bool overload = false;
  for (int i = 0; i < n; ++i) {
    float y = out[i];
    if (y > kOverloadThreshold) overload = true;
    if (std::isnan(y)) y = 0.0f;  // host audio may carry NaN; it must not reach the voice
    out[i] = std::clamp(y, -kExternalLimit, kExternalLimit);
  }
  return overload;
}

void CSourceMixer::renderChannel(int c, uint32_t lanes) {
  Channel& channel = channels_[c];
  const bool startsGroup = (groupStarts_ >> c & 1) != 0;
  const bool clip = channel.softClip != 0;
  bool overload = false;
  for (uint32_t todo = lanes; todo != 0; todo &= todo - 1) {
    const int v = __builtin_ctz(todo);
    Lane& lane = channel.lanes[v];
    if (lane.state != VOICE_ACTIVE && !freeRunning_) {
      // An idle voice is cleared once; its level jumps to the target so the
      // next note starts without a fade.
      lane.level = lane.targetLevel;
      if (!lane.idleChecked && lane.output.samples[1] != 0.0f) {
        if (clip) channel.clipper.resetVoice(v);
        clearLane(lane);
      }
      lane.idleChecked = true;
      channel.settled |= uint32_t{1} << v;
      continue;
    }
    channel.settled &= ~(uint32_t{1} << v);
    lane.idleChecked = false;
    float* out = lane.output.samples;
    if (lane.input == nullptr || lane.input->samples == nullptr || lane.targetLevel == 0.0f) {
      // Only a group's first lane takes the sums of the channels after it;
      // any other silent lane is written by nothing but this branch.
      if (!startsGroup && lane.silent && settledSkips_) {
        // Input and level change only by message: until then nothing here
        // changes, and the lane is passed over without a visit.
        if (lane.state == VOICE_ACTIVE && (lane.input == nullptr || lane.targetLevel == 0.0f))
          channel.quiet |= uint32_t{1} << v;
        continue;
      }
      shiftHistory(lane);
      std::fill(out, out + blockLength_, 0.0f);
      if (startsGroup) {
        lane.output.controlFlag = 1;
        groupPort_[v] = &lane.output;
        groupSamples_[v] = out;
      } else {
        lane.silent = std::all_of(lane.buffer, out, [](float x) { return x == 0.0f && !std::signbit(x); });
      }
      continue;
    }
    lane.silent = false;
    shiftHistory(lane);
    const int32_t inputControl = lane.input->controlFlag;
    lane.output.controlFlag = inputControl;
    const bool external = c == kExternalInputChannel;
    const bool clipped = clip && inputControl == 0;
    if (!startsGroup && !clipped && !external && sumsOnTheWay_ && groupSamples_[v] != nullptr &&
        groupSamples_[v] != out) {
      // Nothing changes the lane's samples after its gain: they are added
      // into the group's sum as they are made.
      if (groupPort_[v]->controlFlag == 1) groupPort_[v]->controlFlag = inputControl;
      applyGain(lane, lane.amWired == 0 ? 1.0f : amplitudeFactor(channel, v), false, groupSamples_[v]);
      continue;
    }
    overload |= applyGain(lane, lane.amWired == 0 ? 1.0f : amplitudeFactor(channel, v), external);
    if (clipped) channel.clipper.process(out, blockLength_, v);
    if (startsGroup) {
      groupPort_[v] = &lane.output;
      groupSamples_[v] = out;
    } else if (groupSamples_[v] != nullptr && groupSamples_[v] != out) {
      if (groupPort_[v]->controlFlag == 1) groupPort_[v]->controlFlag = inputControl;
      float* sum = groupSamples_[v];
      for (int i = 0; i < blockLength_; ++i) sum[i] += out[i];
    }
  }
  if (overload) overload_.store(true, std::memory_order_relaxed);
}

namespace {

// The lanes of one voice's group: out[0] = in[0] g[0] plus, in channel order,
// each out[k] = in[k] g[k] of the lanes after it, the same sums as adding each
// lane into the group's block as it is made.
template <int kCount>
void gainAndSum(const float* const* in, float* const* out, const float* g, int count, int n) {
  int i = 0;
#if defined(__SSE2__)
  if (kCount > 0) {
    // The lanes' pointers and gains stay in registers.
    const float* x[std::size_t{kCount}];
    float* y[std::size_t{kCount}];
    __m128 gain[std::size_t{kCount}];
    for (int k = 0; k < kCount; ++k) {
      x[k] = in[k];
      y[k] = out[k];
      gain[k] = _mm_set1_ps(g[k]);
    }
    for (; i + 4 <= n; i += 4) {
      __m128 sum = _mm_mul_ps(_mm_loadu_ps(x[0] + i), gain[0]);
      for (int k = 1; k < kCount; ++k) {
        const __m128 gained = _mm_mul_ps(_mm_loadu_ps(x[k] + i), gain[k]);
        _mm_storeu_ps(y[k] + i, gained);
        sum = _mm_add_ps(sum, gained);
      }
      _mm_storeu_ps(y[0] + i, sum);
    }
  }
#endif
  for (; i < n; ++i) {
    float sum = in[0][i] * g[0];
    for (int k = 1; k < count; ++k) {
      out[k][i] = in[k][i] * g[k];
      sum += out[k][i];
    }
    out[0][i] = sum;
  }
}

}  // namespace

bool CSourceMixer::gainsOnly(const Channel& channel, int c, const Lane& lane) const {
  const SignalPort* input = lane.input;
  if (input == nullptr || input->samples == nullptr || input->controlFlag != 0 || lane.targetLevel == 0.0f ||
      channel.softClip != 0 || c == kExternalInputChannel || lane.amWired != 0)
    return false;
  // Another lane's block as input would be read while this pass writes it.
  const float* first = storage_.get();
  const float* end = first + static_cast<size_t>(historyLength_ + blockLength_) * kChannels * kMaxVoices;
  if (input->samples >= first && input->samples < end) return false;
  return std::fabs(lane.level - std::max(lane.targetLevel, 0.0f)) <= kLevelSnap;
}

void CSourceMixer::renderPlainGroups(uint32_t voices, uint32_t (&done)[kChannels]) {
  for (int c = 0; c < kChannels; ++c) {
    if ((groupStarts_ >> c & 1) == 0 || (groupsInUse_ >> c & 1) == 0) continue;
    int last = c;
    while (last + 1 < kChannels && (groupStarts_ >> (last + 1) & 1) == 0) ++last;
    const uint32_t active = voices & ~channels_[c].settled;
    for (uint32_t todo = active; todo != 0; todo &= todo - 1) {
      const int v = __builtin_ctz(todo);
      if (channels_[c].lanes[v].state != VOICE_ACTIVE) continue;
      const float* in[kChannels];
      float* out[kChannels];
      float g[kChannels];
      Lane* lanes[kChannels];
      int count = 0;
      bool plain = true;
      for (int k = c; k <= last; ++k) {
        Channel& channel = channels_[k];
        Lane& lane = channel.lanes[v];
        if (k > c && (channel.quiet >> v & 1) != 0) continue;  // silent, passed over as ever
        plain = gainsOnly(channel, k, lane);
        if (!plain) break;
        lanes[count] = &lane;
        in[count] = lane.input->samples;
        out[count] = lane.output.samples;
        g[count] = std::max(lane.targetLevel, 0.0f);
        ++count;
      }
      if (!plain) continue;
      for (int k = 0; k < count; ++k) {
        Lane& lane = *lanes[k];
        lane.idleChecked = false;
        lane.silent = false;
        shiftHistory(lane);
        lane.output.controlFlag = 0;
        lane.level = g[k];
      }
      switch (count) {
        case 1: gainAndSum<1>(in, out, g, count, blockLength_); break;
        case 2: gainAndSum<2>(in, out, g, count, blockLength_); break;
        case 3: gainAndSum<3>(in, out, g, count, blockLength_); break;
        case 4: gainAndSum<4>(in, out, g, count, blockLength_); break;
        default: gainAndSum<0>(in, out, g, count, blockLength_); break;
      }
      groupPort_[v] = &lanes[0]->output;
      groupSamples_[v] = out[0];
      for (int k = c; k <= last; ++k) done[k] |= uint32_t{1} << v;
    }
    c = last;
  }
}

void CSourceMixer::render() {
  if (!storage_) return;
  const uint32_t voices = voiceCount_ >= 32 ? ~uint32_t{0} : (uint32_t{1} << voiceCount_) - 1;
  const bool skips = settledSkips_ && !freeRunning_;
  uint32_t done[kChannels] = {};
  if (skips && sumsOnTheWay_) renderPlainGroups(voices, done);
  for (int c = 0; c < kChannels; ++c) {
    if ((groupsInUse_ >> c & 1) != 0) {
      // Lanes in voice order; settled idle lanes, quiet active ones and
      // those of the groups done voice by voice are skipped.
      const uint32_t lanes = voices & ~(skips ? channels_[c].settled | channels_[c].quiet | done[c] : 0);
      if (lanes != 0) renderChannel(c, lanes);
    } else if (channels_[c].needsClear) {
      channels_[c].needsClear = false;
      clearChannel(c);
    }
  }
}
