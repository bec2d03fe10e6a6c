// The one program and the state chunk. The chunk is the program record, byte
// for byte; a chunk from the host is outside input, so it is checked before
// anything of the current sound is given up, and its values are made safe to
// use before the program is re-applied.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/RecordRanges.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;
using lumo::plugin::RecordLock;

void LumoBrakV::setProgram(VstInt32 program) {
  if (program < 0 || program >= numProgramRecords_ || !live_.hasRecord()) return;
  // Re-sending the position parameters may load a preset, which reads the
  // library: its lock comes before the record's. The values reach the
  // engine through the hand-over queue, or directly inside a rewrite.
  const lumo::presets::LibraryLock libraryLock;
  const RecordLock record = live_.lockRecord();
  // The host may read the number at any time: it is written only when it changes.
  if (curProgram != program) curProgram = program;
  // A record without the extended LFO wave (older presets) takes it from the
  // older field now, so the sound played is the sound a saved state restores.
  live_.record().upgradeLfoWave();
  engine().clearMotionHistory();
  for (VstInt32 index = 0; index < kHostParameterCount; ++index)
    setParameterAutomated(index, getParameter(index));
  live_.resendInternalParameters();
  // Every value reached the engine directly: nothing handed over is missing.
  if (mayCallEngineDirectly(this)) engineLink_.catchUpNoLongerNeeded();
}

bool LumoBrakV::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  if (text == nullptr || index < 0 || index >= numProgramRecords_ || !live_.hasRecord()) return false;
  const RecordLock record = live_.lockRecord();
  live_.recordPointer()[index].copyProgramName(text, kVstMaxProgNameLen);
  return true;
}

bool LumoBrakV::copyProgram(VstInt32 destination) {
  if (destination < 0 || destination >= numProgramRecords_ || !live_.hasRecord()) return false;
  const RecordLock record = live_.lockRecord();
  ProgramRecord* target = live_.recordPointer() + destination;
  const ProgramRecord* current = live_.recordPointer() + curProgram;
  if (target != current) std::memcpy(target, current, sizeof(ProgramRecord));
  return true;
}

VstInt32 LumoBrakV::getChunk(void** data, bool isPreset) {
  if (data == nullptr || !live_.hasRecord() || !chunkCopy_) return 0;
  const int mapId = controlManager_.currentMapId();
  // The host reads the chunk after this returns, while the audio thread may
  // change the record: it gets a copy that only the next getChunk replaces.
  const RecordLock record = live_.lockRecord();
  if (mapId >= 0) live_.record().controlMapId = mapId;
  *chunkCopy_ = live_.record();
  *data = chunkCopy_.get();
  return VstInt32(sizeof(ProgramRecord));
}

VstInt32 LumoBrakV::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  // Nothing to read (no data, a size of 0 or less): keep the current sound.
  if (data == nullptr || byteSize <= 0 || !live_.hasRecord()) return 0;
  // The preset worker loads under the library lock: holding it here, a load
  // already under way lands before the chunk, and one not yet begun finds
  // nothing pending. The host's chunk always wins.
  const lumo::presets::LibraryLock libraryLock;
  // The control maps' locks are never taken while the record is owned.
  const ControlMap* defaultMap = controlManager_.defaultConfiguration();
  int32_t controlMapId = -1;
  {
    const lumo::plugin::LiveProgram::RecordRewrite rewrite(live_);
    controlMapId = restoreChunk(data, byteSize, defaultMap != nullptr ? defaultMap->getId() : -1);
  }
  controlManager_.selectConfigurationById(controlMapId);
  return 0;
}

int32_t LumoBrakV::restoreChunk(const void* data, VstInt32 byteSize, int32_t defaultControlMapId) {
  ProgramRecord& record = live_.record();
  engineLink_.releaseAllVoices();
  resetProgram();
  if (defaultControlMapId >= 0) record.controlMapId = defaultControlMapId;
  // Never more than the host gave, never more than the record holds; a
  // shorter chunk leaves the rest at the defaults.
  const std::size_t count = std::min<std::size_t>(std::size_t(byteSize), sizeof(ProgramRecord));
  std::memcpy(&record, data, count);
  holdRecordToRanges(live_.parameterTable(), record);
  record.upgradeLfoWave();
  // The restored state is the sound; a program change still waiting from
  // MIDI (pending, or held back by the audio thread) must not replace it.
  session_.takeNamesFromChunk();
  midi_.chunkSet();
  setProgram(0);
  engineLink_.startNewSound();
  motion_.startNewSound();
  return record.controlMapId;
}

void LumoBrakV::resetProgram() {
  if (!live_.hasRecord()) return;
  const RecordLock record = live_.lockRecord();
  live_.setFreqEcoutValue(0);
  live_.record().setDefaults();
}
