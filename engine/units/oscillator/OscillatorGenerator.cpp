// The generator of one oscillator voice: phase in ticks, natural edges and
// hard sync held back D samples and then fired with a band-limited step and
// a rewind, the triangle integrator, the control update of width and pitch,
// and the period jitter.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

#include "engine/dsp/SemitoneTable.h"
#include "engine/units/oscillator/BandLimitedStepDesign.h"
#include "engine/units/oscillator/OscillatorBank.h"
#include "engine/units/oscillator/OscillatorStepRows.h"
#include "engine/units/oscillator/OscillatorStretch.h"

using lumo::engine::kBlockLength;
using lumo::engine::semitoneRatio;
using namespace lumo::engine::osc;

namespace {

constexpr double kMaxTicks = 1073741824.0;  // 2^30: longest period, and bound of any tick value
constexpr double kTriangleLimit = 0.6;      // the triangle's peak, 0.5, and a margin for overshoot and small errors

// Converts a tick count computed in double precision into the 32-bit tick
// domain without undefined behaviour for values out of range.
int32_t toTicks(double ticks) {
  if (!(ticks > -kMaxTicks)) return static_cast<int32_t>(-kMaxTicks);
  if (ticks > kMaxTicks) return static_cast<int32_t>(kMaxTicks);
  return static_cast<int32_t>(ticks);
}

// The tick phase of a step is taken modulo OS by a mask.
constexpr bool oversamplingIsPowerOfTwo() {
  for (const auto& design : lumo::engine::step::kDesigns) {
    if ((design.oversampling & (design.oversampling - 1)) != 0) return false;
  }
  return true;
}
static_assert(oversamplingIsPowerOfTwo(), "OS is a power of two");

// Input samples are trusted to be numbers in a sane range; a NaN or an
// infinity from a modulation source must not reach the phase.
float sanitize(float x) {
  if (std::isnan(x)) return 0.0f;
  return std::clamp(x, -1.0e6f, 1.0e6f);
}

// Adds height * row[j] (less height, for the samples that will receive the
// new naive value) to ring[first + j] for j < count, wrapping at the ring's
// end. Every sample is summed in double and rounded once, as one at a time
// would be; the stretches between wraps go four samples a vector, or with
// AVX-512 (wide) eight.
template <bool kLessHeight>
void addScaledRow(float* ring, int first, const float* row, int count, double height, bool wide) {
  const __m128d h = _mm_set1_pd(height);
  while (count > 0) {
    first &= kRingMask;
    const int span = std::min(count, kRingSize - first);
    float* const out = ring + first;
    int j = 0;
    if (wide) {
      addScaledRowWide<kLessHeight>(out, row, span, height);
      j = span;
    }
    for (; j + 4 <= span; j += 4) {
      const __m128 r = _mm_loadu_ps(row + j);
      const __m128 o = _mm_loadu_ps(out + j);
      __m128d low = _mm_mul_pd(h, _mm_cvtps_pd(r));
      __m128d high = _mm_mul_pd(h, _mm_cvtps_pd(_mm_movehl_ps(r, r)));
      if constexpr (kLessHeight) {
        low = _mm_sub_pd(low, h);
        high = _mm_sub_pd(high, h);
      }
      low = _mm_add_pd(_mm_cvtps_pd(o), low);
      high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(o, o)), high);
      _mm_storeu_ps(out + j, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
    }
    for (; j < span; ++j) {
      const double step = kLessHeight ? height * row[j] - height : height * row[j];
      out[j] = static_cast<float>(out[j] + step);
    }
    first += span;
    row += span;
    count -= span;
  }
}

// A straight stretch without AVX-512, eight samples a step while the eighth
// sample's ramp stays above theta (the ramp only falls, so then all of them
// do); the rest is left to the single steps. Returns the samples written, a
// multiple of eight.
template <bool kSaw, bool kPulse>
int straightEights(float* saw, float* pulse, int32_t* ticks, int span, double anchor, double steps, double increment,
                   double theta, float level, int32_t tick, int32_t os) {
  int i = 0;
  for (; i + 8 <= span; i += 8) {
    double values[8];
    for (int j = 0; j < 8; ++j) values[j] = anchor - (steps + (i + j + 1)) * increment;
    if (values[7] <= theta) break;
    for (int j = 0; j < 8; ++j) {
      if constexpr (kSaw) saw[i + j] += static_cast<float>(values[j]);
      if constexpr (kPulse) pulse[i + j] += level;
      ticks[i + j] = tick + (i + j + 1) * os;
    }
  }
  return i;
}

}  // namespace

