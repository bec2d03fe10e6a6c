#include "bench/AutomatedAudioThread.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "plugin/model/ParameterIds.h"
#include "tests/support/MidiEventList.h"

namespace lumo::bench {

namespace {

using namespace lumo::plugin;

constexpr double kPi = 3.14159265358979323846;
// The host's automation: the cutoff, oscillator 1's level and matrix row 1's
// amount sweep slowly; the delay's wet level jumps between 0 and 1.
constexpr int kAutomated[4] = {CUT_OFF, LEVEL_OSC1, MODULATION01_AMOUNT, DRY_WET_DELAI};
static_assert(kHostParameterCount <= 48, "room for every host parameter");
// Every other host parameter, when all are automated: a smooth ramp of this
// depth around its value at the start, each at its own pace.
constexpr float kRampDepth = 0.1f;
constexpr double kWetFlipSeconds = 1.5;
// Set from inside audioMasterGetTime, every other block.
constexpr int kAutomatedInside = EMPHASIS;
constexpr unsigned char kChord[4] = {48, 55, 60, 64};
// A block whose peak is below this is not heard (-80 dB).
constexpr float kAudible = 1e-4f;
// Page faults are counted once the plug-in has had this long to touch its memory.
constexpr double kFaultsCountedAfter = 1.0;
constexpr int kRealTimePriority = 80;

thread_local AutomatedAudioThread* tBlockOfThisThread = nullptr;

float sweep(double seconds, double period, float centre, float depth) {
  return centre + depth * float(std::sin(2.0 * kPi * seconds / period));
}

timespec toTimespec(int64_t nanoseconds) {
  return timespec{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
}

std::string askForRealTime(bool wanted) {
  if (!wanted) return "SCHED_OTHER (not asked for)";
  sched_param parameters{};
  parameters.sched_priority = kRealTimePriority;
  const int refused = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &parameters);
  if (refused == 0) return "SCHED_FIFO " + std::to_string(kRealTimePriority);
  return std::string("SCHED_OTHER (SCHED_FIFO refused: ") + std::strerror(refused) + ")";
}

lumo::testing::MidiEventList chordEvents(bool releaseFirst) {
  lumo::testing::MidiEventList list;
  if (releaseFirst)
    for (unsigned char note : kChord) list.add(0, 0x80, note, 0);
  for (unsigned char note : kChord) list.add(0, 0x90, note, 100);
  return list;
}

}  // namespace

AutomatedAudioThread::AutomatedAudioThread(AudioThreadSettings settings, HostActivity& activity)
    : settings_(settings), activity_(activity) {}

AudioThreadReport AutomatedAudioThread::run(AEffect* effect) {
  effect_ = effect;
  report_ = AudioThreadReport{};
  play();
  return report_;
}

void AutomatedAudioThread::onTimeRequest(void* self) {
  // Only the audio thread's own requests, made inside its processReplacing.
  if (tBlockOfThisThread != self) return;
  auto* audio = static_cast<AutomatedAudioThread*>(self);
  audio->setInside();
}

void AutomatedAudioThread::play() {
  report_.scheduling = askForRealTime(settings_.realTime);
  // Made before the first block: the host's lists allocate nothing while it plays.
  lumo::testing::MidiEventList strike = chordEvents(false), restrike = chordEvents(true);
  VstEvents* strikeList = strike.get();
  VstEvents* restrikeList = restrike.get();

  const int64_t period = int64_t(std::llround(1e9 * settings_.blockFrames / settings_.sampleRate));
  const long blocks = long(settings_.seconds * settings_.sampleRate / settings_.blockFrames);
  const long faultsFrom = long(kFaultsCountedAfter * settings_.sampleRate / settings_.blockFrames);
  std::vector<float> silentInput(size_t(settings_.blockFrames), 0.0f);
  std::vector<float> left(size_t(settings_.blockFrames)), right(size_t(settings_.blockFrames));
  float* inputs[2] = {silentInput.data(), silentInput.data()};
  float* outputs[2] = {left.data(), right.data()};

  const int automated = std::min(settings_.automatedOutside, kHostParameterCount);
  for (int index = 0; index < automated; ++index) {
    // A value the sound forces (a pulse width its wave's band fixes) is set
    // as the others but not checked: the plug-in keeps its own.
    const float start = effect_->getParameter(effect_, index);
    const float probe = start < 0.5f ? start + kRampDepth : start - kRampDepth;
    effect_->setParameter(effect_, index, probe);
    holds_[index] = effect_->getParameter(effect_, index) == probe;
    effect_->setParameter(effect_, index, start);
    startValues_[index] = start;
  }

  replacementsSeen_ = activity_.replacementsDone.load();
  int64_t next = monotonicNanoseconds();
  for (long block = 0; block < blocks && !activity_.stop.load(std::memory_order_relaxed); ++block) {
    // On the clock, as a sound card's interrupt drives a host; a late block starts at once.
    const timespec due = toTimespec(next);
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    next += period;
    const bool afterStart = block >= faultsFrom;
    currentBlock_ = block;
    const double seconds = double(block) * settings_.blockFrames / settings_.sampleRate;

    const int64_t blockStart = monotonicNanoseconds();
    const float values[4] = {sweep(seconds, 3.1, 0.45f, 0.25f), sweep(seconds, 2.3, 0.6f, 0.3f),
                             sweep(seconds, 1.7, 0.5f, 0.4f), int(seconds / kWetFlipSeconds) % 2 == 0 ? 1.0f : 0.0f};
    // Alternating: runs of blocks with the sets and runs without, so that
    // both see the same state of the core.
    const int alternate = settings_.alternateBlocks;
    const bool setsThisBlock = alternate <= 0 || (block / alternate) % 2 == 0;
    const int automatedNow = setsThisBlock ? automated : 0;
    if (automatedNow > 0)
      for (int slot = 0; slot < 4; ++slot) setOutside(slot, kAutomated[slot], values[slot], afterStart);
    int slot = 4;
    for (int index = 0; index < automatedNow; ++index) {
      if (std::find(std::begin(kAutomated), std::end(kAutomated), index) != std::end(kAutomated)) continue;
      if (index == kAutomatedInside && settings_.automateInside) continue;  // set inside, checked there
      const float ramp = startValues_[index] + kRampDepth * float(std::sin(2.0 * kPi * seconds / (1.3 + 0.07 * index)));
      setOutside(slot++, index, std::clamp(ramp, 0.0f, 1.0f), afterStart, holds_[index]);
    }

    // The host's own sound set between two blocks, as a change that replaces the sound.
    if (settings_.soundSet != AudioThreadSettings::SoundSet::None && settings_.soundEvery > 0 && block > 0 &&
        block % settings_.soundEvery == 0)
      setSound(afterStart);

    // The chord sounds from the first block on; a change that replaces the
    // sound releases it, and the player strikes it again once the change is done.
    const uint64_t done = activity_.replacementsDone.load();
    if (block == 0 || done != replacementsSeen_) {
      VstEvents* list = block == 0 ? strikeList : restrikeList;
      replacementsSeen_ = done;
      heardSinceStrike_ = false;
      const CallSample s = measureCall([&] {
        if (settings_.callPlugin) effect_->dispatcher(effect_, effProcessEvents, 0, 0, list, 0.0f);
      });
      report_.events.add(s, afterStart);
    }

    insideDue_ = settings_.automateInside && automatedNow > 0 && block % 2 == 0;
    tBlockOfThisThread = this;
    const int64_t engineBlocks = settings_.renderedBlocks ? settings_.renderedBlocks() : 0;
    const CallSample rendered = measureCall([&] {
      if (settings_.callPlugin) effect_->processReplacing(effect_, inputs, outputs, settings_.blockFrames);
    });
    tBlockOfThisThread = nullptr;
    report_.process.add(rendered, afterStart);
    if (alternate > 0) (setsThisBlock ? report_.processAfterSets : report_.processWithoutSets).add(rendered, afterStart);
    const int64_t work = monotonicNanoseconds() - blockStart;
    ++report_.blocks;
    if (work > period) ++report_.overBudget;
    report_.longestBlock = std::max(report_.longestBlock, work);
    const bool leftOut = settings_.renderedBlocks && settings_.renderedBlocks() == engineBlocks;
    if (settings_.callPlugin) takeSilence(left.data(), right.data(), settings_.blockFrames, leftOut);

    // What was set before this block, and inside the one before, must hold now.
    for (PendingSet& pending : outside_) checkSet(pending, report_.outside, afterStart);
    if (inside_.index >= 0 && inside_.block < block) checkSet(inside_, report_.inside, afterStart);

    // The machine's own noise: the same measurement around nothing.
    report_.empty.add(measureCall([] {}), afterStart);

    // Fallen far behind (the machine stalled the thread): start afresh from now.
    if (monotonicNanoseconds() > next + 100 * period) next = monotonicNanoseconds();
  }
}

void AutomatedAudioThread::setSound(bool afterStart) {
  std::vector<std::uint8_t>& chunk = settings_.chunks[soundSets_++ % 2];
  activity_.replacementsStarted.fetch_add(1);
  const CallSample s = measureCall([&] {
    if (!settings_.callPlugin) return;
    if (settings_.soundSet == AudioThreadSettings::SoundSet::Chunk)
      effect_->dispatcher(effect_, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data(), 0.0f);
    else
      effect_->dispatcher(effect_, effSetProgram, 0, 0, nullptr, 0.0f);
  });
  activity_.replacementsDone.fetch_add(1);
  report_.soundSets.add(s, afterStart);
}

void AutomatedAudioThread::setOutside(int slot, int index, float value, bool afterStart, bool checked) {
  PendingSet& pending = outside_[slot];
  pending.index = index;
  pending.value = value;
  pending.startedAtSet = activity_.replacementsStarted.load();
  pending.underWay = pending.startedAtSet != activity_.replacementsDone.load();
  pending.block = currentBlock_;
  const CallSample s = measureCall([&] {
    if (settings_.callPlugin) effect_->setParameter(effect_, index, value);
  });
  report_.setOutside.add(s, afterStart);
  if (settings_.callPlugin && checked)
    ++report_.outside.set;
  else
    pending.index = -1;
}

void AutomatedAudioThread::setInside() {
  if (!insideDue_) return;
  insideDue_ = false;
  // Inside the plug-in's call: already armed, and the set is the plug-in's work.
  const double seconds = double(currentBlock_) * settings_.blockFrames / settings_.sampleRate;
  inside_.index = kAutomatedInside;
  inside_.value = sweep(seconds, 2.9, 0.4f, 0.1f);
  inside_.startedAtSet = activity_.replacementsStarted.load();
  inside_.underWay = inside_.startedAtSet != activity_.replacementsDone.load();
  inside_.block = currentBlock_;
  effect_->setParameter(effect_, inside_.index, inside_.value);
  ++report_.inside.set;
}

void AutomatedAudioThread::checkSet(PendingSet& pending, SetOutcomes& outcomes, bool afterStart) {
  if (pending.index < 0) return;
  float now = 0.0f;
  const CallSample s = measureCall([&] { now = effect_->getParameter(effect_, pending.index); });
  report_.get.add(s, afterStart);
  if (now == pending.value) {
    ++outcomes.held;
  } else if (activity_.replacementsStarted.load() != pending.startedAtSet) {
    ++outcomes.superseded;
  } else {
    ++outcomes.lost;
    if (pending.underWay) ++outcomes.lostUnderWay;
  }
  pending.index = -1;
}

void AutomatedAudioThread::takeSilence(const float* left, const float* right, int frames, bool leftOut) {
  float peak = 0.0f;
  bool allZero = true;
  for (int i = 0; i < frames; ++i) {
    peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    if (left[i] != 0.0f || right[i] != 0.0f) allZero = false;
  }
  // Silent: nothing at all while the chord sounds, whatever the plug-in
  // asked for (it asks for the tempo before it finds a load keeping it
  // out). Where the plug-in's rendered blocks are known, a block it left
  // out; else every block of zeros from one heard after the strike until
  // the chord is struck again (a change that released it counts too; zeros
  // before the first heard block, the dry sound leaving for empty delay
  // lines as the wet level reaches 1, do not).
  if (allZero && (settings_.renderedBlocks ? leftOut : heardSinceStrike_)) ++report_.silentBlocks;
  // Cut off: exact zeros right after a block that was heard. A release, or
  // the dry sound fading as the delay's wet level reaches 1 (its lines start
  // empty), passes through quiet blocks first; a change that replaces the
  // sound releases the notes at once.
  if (allZero && (lastBlockAudible_ || inCut_)) {
    if (!inCut_) ++report_.cuts;
    inCut_ = true;
    ++report_.cutBlocks;
  } else if (!allZero) {
    inCut_ = false;
  }
  lastBlockAudible_ = peak > kAudible;
  heardSinceStrike_ = heardSinceStrike_ || lastBlockAudible_;
}

}  // namespace lumo::bench
