#pragma once
// Base part of the plug-in object that carries the sound map's operations on
// the plug-in and, as its second base, the process lock. The browser and the
// map itself are built later; for now it holds the category table and the
// parameter-range list the map will use.

#include <string>
#include <vector>

#include "plugin/api/ProcessLockImpl.h"
#include "plugin/api/ISoundMapSupport.h"

class SoundMapSupportImpl : public ISoundMapSupport, public ProcessLockImpl {
 public:
  SoundMapSupportImpl();
  ~SoundMapSupportImpl() override;

  const std::vector<std::string>& categories() const { return categoryTable; }

 private:
  std::vector<std::string> categoryTable;
};