struct COscillatorBank::Fire {
  bool falling = false;       // a falling edge; otherwise a rising edge or a sync
  double jump = 0.0;          // J: ramp jump
  double levelStep = 0.0;     // dL: pulse level step
  double centredStep = 0.0;   // dC: zero-mean pulse level step
  int32_t stepCentre = 0;     // c0: table point of the discontinuity
  int32_t tickReference = 0;  // tr
  bool sync = false;          // a sync: the tick phase becomes syncTicks
  int32_t syncTicks = 0;
  int rewind = 0;             // g
};

float COscillatorBank::semitonesToRatio(float semitones) const { return semitoneRatio(semitones_, semitones); }

void COscillatorBank::generateVoice(Voice& v) {
  // Whole blocks until the voice is L samples ahead of the read position; at
  // most the two blocks a restart needs.
  for (int blocks = 0; blocks < 2 && ((v.writePosition - readPosition_) & kRingMask) < latency_; ++blocks) {
    generateBlock(v);
  }
}

void COscillatorBank::buildPitchModulation(Voice& v) {
  float base = 0.0f;
  if (v.bendInput != nullptr) base += sanitize(v.bendInput->samples[0]) * bendRange_;
  // The slots in use in ascending order: the sums of the loop over all slots.
  for (unsigned slots = v.fmSlotsInUse; slots != 0; slots &= slots - 1) {
    base += sanitize(v.fmInput[__builtin_ctz(slots)]->samples[0]) * 24.0f;
  }
  float* buffer = pitch_.get() + historyLength_;
  if (v.modMixInput != nullptr) {
    const float* in = v.modMixInput->samples;
    buffer[0] = sanitize(in[0]) * v.wheelDepth + base;
    if (v.modMixInput->controlFlag == 0) {
      pitchBlockConstant_ = false;
      for (int i = 1; i < kBlockLength; ++i) buffer[i] = sanitize(in[i]) * v.wheelDepth + base;
      const int history = std::min(historyLength_ - 1, v.modMixInput->historyLength);
      for (int i = 1; i < historyLength_; ++i) {
        buffer[-i] = sanitize(i <= history ? in[-i] : in[0]) * v.wheelDepth + v.previousPitchBase;
      }
    } else {
      pitchBlockConstant_ = true;
    }
  } else {
    pitchBlockConstant_ = true;
    if (buffer[1] != 0.0f) std::fill_n(pitch_.get(), historyLength_ + kBlockLength, 0.0f);
    buffer[0] = base;
  }
  v.previousPitchBase = base;

  float pwm = 0.0f;
  for (unsigned slots = v.pwmSlotsInUse; slots != 0; slots &= slots - 1) {
    pwm += sanitize(v.pwmInput[__builtin_ctz(slots)]->samples[0]);
  }
  pwmSum_ = pwm;
}

void COscillatorBank::generateBlock(Voice& v) {
  const int delay = step_->delay;
  int c = v.writePosition;
  int prev = (c - 1) & kRingMask;
  int k = 0;
  int h = v.historyPosition;
  int q = (c - 2 * delay) & kRingMask;

  const float d = drift_.step(driftStep_);
  const float drifted = v.baseFrequency * (1.0f + 1.2f * d * driftAmount_);
  v.baseFrequency = std::isnan(drifted) ? 0.000001f : std::clamp(drifted, 0.000001f, 20000.0f);

  buildPitchModulation(v);
  bool control = true;
  const float sawMix = v.triangleSaw ? -0.28f : 0.0f;

  while (k < kBlockLength) {
    if (control) control = controlUpdate(v, k);
    if (!control && plainRunsAllowed_ && runsPlainly(v)) {
      plainRun(v, k, c, prev, h);
      if (k == kBlockLength) break;
    }
    if (v.anyWave) {
      phaseAndEvents(v, k, c, prev, h);
      if (v.needSaw) v.saw[c] += static_cast<float>(v.ramp);
      if (v.needPulse) v.pulse[c] += v.level;
      if (v.needTriangle) v.centred[c] += v.centredLevel;
      v.ticks[c] = v.tick;
    }
    if (v.needTriangle && (v.marker < 0 || v.marker == c)) triangleStep(v, c, h, q, sawMix);
    if (v.marker == c) v.marker = -1;
    ++k;
    prev = c;
    c = (c + 1) & kRingMask;
    if (v.needTriangle) {  // only the triangle reads them; switching it on restarts the voice
      if (!v.keepSlopeHistory) {
        v.periodHistory[h] = v.period;
        v.widthHistory[h] = v.width;
      }
      v.tickHistory[h] = v.tick;
      v.highTickHistory[h] = v.highTicks;
    }
    h = (h + 1) & kHistoryMask;
    v.keepSlopeHistory = false;
  }
  v.writePosition = c;
  v.historyPosition = h;
}

