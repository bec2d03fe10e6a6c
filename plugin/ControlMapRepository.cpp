#include "plugin/ControlMapRepository.h"

namespace {
std::mutex& singletonLock() {
  static std::mutex lock;
  return lock;
}
ControlMapRepository* theRepository = nullptr;
int theReferenceCount = 0;
}  // namespace

ControlMapRepository* ControlMapRepository::acquire() {
  std::lock_guard<std::mutex> guard(singletonLock());
  if (theRepository == nullptr) theRepository = new ControlMapRepository();
  ++theReferenceCount;
  return theRepository;
}

void ControlMapRepository::release(ControlMapRepository* repository) {
  if (repository == nullptr) return;
  std::lock_guard<std::mutex> guard(singletonLock());
  if (repository != theRepository || theReferenceCount <= 0) return;
  if (--theReferenceCount == 0) {
    delete theRepository;
    theRepository = nullptr;
  }
}

int ControlMapRepository::referenceCountForTests() {
  std::lock_guard<std::mutex> guard(singletonLock());
  return theReferenceCount;
}

void ControlMapRepository::open(const std::string& folder) {
  if (folder_.empty()) folder_ = folder;
}

ControlMap* ControlMapRepository::defaultConfiguration() {
  auto it = configurations_.find(defaultName_);
  return it == configurations_.end() ? nullptr : &it->second;
}

ControlMap* ControlMapRepository::getConfiguration(const std::string& name) {
  auto it = configurations_.find(name);
  return it == configurations_.end() ? &emptyMap_ : &it->second;
}

std::string ControlMapRepository::nameForId(int id) const {
  for (const auto& [name, map] : configurations_)
    if (map.id == id) return name;
  return {};
}
