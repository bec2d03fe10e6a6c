/*
 * Keeps one controller configuration as two indexes that always change together: a multimap from
 * (type, controller) to each assignment with its range, and a map from each parameter to its one
 * controller. Changes to the indexes take the process-wide recursive control-map lock, and assign
 * first removes any earlier controller of the parameter. The audio thread's handleController only
 * tries that lock and turns a controller value into smoothing targets. Learnt assignments wait in
 * the request ring until drainRequests, on the GUI thread, runs each one through assign,
 * handleController and then SmoothingMap::ensure.
 */
#include "plugin/controlmaps/ControlMap.h"

#include <mutex>

#include "plugin/controlmaps/ControlMapLocks.h"
#include "plugin/controlmaps/SmoothingMap.h"
#include "plugin/model/ParameterIds.h"

using lumo::plugin::ControlTryLock;
using lumo::plugin::controlMapLock;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

ControlMap::ControlMap(int id, std::string name) : id_(id), name_(std::move(name)) {}

// The source is read under the control-map lock, held by the temporary
// guard until the delegated constructor has finished.
ControlMap::ControlMap(const ControlMap& other) : ControlMap(other, Guard(controlMapLock())) {}

// The guard argument only keeps the control-map lock held while the source's indexes and ring are
// copied.
ControlMap::ControlMap(const ControlMap& other, const std::lock_guard<std::recursive_mutex>&)
    : id_(other.id_),
      name_(other.name_),
      byController_(other.byController_),
      byParameter_(other.byParameter_),
      requests_(other.requests_) {}

bool ControlMap::isMappableParameter(int parameter) {
  using namespace lumo::plugin;
  // Two separate ranges are mappable, so negative indexes and those between kHostParameterCount
  // and kFirstInternalParameter are refused.
  return (parameter >= 0 && parameter < kHostParameterCount) ||
         (parameter >= kFirstInternalParameter && parameter < kParameterIndexLimit);
}

bool ControlMap::isValidController(int controller) { return controller >= 0 && controller <= kHighestController; }

// ---- Lookups ----

ControlMap::ControllerIndex::iterator ControlMap::findAssignment(int type, int controller, int parameter) {
  // One controller's entries sit together in insertion order, and a negative parameter matches the
  // first of them. For example, with CC 7 driving parameter 9 and then parameter 3, parameter -1
  // returns the entry for 9.
  auto [first, last] = byController_.equal_range({type, controller});
  for (auto it = first; it != last; ++it)
    if (parameter < 0 || it->second.parameter == parameter) return it;
  return byController_.end();
}

ControlMap::ControllerIndex::const_iterator ControlMap::findAssignment(int type, int controller,
                                                                       int parameter) const {
  auto [first, last] = byController_.equal_range({type, controller});
  for (auto it = first; it != last; ++it)
    if (parameter < 0 || it->second.parameter == parameter) return it;
  return byController_.end();
}

int ControlMap::controllerForParameter(int parameter) const {
  auto it = byParameter_.find(parameter);
  // The pair holds the type first and the controller number second.
  return it == byParameter_.end() ? -1 : it->second.second;
}

int ControlMap::controllerTypeForParameter(int parameter) const {
  auto it = byParameter_.find(parameter);
  return it == byParameter_.end() ? kNone : it->second.first;
}

bool ControlMap::isAssignedTo(int type, int controller, int parameter) const {
  auto it = byParameter_.find(parameter);
  // Type and number are compared together, so CC 5 and NRPN 5 count as different controllers.
  return it != byParameter_.end() && it->second == Controller{type, controller};
}

std::vector<int> ControlMap::assignedParameters() const {
  std::vector<int> parameters;
  parameters.reserve(byParameter_.size());
  // The parameters come out in ascending order, as the std::map iterates.
  for (const auto& entry : byParameter_) parameters.push_back(entry.first);
  return parameters;
}

std::vector<ControlMap::Assignment> ControlMap::assignmentsOf(int type, int controller) const {
  Guard guard(controlMapLock());
  std::vector<Assignment> found;
  auto [first, last] = byController_.equal_range({type, controller});
  for (auto it = first; it != last; ++it) found.push_back(it->second);
  return found;
}

// ---- Changes ----

