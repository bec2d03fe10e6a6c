#pragma once
// Carries the values that mapped MIDI controllers ask for to their
// parameters, one small step per engine block: a one-pole glide, fast while
// the value is far from its target and eight times slower within 0.05 of
// it, landing exactly on the target once it is within 0.005.
//
// A parameter starts moving from its own current value (asked from the
// handler at the first step), not from where an earlier glide left it, so
// a knob turn or preset load in between is not undone by a jump.
//
// Entries are added and removed on the GUI thread only; setTarget and tick
// run on the audio thread and never allocate. The owner's lock guards it,
// except movingCount, which any thread may read without it.

#include <atomic>
#include <cstddef>
#include <map>

#include "plugin/controlmaps/ControlMapHandler.h"

class ControlMap;

// 1 - e^(-1/44.1) and 1 - e^(-1/352.8): time constants of 44.1 and 352.8
// steps. They are per step, whatever the sample rate.
extern const float kSmoothingFastCoefficient;
extern const float kSmoothingSlowCoefficient;

// One step of current toward target.
float smoothStep(float target, float current);

struct SmoothedParameter {
  bool active = false;    // still moving toward the target
  float target = 0.0f;    // what the controller asked for
  float current = 0.0f;   // what was last reported
  bool fromParameter = false;  // the next step starts from the parameter's own value
};

class SmoothingMap {
 public:
  SmoothingMap() = default;
  SmoothingMap(const SmoothingMap&) = delete;
  SmoothingMap& operator=(const SmoothingMap&) = delete;

  void clear();
  // One idle entry for every parameter the map assigns; no map: unchanged.
  void rebuild(const ControlMap* map);
  // An idle entry for the parameter unless it has one.
  void ensure(int parameter);
  void erase(int parameter);
  // Entries for exactly the parameters the map assigns; existing ones keep
  // their values.
  void follow(const ControlMap& map);
  // Sets the target of a parameter that has an entry; others are ignored.
  void setTarget(int parameter, float value);
  // One step of every moving parameter, in ascending order, each reported
  // to the handler (also the step that lands on the target).
  void tick(ControlMapHandler* handler);

  const SmoothedParameter* find(int parameter) const;
  std::size_t size() const { return entries_.size(); }
  // Entries still moving. Only setTarget raises it, so the thread that sets
  // the targets (or one that took the lock after it) can tell without the
  // lock that a tick would have nothing to do.
  int movingCount() const { return moving_.load(std::memory_order_relaxed); }

 private:
  // Removes an entry, and from the count if it was moving.
  std::map<int, SmoothedParameter>::iterator eraseEntry(std::map<int, SmoothedParameter>::iterator it);

  std::map<int, SmoothedParameter> entries_;
  std::atomic<int> moving_{0};
};
