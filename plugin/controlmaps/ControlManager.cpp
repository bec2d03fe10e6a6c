#include "plugin/controlmaps/ControlManager.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "plugin/controlmaps/ControlMapLocks.h"
#include "plugin/controlmaps/ControlMapRepository.h"

using lumo::plugin::ControlTryLock;
using lumo::plugin::controlManagerLock;

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
using FolderLock = ControlMapRepository::FolderLock;

// How long a selection or an idle waits for another process's change before
// it goes on with the configurations as last read.
constexpr std::chrono::milliseconds kGlanceWait{250};
}  // namespace

// Every change holds the control folder's lock file from the refresh that
// takes up other processes' files to the flush that writes its own. A change
// that cannot have it (another process kept it too long, or its lock file
// cannot be locked) changes nothing: the configuration operations throw
// ControlMapFolderBusy or ControlMapFolderLockRefused, and so do the
// assignments and removals the learn window asks for; learnt assignments
// stay queued for the next idle, and a range is left as it was.

ControlManager::ControlManager() : repository_(ControlMapRepository::acquire()) {
  repository_->attach(this);
}

ControlManager::~ControlManager() {
  {
    Guard guard(controlManagerLock());
    repository_->detach(this);
    currentMap_ = nullptr;
  }
  ControlMapRepository::release(repository_);  // the last one writes what is pending
}

void ControlManager::openConfigurations(const std::string& folder) {
  if (!repository_->isLoaded()) {
    repository_->open(folder);
  } else {
    // A later instance sees what other processes wrote meanwhile; one that
    // stopped while it held the folder delays this start briefly only (the
    // next idle looks again).
    const FolderLock lock(*repository_, lumo::presets::CrossProcessLock::kStartWait);
    if (lock.held()) repository_->refresh();
  }
  Guard guard(controlManagerLock());
  if (ControlMap* map = repository_->defaultConfiguration()) switchTo(map);
}

// ---- Audio thread ----

void ControlManager::learnController(int type, int controller, float value) {
  ControlTryLock lock(controlManagerLock());
  if (!lock || currentMap_ == nullptr) return;
  if (!learnModeOn.load(std::memory_order_relaxed) || editedParameter_ < 0) return;
  // One request per controller that moves, however many messages it sends.
  // CC and NRPN numbers never overlap, so the number alone tells them apart.
  if (currentMap_->isAssignedTo(type, controller, editedParameter_) || controller == lastController_) return;
  currentMap_->pushRequest(type, controller, editedParameter_, value);
  lastController_ = controller;
  lastType_ = type;
}

void ControlManager::applyController(int type, int controller, float value) {
  ControlTryLock lock(controlManagerLock());
  if (!lock || currentMap_ == nullptr) return;
  currentMap_->handleController(&smoothing_, type, controller, value);
}

void ControlManager::tickSmoothing(ControlMapHandler* handler) {
  // Nothing glides nearly always: a tick would report nothing, so the lock
  // is not even tried.
  if (smoothing_.movingCount() == 0) return;
  ControlTryLock lock(controlManagerLock());
  if (!lock) return;
  smoothing_.tick(handler);
}

// ---- Current map ----

void ControlManager::switchTo(ControlMap* map) {
  currentMap_ = map;
  smoothing_.clear();
  smoothing_.rebuild(map);
}

void ControlManager::replaceRemovedMap(const ControlMap* removed, ControlMap* replacement) {
  if (currentMap_ == removed) switchTo(replacement);
}

void ControlManager::followAssignments(const ControlMap* map) {
  if (currentMap_ == map && map != nullptr) smoothing_.follow(*map);
}

void ControlManager::currentMapChanged() {
  repository_->markChanged(currentMap_);
  for (ControlManager* manager : repository_->attachedManagers()) manager->followAssignments(currentMap_);
}

ControlMap* ControlManager::defaultConfiguration() { return repository_->defaultConfiguration(); }