// Between edges a saw or pulse voice without sync only moves its phase: no
// event can start, no control value changes and the triangle (which reads the
// histories) is off. So it does while an edge it has passed waits its delay
// before it fires: only the wait is counted. Those stretches run here in a
// tight loop with the same arithmetic, in the same order, as the full path;
// the sample where the edge fires is left to the full path.
bool COscillatorBank::runsPlainly(const Voice& v) const {
  const bool syncRuns = v.syncApplied > 0 && v.syncInput != nullptr;
  const bool waitLeft = v.pending == PendingEvent::None ||
                        (v.pending == PendingEvent::Natural && v.eventCounter < step_->delay);
  return v.anyWave && !v.needTriangle && !syncRuns && waitLeft;
}

void COscillatorBank::plainRun(Voice& v, int& k, int& c, int& prev, int& h) {
  v.deferredSync = false;
  const double theta = v.high ? v.thetaHigh : v.thetaLow;
  // A rewind can leave k below 0, so a block may hold more than kBlockLength samples.
  const int room = kBlockLength - k;
  const int start = c;
  int n;
  if (v.needSaw) {
    n = v.needPulse ? plainSamples<true, true>(v, theta, room, start) : plainSamples<true, false>(v, theta, room, start);
  } else {
    n = v.needPulse ? plainSamples<false, true>(v, theta, room, start) : plainSamples<false, false>(v, theta, room, start);
  }
  if (n == 0) return;
  if (v.marker >= 0 && ((v.marker - start) & kRingMask) < n) v.marker = -1;
  v.keepSlopeHistory = false;
  k += n;
  c = (start + n) & kRingMask;
  prev = (c - 1) & kRingMask;
  h = (h + n) & kHistoryMask;
}

// Each sample's ramp comes from the anchor on its own (the same arithmetic as
// the full path), so the samples of a stretch do not wait for each other.
// Up to the threshold the rings are walked in straight stretches, eight
// samples a vector (the last one up to the crossing, by mask), or without
// AVX-512 eight a step (the step that would cross leaves its samples to the
// single steps). Past the threshold the edge is pending and counts its wait;
// the sample whose count exceeds the delay fires, in the full path.
template <bool kSaw, bool kPulse>
int COscillatorBank::plainSamples(Voice& v, double theta, int room, int at) const {
  const int32_t os = step_->oversampling;
  const int32_t delay = step_->delay;
  const float level = v.level;
  const double anchor = v.rampAnchor;
  const double increment = v.increment;
  // The ramp `at` steps past its anchor, as rampAfter gives it.
  const auto rampAt = [anchor, increment](double at) { return anchor - at * increment; };
  double ramp = v.ramp;
  double steps = v.rampSteps;
  int32_t tick = v.tick;
  int n = 0;
  if (v.pending == PendingEvent::None) {
    bool crossed = false;
    while (n < room && !crossed) {
      const int span = std::min(room - n, kRingSize - at);
      float* const saw = v.saw + at;
      float* const pulse = v.pulse + at;
      int32_t* const ticks = v.ticks + at;
      int i = wideStretches_
                  ? straightStretchWide<kSaw, kPulse>(saw, pulse, ticks, span, anchor, steps, increment, theta, level,
                                                      tick, os)
                  : straightEights<kSaw, kPulse>(saw, pulse, ticks, span, anchor, steps, increment, theta, level,
                                                 tick, os);
      if (i > 0) {
        steps += i;
        tick += i * os;
        ramp = rampAt(steps);
      }
      for (; i < span; ++i) {
        const double next = rampAt(steps + 1.0);
        if (next <= theta) {
          crossed = true;
          break;
        }
        ramp = next;
        steps += 1.0;
        tick += os;
        if constexpr (kSaw) saw[i] += static_cast<float>(ramp);
        if constexpr (kPulse) pulse[i] += level;
        ticks[i] = tick;
      }
      n += i;
      at = (at + i) & kRingMask;
    }
  }
  int32_t counter = v.eventCounter;
  // Past theta the ramp stays at or below it, so the wait goes in vectors too
  // (the single steps below then only see a NaN, or nothing).
  while (wideStretches_ && n < room && counter < delay) {
    const int span = std::min({room - n, delay - counter, kRingSize - at});
    const int i = straightStretchWide<kSaw, kPulse, true>(v.saw + at, v.pulse + at, v.ticks + at, span, anchor, steps,
                                                          increment, theta, level, tick, os);
    if (i == 0) break;
    steps += i;
    tick += i * os;
    ramp = rampAt(steps);
    n += i;
    counter += i;
    at = (at + i) & kRingMask;
    v.pending = PendingEvent::Natural;
    if (i < span) break;
  }
  while (n < room && counter < delay) {
    const double next = rampAt(steps + 1.0);
    if (!(next <= theta)) break;
    ramp = next;
    steps += 1.0;
    tick += os;
    if constexpr (kSaw) v.saw[at] += static_cast<float>(ramp);
    if constexpr (kPulse) v.pulse[at] += level;
    v.ticks[at] = tick;
    at = (at + 1) & kRingMask;
    ++n;
    v.pending = PendingEvent::Natural;
    ++counter;
  }
  v.eventCounter = counter;
  v.ramp = ramp;
  v.rampSteps = steps;
  v.tick = tick;
  return n;
}

