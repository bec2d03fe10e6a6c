#pragma once
// Every MIDI controller configuration of the process, one repository shared
// by all plug-in instances and counted by their control managers. This first
// version binds the "control" folder and holds no stored configuration yet.

#include <map>
#include <mutex>
#include <string>

#include "plugin/ControlMap.h"

class ControlMapRepository {
 public:
  // The process-wide repository, created on first use; every acquire is
  // matched by one release, the last release deletes it.
  static ControlMapRepository* acquire();
  static void release(ControlMapRepository* repository);
  static int referenceCountForTests();

  void open(const std::string& folder);
  const std::string& folder() const { return folder_; }
  ControlMap* defaultConfiguration();
  ControlMap* getConfiguration(const std::string& name);
  std::string nameForId(int id) const;
  ControlMap* emptyMap() { return &emptyMap_; }

 private:
  ControlMapRepository() = default;

  std::string folder_;
  std::map<std::string, ControlMap> configurations_;
  std::string defaultName_;
  ControlMap emptyMap_;
};