void ControlManager::selectConfiguration(const std::string& name) {
  {
    const FolderLock folder(*repository_, kGlanceWait);
    if (folder.held()) repository_->refresh();  // a configuration another process made is found
  }
  Guard guard(controlManagerLock());
  switchTo(repository_->getConfiguration(name));
}

void ControlManager::selectConfigurationById(int id) {
  Guard guard(controlManagerLock());
  const std::string name = repository_->nameForId(id);
  switchTo(name.empty() ? repository_->emptyMap() : repository_->getConfiguration(name));
}

int ControlManager::currentMapId() const {
  Guard guard(controlManagerLock());
  return currentMap_ != nullptr ? currentMap_->getId() : -1;
}

int ControlManager::currentMapIdIfFree() const {
  const ControlTryLock lock(controlManagerLock());
  return lock && currentMap_ != nullptr ? currentMap_->getId() : -1;
}

const ControlMap* ControlManager::currentMap() const {
  Guard guard(controlManagerLock());
  return currentMap_;
}

// ---- Learning and assignments ----

void ControlManager::setEditedParameter(int32_t parameter) {
  Guard guard(controlManagerLock());
  if (currentMap_ == nullptr) return;
  editedParameter_ = parameter;
  lastController_ = currentMap_->controllerForParameter(parameter);
  lastType_ = currentMap_->controllerTypeForParameter(parameter);
}

int32_t ControlManager::editedParameter() const {
  Guard guard(controlManagerLock());
  return editedParameter_;
}

void ControlManager::applyPendingAssignments() {
  {
    Guard guard(controlManagerLock());
    if (currentMap_ == nullptr || !currentMap_->hasPendingRequests()) return;
  }
  // Learnt assignments go on top of what another process wrote meanwhile.
  const FolderLock folder(*repository_, kGlanceWait);
  if (!folder.held()) return;
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    if (currentMap_ == nullptr || currentMap_->drainRequests(&smoothing_) == 0) return;
    currentMapChanged();
  }
  repository_->flush();
}

void ControlManager::assignControl(int32_t type, int32_t controller, int32_t parameter) {
  // The user chose it in the learn window: refused, it is not dropped
  // without a word.
  const FolderLock folder(*repository_);
  if (!folder.held()) folder.throwFailure();
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    if (currentMap_ == nullptr) return;
    currentMap_->assign(type, controller, parameter);
    lastController_ = controller;
    lastType_ = type;
    if (ControlMap::isMappableParameter(parameter)) smoothing_.ensure(parameter);
    currentMapChanged();
  }
  repository_->flush();
}

void ControlManager::unassignParameter(int32_t parameter) {
  const FolderLock folder(*repository_);
  if (!folder.held()) folder.throwFailure();
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    if (currentMap_ == nullptr) return;
    currentMap_->unassignParameter(parameter);
    lastController_ = -1;
    lastType_ = ControlMap::kNone;
    smoothing_.erase(parameter);
    currentMapChanged();
  }
  repository_->flush();
}

int32_t ControlManager::controllerForParameter(int32_t parameter) const {
  Guard guard(controlManagerLock());
  return currentMap_ != nullptr ? currentMap_->controllerForParameter(parameter) : -1;
}

int32_t ControlManager::controllerTypeForParameter(int32_t parameter) const {
  Guard guard(controlManagerLock());
  return currentMap_ != nullptr ? currentMap_->controllerTypeForParameter(parameter) : ControlMap::kNone;
}

void ControlManager::setEditedBound(float value, bool minimum) {
  // A bound that is not a number would reach the parameters as one.
  if (!std::isfinite(value)) return;
  const FolderLock folder(*repository_);
  if (!folder.held()) return;
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    if (currentMap_ == nullptr) return;
    if (lastType_ == ControlMap::kNone || lastController_ < 0) {
      (minimum ? pendingMin_ : pendingMax_) = value;
      return;
    }
    if (minimum)
      currentMap_->setAssignmentMin(lastType_, lastController_, editedParameter_, value);
    else
      currentMap_->setAssignmentMax(lastType_, lastController_, editedParameter_, value);
    currentMapChanged();
  }
  repository_->flush();
}