// The step of an edge reads one row of the table, which by the time it fires
// has mostly left the caches: the rows of the edges due in the block are
// fetched while the voices before them render. The row is the tick phase the
// edge fires at, which the edge draws from the ramp there; the ramp falls by
// OS / P a sample, so the present ramp gives the same phase. (The ticks
// counted since the last edge do not: its jittered jump left them tens of
// ticks off.) A saw without pulse steps only at its rising edges: that is
// the edge to look for, whichever comes first.
void COscillatorBank::prefetchStepRows(uint32_t voices) const {
  const int32_t phaseMask = step_->oversampling - 1;
  const int bytes = step_->rowLength * static_cast<int>(sizeof(float));
  for (; voices != 0; voices &= voices - 1) {
    const Voice& v = voiceAt(__builtin_ctz(voices));
    const bool rising = !v.high || !v.needPulse;
    const bool steps = rising ? v.needSaw || v.needPulse : v.needPulse;
    const double theta = rising ? v.thetaLow : v.thetaHigh;
    const bool pendingHere = v.pending != PendingEvent::None && rising == !v.high;
    const bool due = pendingHere || v.ramp - theta < kBlockLength * v.increment;
    if (!steps || !due) continue;
    const double ticks = std::trunc(v.periodTicks * (0.5 - v.ramp) + 0.5);
    if (!(std::fabs(ticks) < kMaxTicks)) continue;
    const int64_t point = static_cast<int64_t>(ticks) + step_->centre - (rising ? v.periodTicks : v.highTicks);
    const char* row = reinterpret_cast<const char*>(step_->byPhase + (point & phaseMask) * step_->rowLength);
    for (int at = 0; at < bytes; at += 64) __builtin_prefetch(row + at);
    __builtin_prefetch(row + bytes - 1);
  }
}

