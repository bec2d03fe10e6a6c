/*
 * Steps controller-driven parameters toward their targets, one step per tick. setTarget marks an
 * entry as moving and has it start from the parameter's own value. Each tick steps every moving
 * entry with smoothStep, reports it to the handler, and lands it on the target once close. moving_
 * always equals the number of active entries: setTarget raises it, while clear, eraseEntry and
 * landing lower it.
 */
#include "plugin/controlmaps/SmoothingMap.h"

#include <cmath>
#include <iterator>

#include "plugin/controlmaps/ControlMap.h"

const float kSmoothingFastCoefficient = float(1.0 - std::exp(-1.0 / 44.1));
const float kSmoothingSlowCoefficient = float(1.0 - std::exp(-1.0 / 352.8));

namespace {
constexpr float kFastGap = 0.05f;      // beyond this gap the fast coefficient applies
constexpr float kLandingGap = 0.005f;  // within this gap the target itself is taken
}  // namespace

// Example: target 1, current 0 is a gap above 0.05, so the fast coefficient (about 0.0224) gives
// about 0.0224.
float smoothStep(float target, float current) {
  const float gap = target - current;
  return current + (std::fabs(gap) > kFastGap ? kSmoothingFastCoefficient : kSmoothingSlowCoefficient) * gap;
}

void SmoothingMap::clear() {
  entries_.clear();
  moving_.store(0, std::memory_order_relaxed);
}

std::map<int, SmoothedParameter>::iterator SmoothingMap::eraseEntry(std::map<int, SmoothedParameter>::iterator it) {
  // Only active entries are counted, so an idle one leaves the count alone.
  if (it->second.active) moving_.fetch_sub(1, std::memory_order_relaxed);
  return entries_.erase(it);
}

void SmoothingMap::erase(int parameter) {
  auto it = entries_.find(parameter);
  if (it != entries_.end()) eraseEntry(it);
}

void SmoothingMap::rebuild(const ControlMap* map) {
  if (map == nullptr) return;
  // Clearing first drops entries the map no longer assigns and resets the count.
  clear();
  for (int parameter : map->assignedParameters()) entries_.try_emplace(parameter);
}

void SmoothingMap::follow(const ControlMap& map) {
  for (auto it = entries_.begin(); it != entries_.end();)
    it = map.controllerForParameter(it->first) < 0 ? eraseEntry(it) : std::next(it);
  for (int parameter : map.assignedParameters()) entries_.try_emplace(parameter);
}

void SmoothingMap::ensure(int parameter) { entries_.try_emplace(parameter); }

void SmoothingMap::setTarget(int parameter, float value) {
  auto it = entries_.find(parameter);
  if (it == entries_.end()) return;
  SmoothedParameter& entry = it->second;
  // Counting only the idle-to-moving change keeps repeated targets from counting twice.
  if (!entry.active) {
    entry.fromParameter = true;
    moving_.fetch_add(1, std::memory_order_release);
  }
  entry.target = value;
  entry.active = true;
}

void SmoothingMap::tick(ControlMapHandler* handler) {
  for (auto& [parameter, entry] : entries_) {
    if (!entry.active) continue;
    if (entry.fromParameter) {
      entry.fromParameter = false;
      if (handler != nullptr) {
        const float start = handler->controlMapStartValue(parameter);
        // A non-finite start value keeps the last current value instead.
        if (std::isfinite(start)) entry.current = start;
      }
    }
    const float next = smoothStep(entry.target, entry.current);
    // Landing is judged on the stepped value. Example: target 1, current 0.996 steps to about
    // 0.99601, under 0.005 away, so it lands on 1.
    if (std::fabs(next - entry.target) >= kLandingGap) {
      entry.current = next;
    } else {
      entry.current = entry.target;
      entry.active = false;
      moving_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (handler != nullptr) handler->applyControlMapValue(parameter, entry.current);
  }
}

const SmoothedParameter* SmoothingMap::find(int parameter) const {
  auto it = entries_.find(parameter);
  return it == entries_.end() ? nullptr : &it->second;
}
