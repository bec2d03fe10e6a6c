/*
 * Sets up the settings, table and library once; presets then load into a program record of its
 * own.
 */
#include "soundmap/LibrarySoundMapSupport.h"

#include "presets/BankLibrary.h"

LibrarySoundMapSupport::LibrarySoundMapSupport() : settings_(lumo::presets::makeInstrumentFileSettings()) {
  table_.build();
  library_ = std::make_unique<BankLibrary>(&settings_);
  current_ = getDefaultProgram();
}

LibrarySoundMapSupport::~LibrarySoundMapSupport() = default;

int32_t LibrarySoundMapSupport::loadPresetAt(int32_t id) {
  ProgramRecord loaded;
  // A failed read returns 1 and leaves the current program as it was.
  if (!readPresetProgram(id, loaded)) return 1;
  current_ = loaded;
  return 0;
}

void LibrarySoundMapSupport::reloadLibrary() { library_->reloadFromTree(); }