bool COscillatorBank::phaseAndEvents(Voice& v, int& k, int& c, int& prev, int& h) {
  const int32_t os = step_->oversampling;
  const int32_t delay = step_->delay;
  v.tick += os;
  v.rampSteps += 1.0;
  v.ramp = rampAfter(v, v.rampSteps);
  const double theta = v.high ? v.thetaHigh : v.thetaLow;

  Fire fire;
  bool fired = false;
  const bool syncRuns = v.syncApplied > 0 && !v.needTriangle && v.syncInput != nullptr;
  if (syncRuns) {
    int32_t* events = v.syncInput->events;
    const int32_t ek = events[k];
    const int32_t ePrev = events[k - 1];
    const double masterTicks = std::clamp(static_cast<double>(v.syncInput->period) * tickRate_ + 0.5, 0.0, kMaxTicks);
    const int32_t quarter = static_cast<int32_t>(masterTicks * 0.25);
    bool masterRestart = quarter < static_cast<int64_t>(ePrev) - ek && ek < quarter && ek > -30 * os;
    if (masterRestart && v.pending == PendingEvent::Sync) {
      // A master faster than the sync's delay restarts again before the
      // pending sync fires. The pending one keeps its time (counting it
      // afresh here would put it off for ever while the ramp runs away); this
      // restart stays unclaimed, and the rewind after the firing brings it
      // back to be taken then.
      v.syncOverrun = true;
      masterRestart = false;
    }
    if (masterRestart) events[k - 1] = kNoTick;  // the master's restart is used by this slave only
    int32_t restartTicks = ek;
    if (v.deferredSync && ++v.deferredSyncAge > 4 * (delay + 1)) v.deferredSync = false;
    if (v.deferredSync && c == v.deferredSyncPosition && v.pending == PendingEvent::None) {
      // Back at a restart claimed while a natural edge went first.
      masterRestart = true;
      restartTicks = v.deferredSyncTicks;
      v.deferredSync = false;
    } else if (masterRestart) {
      // A natural edge that comes before the master's restart goes first:
      // one already pending, or the slave's own wrap lying between this
      // sample and the restart (started now as a natural event). The restart
      // is claimed here and taken when the rewind after that edge brings this
      // sample back; merged into the sync's jump, the wrap would land up to a
      // sample late.
      const bool wrapFirst = !v.high && v.pending == PendingEvent::None &&
                             (v.ramp + 0.5) * v.periodTicks < -static_cast<double>(ek);
      if (v.pending == PendingEvent::Natural || wrapFirst) {
        v.deferredSync = true;
        v.deferredSyncPosition = c;
        v.deferredSyncTicks = ek;
        v.deferredSyncAge = 0;
        if (wrapFirst && v.ramp > theta) {  // not yet due by the ramp: start it here
          v.pending = PendingEvent::Natural;
          v.eventCounter = 1;
        }
        masterRestart = false;
      }
    }
    if (masterRestart) {
      v.pending = PendingEvent::Sync;
      v.eventCounter = 1;
      v.syncRamp = restartTicks * v.inversePeriod + v.ramp;
      v.syncTicks = restartTicks;
      v.syncOverrun = false;
    }
    if (v.eventCounter > 0 && v.pending != PendingEvent::Natural) {
      const int32_t before = v.eventCounter++;
      if (before >= delay + 1) {
        v.eventCounter = 0;
        fire.jump = 0.5 - v.syncRamp;
        fire.levelStep = v.high ? 0.0 : 1.0;
        fire.centredStep = fire.levelStep;
        fire.stepCentre = step_->centre;
        // After a sync the tick phase is the master's, counted from its
        // restart. (Deriving it from the slave's own phase carried the
        // slave's ramp-to-tick error over, with the sign flipped, to every
        // sync; the jitter of the jumps then let it grow until the steps
        // landed many samples away from the restart.)
        fire.sync = true;
        // After a later restart of the master its phase here counts from
        // that one: the phase since the restart being taken is counted on
        // from where it was seen.
        const int32_t sinceRestart = v.syncOverrun ? v.syncTicks + (before - 1) * os : ek;
        fire.syncTicks = sinceRestart > (delay + 1) * os ? 0 : sinceRestart;
        fire.rewind = delay + 1;
        v.high = true;
        fired = true;
      }
    }
  } else {
    // The sync input went away (or the triangle came on) while a sync was
    // held back: drop it, or natural edges would wait for it forever.
    if (v.pending == PendingEvent::Sync) {
      v.pending = PendingEvent::None;
      v.eventCounter = 0;
    }
    v.deferredSync = false;
  }

  if (!fired && v.ramp <= theta && v.pending != PendingEvent::Sync) {
    v.pending = PendingEvent::Natural;
    if (++v.eventCounter > delay) {
      v.eventCounter = 0;
      fire.rewind = delay + 1;
      if (!v.high) {
        fire.jump = 1.0;
        fire.levelStep = 1.0;
        fire.centredStep = 0.5;
        fire.stepCentre = step_->centre;
        fire.tickReference = v.periodTicks;
        v.high = true;
      } else {
        fire.falling = true;
        fire.jump = 0.0;
        fire.levelStep = -1.0;
        fire.centredStep = -0.5;
        fire.stepCentre = step_->centre - v.highTicks;
        fire.tickReference = 0;
        v.high = false;
      }
      fired = true;
    }
  }
  if (fired) applyEvent(v, fire, k, c, prev, h);
  return fired;
}

