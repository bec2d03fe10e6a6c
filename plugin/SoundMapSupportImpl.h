#pragma once
// The plug-in object's base that answers the sound map: everything the map
// asks of the library and the parameter table (SoundMapSupportBase) and, as
// its second base, the process lock that keeps the audio silent while the
// live program is rewritten as a whole. The plug-in adds what touches its
// own sound and editor.

#include "plugin/api/ProcessLockImpl.h"
#include "soundmap/SoundMapSupportBase.h"

class SoundMapSupportImpl : public SoundMapSupportBase, public ProcessLockImpl {
 public:
  ProcessLockImpl* getProcessLock() override { return this; }
};
