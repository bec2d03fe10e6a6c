/*
 * Ties one plug-in instance's control manager to the shared repository: construction acquires it
 * and destruction releases it. Selecting by name or by id sets the current map, and a selection
 * never leaves it null.
 */
#include "plugin/ControlManager.h"

#include "plugin/ControlMapRepository.h"

ControlManager::ControlManager(MidiNRPNListener* listener)
    : MidiNRPNHandler(listener), repository_(ControlMapRepository::acquire()) {}

ControlManager::~ControlManager() { ControlMapRepository::release(repository_); }

ControlMap* ControlManager::defaultConfiguration() { return repository_->defaultConfiguration(); }

void ControlManager::selectConfiguration(const std::string& name) {
  currentMap_ = repository_->getConfiguration(name);
}

void ControlManager::selectConfigurationById(int id) {
  const std::string name = repository_->nameForId(id);
  currentMap_ = name.empty() ? repository_->emptyMap() : repository_->getConfiguration(name);
}