// Inlined where the edge is found: the record of the edge then stays in
// registers instead of being stored field by field and read back wider.
[[gnu::always_inline]] inline void COscillatorBank::applyEvent(Voice& v, const Fire& event, int& k, int& c, int& prev,
                                                                int& h) {
  Fire fire = event;
  v.marker = c;
  v.tick = fire.sync ? fire.syncTicks
                     : toTicks(std::trunc(v.periodTicks * (0.5 - v.ramp) + 0.5) - fire.tickReference);

  if (fire.falling) {
    if (v.needPulse) {
      addStep(v.pulse, fire.levelStep, fire.stepCentre, v.tick, c);
      addStep(v.centred, fire.centredStep, fire.stepCentre, v.tick, c);
    }
  } else {
    if (!lowFrequency_) periodJitter(v, fire.jump, fire.levelStep);
    if (v.needSaw) {
      zeroSawBefore(v, ((c - readPosition_) & kRingMask) + step_->rowLength + 1);  // the step's reach ahead
      addStep(v.saw, fire.jump, fire.stepCentre, v.tick, c);
    }
    if (v.needPulse) addStep(v.pulse, fire.levelStep, fire.stepCentre, v.tick, c);
    if (v.needTriangle) addStep(v.centred, fire.centredStep, fire.stepCentre, v.tick, c);
  }
  setRamp(v, v.ramp + fire.jump);
  v.pending = PendingEvent::None;
  v.level += static_cast<float>(fire.levelStep);
  v.centredLevel += static_cast<float>(fire.centredStep);

  // Rewind: the samples since the edge are generated again from the new
  // phase. Subtracting what they will add again leaves A, B and C as they
  // are (old naive value plus the step), while E, the histories and the
  // triangle are rewritten.
  // (In locals: written through the voice and the references, every value
  // would go to memory and back each sample, the rings might alias them.)
  const int32_t os = step_->oversampling;
  const double increment = v.increment;
  const float level = v.level;
  const float centredLevel = v.centredLevel;
  float* const saw = v.needSaw ? v.saw : nullptr;
  float* const pulse = v.needPulse ? v.pulse : nullptr;
  float* const centred = v.needTriangle ? v.centred : nullptr;
  int32_t* const ticks = v.ticks;
  double ramp = v.ramp;
  int32_t tick = v.tick;
  int at = c;
  int before = prev;
  for (int i = 0; i < fire.rewind; ++i) {
    ramp = static_cast<float>(ramp + increment);
    tick -= os;
    at = before;
    before = (before - 1) & kRingMask;
    if (saw != nullptr) saw[at] -= static_cast<float>(ramp);
    ticks[at] = tick;
    if (pulse != nullptr) pulse[at] -= level;
    if (centred != nullptr) centred[at] -= centredLevel;
  }
  setRamp(v, ramp);
  v.tick = tick;
  c = at;
  prev = before;
  k -= fire.rewind;
  h = (h - fire.rewind) & kHistoryMask;

  // The first sample given back lies before the edge and keeps the period
  // and width it ran with: the triangle changes its slope where the pulse
  // changes its level.
  v.keepSlopeHistory = true;
  if (v.high) {  // after a rising edge or a sync: deferred width and period
    const double increment = v.increment;
    // A restart waiting for this edge is taken by the period update below
    // and draws a new phase of its own.
    const bool restartWaits = v.restartRequested;
    if (v.widthChanged) {
      v.width = v.widthSmoothed;
      v.widthChanged = false;
      v.frequencyChanged = false;
      v.period = 1.0f / v.frequency;
      updatePeriod(v);
    } else if (v.frequencyChanged) {
      v.frequencyChanged = false;
      v.period = 1.0f / v.frequency;
      updatePeriod(v);
    }
    const bool restarted = restartWaits && !v.restartRequested;
    if (v.needTriangle && v.increment != increment && !restarted) {
      // The rewind went back at the old rate, the samples given back run at
      // the new one: measured at the new rate, the ramp's distance from the
      // edge lets the new period start where the steps were placed. (The
      // triangle sums the pulse, so an edge a fraction of a sample off would
      // stay in its sum.) A phase just drawn by a restart is no such
      // distance: scaled, it left the ramp's range and ran away.
      setRamp(v, 0.5 + (v.ramp - 0.5) * (v.increment / increment));
    }
  }
}

void COscillatorBank::addStep(float* ring, double height, int32_t stepCentre, int32_t tick, int c) const {
  const float* table = step_->values;
  const int32_t os = step_->oversampling;
  const int32_t points = step_->points;
  if (stepRowsAllowed_) {
    // The same points and sums as below, read from the rows by tick phase:
    // point j is entry j / OS of row j % OS.
    // Both points are inside the table here, so whole samples and phase
    // come from a shift and a mask (OS is a power of two).
    const float* rows = step_->byPhase;
    const int32_t rowLength = step_->rowLength;
    const int32_t phaseMask = os - 1;
    const int shift = __builtin_ctz(static_cast<uint32_t>(os));
    const int64_t before = std::min<int64_t>(static_cast<int64_t>(tick) - os + stepCentre, points - 1);
    if (before > 0) {
      const int32_t point = static_cast<int32_t>(before);
      const int32_t phase = point & phaseMask;
      const int last = phase == 0 ? 1 : 0;  // points above 0 only
      const int newest = point >> shift;  // lands on the sample before c
      addScaledRow<false>(ring, c - 1 - newest + last, rows + phase * rowLength + last, newest - last + 1, height,
                          wideStretches_);
    }
    const int64_t after = std::max<int64_t>(static_cast<int64_t>(tick) + stepCentre, 0);
    if (after < points) {
      const int32_t point = static_cast<int32_t>(after);
      const int32_t phase = point & phaseMask;
      const int end = (points - phase + os - 1) >> shift;  // entries of this row inside the table
      const int first = point >> shift;  // lands on c
      addScaledRow<true>(ring, c, rows + phase * rowLength + first, end - first, height, wideStretches_);
    }
    return;
  }
  // Before the write position: the samples already hold the old naive value.
  int64_t j = std::min<int64_t>(static_cast<int64_t>(tick) - os + stepCentre, points - 1);
  int at = (c - 1) & kRingMask;
  while (j > 0) {
    ring[at] = static_cast<float>(ring[at] + height * table[j]);
    j -= os;
    at = (at - 1) & kRingMask;
  }
  // From the write position on: the samples will receive the new naive value.
  j = std::max<int64_t>(static_cast<int64_t>(tick) + stepCentre, 0);
  at = c;
  while (j < points) {
    ring[at] = static_cast<float>(ring[at] + (height * table[j] - height));
    j += os;
    at = (at + 1) & kRingMask;
  }
}

