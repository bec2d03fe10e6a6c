#pragma once
// Objects shared by every plug-in instance of the process: the preset
// library, the instance count and the two process-wide locks. The first
// instance creates the library, the last one deletes it.

#include <cstdint>

#include "platform/win/CriticalSection.h"

class BankLibrary;

namespace lumo::plugin {

struct ProcessWideState {
  BankLibrary* theBankLibrary = nullptr;
  int32_t instanceCount = 0;
};

// Guards instanceCount and theBankLibrary where instances are created and destroyed.
lumo::platform::CriticalSection& instanceLock();
// Serialises the import of new bank files at construction.
lumo::platform::CriticalSection& autoloadLock();
ProcessWideState& processWideState();

}  // namespace lumo::plugin