void ControlMap::assign(int type, int controller, int parameter) {
  // A negative index would stand for "any parameter" in the lookups and so
  // reach other assignments: only real parameters are assigned.
  if (!isMappableParameter(parameter)) return;
  Guard guard(controlMapLock());
  auto it = byParameter_.find(parameter);
  if (it != byParameter_.end()) {
    if (it->second == Controller{type, controller}) return;  // min and max stay
    // Removes the old controller's entry for this parameter, so each parameter keeps a single
    // entry in both indexes.
    unassignLocked(it->second.first, it->second.second, parameter);
  }
  // A multimap places an equal key after the existing ones, which keeps insertion order within one
  // controller.
  byController_.emplace(Controller{type, controller}, Assignment{parameter, 0.0f, 1.0f});
  byParameter_[parameter] = Controller{type, controller};
}

void ControlMap::unassign(int type, int controller, int parameter) {
  Guard guard(controlMapLock());
  unassignLocked(type, controller, parameter);
}

void ControlMap::unassignLocked(int type, int controller, int parameter) {
  // With a parameter, only its entry under this controller goes; a parameter held by another
  // controller is left untouched.
  if (parameter >= 0) {
    auto it = findAssignment(type, controller, parameter);
    if (it == byController_.end()) return;
    byParameter_.erase(parameter);
    byController_.erase(it);
    return;
  }
  auto [first, last] = byController_.equal_range({type, controller});
  // The reverse entries are erased while the range's iterators are still valid, and only then the
  // range itself.
  for (auto it = first; it != last; ++it) byParameter_.erase(it->second.parameter);
  byController_.erase(first, last);
}

void ControlMap::unassignParameter(int parameter) {
  Guard guard(controlMapLock());
  auto it = byParameter_.find(parameter);
  if (it == byParameter_.end()) return;
  // The controller is copied out because unassignLocked erases the node that `it` points into.
  const Controller controller = it->second;
  unassignLocked(controller.first, controller.second, parameter);
}

void ControlMap::clearAssignments() {
  Guard guard(controlMapLock());
  byController_.clear();
  byParameter_.clear();
}

void ControlMap::replaceAssignments(const ControlMap& other) {
  if (&other == this) return;
  Guard guard(controlMapLock());
  byController_ = other.byController_;
  byParameter_ = other.byParameter_;
}

float ControlMap::getAssignmentMin(int type, int controller, int parameter) const {
  Guard guard(controlMapLock());
  auto it = findAssignment(type, controller, parameter);
  // These defaults match the range a fresh assignment gets.
  return it == byController_.end() ? 0.0f : it->second.min;
}

float ControlMap::getAssignmentMax(int type, int controller, int parameter) const {
  Guard guard(controlMapLock());
  auto it = findAssignment(type, controller, parameter);
  return it == byController_.end() ? 1.0f : it->second.max;
}

void ControlMap::setAssignmentMin(int type, int controller, int parameter, float value) {
  Guard guard(controlMapLock());
  auto it = findAssignment(type, controller, parameter);
  if (it != byController_.end()) it->second.min = value;
}

void ControlMap::setAssignmentMax(int type, int controller, int parameter, float value) {
  Guard guard(controlMapLock());
  auto it = findAssignment(type, controller, parameter);
  if (it != byController_.end()) it->second.max = value;
}

// ---- Audio thread ----

void ControlMap::pushRequest(int type, int controller, int parameter, float value) {
  (void)requests_.push(AssignmentRequest{type, controller, parameter, value});  // full: dropped
}

void ControlMap::handleController(SmoothingMap* smoothing, int type, int controller, float value) {
  // The call never blocks: while the GUI thread holds the lock, the value is simply skipped.
  ControlTryLock lock(controlMapLock());
  if (!lock) return;
  auto [first, last] = byController_.equal_range({type, controller});
  for (auto it = first; it != last; ++it) {
    const Assignment& a = it->second;
    // For example, min 0.2, max 0.6 and value 0.5 give 0.2 + 0.4 * 0.5 = 0.4. With min 1 and max 0
    // the result is 1 - value.
    if (smoothing != nullptr) smoothing->setTarget(a.parameter, a.min + (a.max - a.min) * value);
  }
}

// ---- GUI thread ----

int ControlMap::drainRequests(SmoothingMap* smoothing) {
  int applied = 0;
  AssignmentRequest request;
  while (requests_.pop(request)) {
    assign(request.type, request.controller, request.parameter);
    // This runs after assign, so the new assignment is already in the range and receives the
    // triggering value.
    handleController(smoothing, request.type, request.controller, request.value);
    // The mappable check matches assign's filter, so a refused request creates no smoothing entry.
    if (smoothing != nullptr && isMappableParameter(request.parameter)) smoothing->ensure(request.parameter);
    ++applied;
  }
  // The count also includes requests whose parameter assign ignored.
  return applied;
}