void COscillatorBank::triangleStep(Voice& v, int c, int h, int& q, float sawMix) {
  const int delay = step_->delay;
  if (v.triangleCountdown >= 2) {
    v.triangle[c] = 0.0f;
    --v.triangleCountdown;
    v.dcState = 0.0f;
    q = (q + 1) & kRingMask;
    return;
  }
  const int j = (h - 2 * delay) & kHistoryMask;
  const double fs = sampleRate_;
  if (v.triangleCountdown == 1) {
    v.triangleCountdown = 0;
    const double w = std::clamp(v.widthHistory[j], 0.2f, 0.8f);
    const double period = v.periodHistory[j];
    v.triangleScale = 1.0 / (w * (1.0 - w) * 0.5 * fs * period);
    v.trianglePreviousScale = v.triangleScale;
    const double tj = v.tickHistory[j];
    const double hj = v.highTickHistory[j];
    const double os = step_->oversampling;
    v.integrator = tj > hj ? 0.5 / v.triangleScale - ((tj - hj) / os) * w * 0.5
                           : (tj / os) * (1.0 - w) * 0.5 - 0.5 / v.triangleScale;
    v.triangleWidth = static_cast<float>(w);
    v.trianglePeriod = static_cast<float>(period);
  }
  const float w = std::clamp(v.widthHistory[j], 0.2f, 0.8f);
  const float period = v.periodHistory[j];
  if (w != v.triangleWidth || period != v.trianglePeriod) {
    v.trianglePeriod = period;
    const double scale = 1.0 / (static_cast<double>(w) * (1.0 - w) * 0.5 * fs * period);
    v.integrator = v.trianglePreviousScale * v.integrator / scale;
    v.triangleScale = scale;
    v.trianglePreviousScale = scale;
    v.triangleWidth = w;
  }
  v.integrator += v.centred[q];
  // A sum that has wandered off (pitch changes leave small errors behind)
  // is held to the triangle's range plus its band-limiting overshoot.
  const double limit = kTriangleLimit / v.triangleScale;
  v.integrator = std::clamp(v.integrator, -limit, limit);
  const float value = static_cast<float>((v.saw[q] + 0.5) * sawMix + v.integrator * v.triangleScale);
  const float a = lowFrequency_ ? dcCoefficientLow_ : dcCoefficient_;
  v.dcState = value * (1.0f - a) + a * v.dcState;
  v.triangle[c] = v.dcState - value;
  q = (q + 1) & kRingMask;
}

bool COscillatorBank::controlUpdate(Voice& v, int k) {
  const float low = v.needTriangle ? 0.2f : 0.02f;
  const float high = v.needTriangle ? 0.8f : 0.98f;
  // The target is held inside the width range too, so the smoothing can settle.
  const float target = std::clamp(v.widthIn + 0.499f * pwmSum_, low, high);
  float w = v.widthSmoothed;
  w -= (w - target) * widthCoefficient_;
  w = std::clamp(w, low, high);
  bool again = false;
  if (v.restartRequested || std::fabs(w - target) <= 0.001f) {
    w = target;
  } else {
    again = true;
  }
  v.widthSmoothed = w;

  float frequency;
  if (pitchBlockConstant_) {
    const float semitones = pitchAt(0);
    frequency = semitones == 0.0f ? v.baseFrequency : v.baseFrequency * semitonesToRatio(semitones);
  } else {
    frequency = v.baseFrequency * semitonesToRatio(pitchAt(k));
    again = true;
  }
  frequency = std::clamp(frequency, 0.000001f, 20000.0f);
  bool changed = false;
  if (frequency != v.frequency) {
    v.frequency = frequency;
    v.frequencyChanged = true;
    changed = true;
  }
  if (v.pending == PendingEvent::None) {
    v.widthChanged = w != v.width;
    v.syncApplied = v.syncRequested;
    // A restart also waits for this point, even when the frequency happens
    // to equal the one the voice was cleared with.
    if (changed || v.restartRequested) {
      v.frequencyChanged = false;
      v.period = 1.0f / v.frequency;
      if (v.restartRequested) {
        v.width = w;
        v.widthChanged = false;
      }
      updatePeriod(v);
    }
  }
  return again;
}

