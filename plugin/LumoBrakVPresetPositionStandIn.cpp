// Stand-in for the preset library's side of parameters 120-122: it keeps the
// position value in the record and loads nothing, so a waiting MIDI program
// change is resolved with nothing to load. The library's preset
// operations replace this file with the real position logic and loads.

#include "plugin/LumoBrakV.h"

void LumoBrakV::applyPresetPosition(int index, float value) {
  if (programRecords_) parameterTable_.setValue(index, value, *programRecords_);
  programChangePending_ = 0;
}