void ControlManager::setEditedMin(float value) { setEditedBound(value, true); }
void ControlManager::setEditedMax(float value) { setEditedBound(value, false); }

float ControlManager::getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) const {
  Guard guard(controlManagerLock());
  if (currentMap_ != nullptr && type != ControlMap::kNone && controller >= 0 && parameter >= 0)
    return currentMap_->getAssignmentMin(type, controller, parameter);
  return pendingMin_;
}

float ControlManager::getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) const {
  Guard guard(controlManagerLock());
  if (currentMap_ != nullptr && type != ControlMap::kNone && controller >= 0 && parameter >= 0)
    return currentMap_->getAssignmentMax(type, controller, parameter);
  return pendingMax_;
}

// ---- Configurations ----

int32_t ControlManager::configurationCount() const { return repository_->configurationCount(); }

std::vector<std::string> ControlManager::configurationNames() const { return repository_->names(); }

std::string ControlManager::currentConfigurationName() const {
  Guard guard(controlManagerLock());
  return repository_->isStored(currentMap_) ? currentMap_->getName() : std::string();
}

bool ControlManager::isCurrentConfiguration(const std::string& name) const {
  Guard guard(controlManagerLock());
  return repository_->isStored(currentMap_) && currentMap_->getName() == name;
}

void ControlManager::createConfiguration(const std::string& name) {
  if (!ControlMapRepository::isUsableName(name)) throw ControlMapNameRefused();
  const FolderLock folder(*repository_);
  if (!folder.held()) folder.throwFailure();
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    // An existing configuration is selected as it is: its assignments stay.
    if (!repository_->contains(name)) repository_->addConfiguration(name, ControlMap(repository_->nextFreeId(), name));
    switchTo(repository_->getConfiguration(name));
  }
  repository_->flush();
}

void ControlManager::saveConfigurationAs(const std::string& name) {
  const FolderLock folder(*repository_);
  if (!folder.held()) folder.throwFailure();
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    const ControlMap* source = currentMap_ != nullptr ? currentMap_ : repository_->emptyMap();
    ControlMap copy(*source);
    copy.setId(repository_->nextFreeId());
    copy.setName(name);
    repository_->addConfiguration(name, copy);
    switchTo(repository_->getConfiguration(name));
  }
  repository_->flush();
}

void ControlManager::deleteCurrentConfiguration() {
  const FolderLock folder(*repository_);
  if (!folder.held()) folder.throwFailure();
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    if (currentMap_ == nullptr) return;
    if (!repository_->isStored(currentMap_)) throw ControlMapNotFound();
    // Every instance with this map current, this one too, moves on before it goes.
    repository_->removeConfiguration(currentMap_->getName());
  }
  repository_->flush();
}

void ControlManager::renameCurrentConfiguration(const std::string& name) {
  if (!ControlMapRepository::isUsableName(name)) throw ControlMapNameRefused();
  const FolderLock folder(*repository_);
  if (!folder.held()) folder.throwFailure();
  repository_->refresh();
  {
    Guard guard(controlManagerLock());
    if (!repository_->isStored(currentMap_)) throw ControlMapNotFound();
    repository_->renameConfiguration(currentMap_->getName(), name);
  }
  repository_->flush();
}

void ControlManager::refreshConfigurations() {
  const FolderLock folder(*repository_, kGlanceWait);
  if (!folder.held()) return;  // the next idle looks again
  repository_->refresh();
  repository_->flush();  // a configuration taken up under a new id is written with it
}

std::vector<std::string> ControlManager::configurationProblems() const { return repository_->problems(); }