void COscillatorBank::computePeriod(Voice& v) {
  if (step_ == nullptr) return;
  const int32_t os = step_->oversampling;
  // At least two samples per period (Nyquist), at most 2^30 ticks so every
  // tick value stays a 32-bit integer.
  const double ticks = std::clamp(static_cast<double>(v.period) * tickRate_ + 0.5, 2.0 * os, kMaxTicks);
  const int32_t periodTicks = static_cast<int32_t>(ticks);
  // Drift moves the frequency a little every block; mostly the period stays
  // the same whole number of ticks, and with the width so do the thresholds.
  if (periodReuseAllowed_ && periodTicks == v.periodTicks && v.width == v.thresholdWidth &&
      os == v.thresholdOversampling) {
    return;
  }
  v.thresholdWidth = v.width;
  v.thresholdOversampling = os;
  v.periodTicks = periodTicks;
  v.inversePeriod = 1.0 / v.periodTicks;
  const double increment = os * v.inversePeriod;
  if (increment != v.increment) setRamp(v, v.ramp);  // the steps so far were at the old increment
  v.increment = increment;
  v.thetaLow = v.increment * 0.5 - 0.5;
  const double width = std::clamp(static_cast<double>(v.width), 0.0, 1.0);
  v.highTicks = static_cast<int32_t>(v.periodTicks * width + 0.5);
  v.thetaHigh = 0.5 - v.highTicks * v.inversePeriod + v.increment * 0.5;
}

// The zero-mean pulse that the triangle sums takes its levels from the high
// time in whole ticks (Hi / P) rather than from the width asked for: each
// period then holds as much above zero as below, and the sum does not creep
// away by the rounding of Hi, period after period.
void COscillatorBank::centreLevels(Voice& v) {
  const float high = static_cast<float>(v.highTicks * v.inversePeriod);
  v.centredLevel = v.high ? (1.0f - high) * 0.5f : -high * 0.5f;
}

void COscillatorBank::updatePeriod(Voice& v) {
  computePeriod(v);
  if (!v.restartRequested) {
    centreLevels(v);
    return;
  }
  v.restartRequested = false;
  v.started = true;
  startedVoices_ |= bitOf(v);
  v.triangleCountdown = 4 * step_->delay;
  const double z = restart_.step();
  setRamp(v, 0.5 - z);
  if (v.thetaHigh <= v.ramp) {
    v.high = true;
    v.level = vco3Levels_ ? 0.0f : 0.5f;
  } else {
    v.high = false;
    v.level = vco3Levels_ ? -1.0f : -0.5f;
  }
  centreLevels(v);
  v.marker = -1;
  v.pending = PendingEvent::None;
  v.eventCounter = 0;
  if (v.anyWave) v.tick = toTicks((0.5 - v.ramp) * v.periodTicks + 0.5);
}

void COscillatorBank::periodJitter(Voice& v, double& jump, double& levelStep) {
  double sign = 1.0;
  if (v.jitterAlternate) {
    v.jitterAlternate = false;
    const double z = jitter_.step();
    jitterValue_ -= static_cast<float>((jitterValue_ - (1.0 - 2.0 * z)) * 0.25);
    sign = -1.0;
  } else {
    v.jitterAlternate = true;
  }
  // Depth by frequency: low notes wander most; from 1500 Hz on there is none.
  struct Depth {
    float below;
    double alpha, beta;
  };
  static constexpr Depth kDepths[] = {
      {32.0f, 0.014, 0.006}, {65.0f, 0.008, 0.003}, {130.0f, 0.005, 0.002},
      {1000.0f, 0.004, 0.001}, {1500.0f, 0.002, 0.0005}};
  for (const Depth& depth : kDepths) {
    if (v.frequency < depth.below) {
      jump = static_cast<float>(jump * (1.0 + sign * depth.alpha * jitterValue_));
      levelStep *= 1.0 + sign * depth.beta * jitterValue_;
      return;
    }
  }
}
