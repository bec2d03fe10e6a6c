// The one program and the state chunk. The chunk is the program record, byte
// for byte; a chunk from the host is outside input, so it is checked before
// anything of the current sound is given up, and its values are made safe to
// use before the program is re-applied.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/RecordRanges.h"
#include "plugin/presetsession/StateNames.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;
using lumo::plugin::ParameterValueSlots;
using lumo::plugin::RecordLock;

void LumoBrakV::setProgram(VstInt32 program) {
  if (program < 0 || program >= numProgramRecords_ || !live_.hasRecord()) return;
  // Where the host renders in real time nothing waits: as a MIDI program
  // change, the program is applied by the worker. Inside a load or a chunk
  // the caller owns the record.
  if (!live_.ownedByThisThread() && rendersInRealTimeHere()) {
    audioThreadRequests_.noteProgram(program);
    presetWorker_.requestHostCalls();
    return;
  }
  setProgramNow(program);
}

void LumoBrakV::setProgramNow(VstInt32 program) {
  {
    // Applied by the host: the sound's effects get their memory before the
    // record changes owner, and values set meanwhile come after it. Inside
    // a load or a chunk the caller saw to both.
    const uint64_t since = live_.ownedByThisThread() ? ParameterValueSlots::kNever : live_.latestSetting();
    std::optional<LiveProgram::PreparedLines> lines;
    if (!live_.ownedByThisThread()) {
      ProgramRecord current;
      {
        const RecordLock record = live_.lockRecord();
        current = live_.record();
      }
      lines.emplace(live_, current);
    }
    const LiveProgram::RecordRewrite rewrite(live_, lines ? &*lines : nullptr, since);
    applyProgram(program);
  }
  hostHearsProgram();
}

bool LumoBrakV::rendersInRealTimeHere() {
  // Inside our callbacks: whatever the host renders, it waits for them.
  if (threads_.onRealTimeThread()) return true;
  // Neither scheduled in real time nor one the host renders on (its main
  // thread, a renderer's thread before its first block): it may wait.
  const bool realTimeThread = lumo::plugin::EngineThreads::realTimeScheduled();
  if (!realTimeThread && !renderMode_.isHostAudioThread()) return false;
  // One of the host's audio threads between its blocks: the host is asked
  // whether it renders offline only where its answer can decide.
  if (renderMode_.answerCanDecide(realTimeThread)) renderMode_.processLevelIs(getCurrentProcessLevel());
  return !renderMode_.rendersOffline(realTimeThread);
}

void LumoBrakV::applyProgram(VstInt32 program) {
  // The host may read the number at any time: it is written only when it changes.
  if (curProgram != program) curProgram = program;
  // A record without the extended LFO wave (older presets) takes it from the
  // older field now, so the sound played is the sound a saved state restores.
  live_.record().upgradeLfoWave();
  engine().clearMotionHistory();
  live_.resendProgram();
  // Every value reached the engine directly: nothing handed over is missing.
  if (threads_.mayCallEngineDirectly()) engineLink_.catchUpNoLongerNeeded();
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
  // Inside a load or a chunk the caller owns the record: it reads it as it is.
  const bool owned = live_.ownedByThisThread();
  if (!owned && (!threads_.mayWaitOnThisThread() || rendersInRealTimeHere())) return getChunkWithoutWaiting(data);
  // The state after every chunk and program the host set before: what it
  // set where it renders in real time and the worker has not carried out
  // yet is carried out here, and none lands meanwhile, its control map
  // still to select.
  std::unique_lock<std::mutex> carrying(requestsCarrier_, std::defer_lock);
  if (!owned) {
    carrying.lock();
    if (audioThreadRequests_.pending()) carryOutAudioThreadRequestsNow();
  }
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
  // The chunk takes its place among the host's requests, and values set
  // after this call come after it, as the host makes the call, wherever it
  // is set and whatever it waits for below.
  const uint64_t since = live_.latestSetting();
  const uint64_t order = audioThreadRequests_.nextOrder();
  // Where the host renders in real time nothing waits: a copy of the chunk
  // is set by the worker.
  if (rendersInRealTimeHere()) {
    if (audioThreadRequests_.noteChunk(data, byteSize, since, order)) presetWorker_.requestHostCalls();
    return 0;
  }
  {
    // One chunk lands at a time, and a state saved meanwhile waits for it
    // (its control map too); the host hears it once that is over. A caller
    // that owns the record already (the order of the locks puts this one
    // first) lands it as it is.
    std::unique_lock<std::mutex> landing(requestsCarrier_, std::defer_lock);
    std::optional<lumo::plugin::ThreadMarkScope> carrier;
    if (!live_.ownedByThisThread()) {
      landing.lock();
      carrier.emplace(carryingThread_);
    }
    setChunkNow(data, byteSize, since, order);
  }
  makeWaitingHostCalls();
  return 0;
}

void LumoBrakV::setChunkNow(const void* data, VstInt32 byteSize, uint64_t since, uint64_t order,
                            NotesBefore notesBefore) {
  // The chunk is read and made safe, and the memory of the effects it
  // switches on is made, before the sound changes owner; then the record is
  // swapped while no render runs (a short chunk is laid over the record as
  // it is then, and made safe again there). Nothing here waits for the
  // library or another process, and the host hears the new values once our
  // locks are free. Values set since `since` come after it.
  //
  // With the library free, it is held throughout, so that a load the worker
  // has not yet begun finds the chunk in place; busy (a save may wait for
  // another process), the chunk goes ahead and a load under way keeps out.
  const lumo::presets::LibraryLock::Attempt library;
  const ControlMap* defaultMap = controlManager_.defaultConfiguration();
  const int32_t defaultMapId = defaultMap != nullptr ? defaultMap->getId() : -1;
  ProgramRecord blank;
  std::memset(&blank, 0, sizeof blank);
  const ProgramRecord chunk = recordFromChunk(live_.parameterTable(), blank, data, byteSize, defaultMapId);
  const LiveProgram::PreparedLines lines(live_, chunk);
  int32_t controlMapId = chunk.controlMapId;
  // The chunk's library path, read as it lands (split once the audio runs again).
  char libraryPath[lumo::plugin::kLibraryPathSize];
  uint64_t replacements = 0;
  {
    const LiveProgram::RecordRewrite rewrite(live_, &lines, since);
    // A chunk the host set later (on its audio thread, handed to the
    // worker, or on another thread) may have landed first: it stays.
    if (order < landedChunkOrder_.load(std::memory_order_relaxed)) return;
    landedChunkOrder_.store(order, std::memory_order_release);
    // A short chunk lies over what a program reset leaves of the record
    // as it is now (the fields the defaults keep); a whole one is the record.
    // MIDI that waited for a chunk set on the audio thread longer than a
    // player waits plays on: the notes it plays are not the chunk's to end.
    const bool playOn = notesBefore == NotesBefore::MayPlayOn && engineLink_.notesPlayOn();
    if (std::size_t(byteSize) < sizeof(ProgramRecord))
      restoreChunk(recordFromChunk(live_.parameterTable(), live_.record(), data, byteSize, defaultMapId), playOn);
    else
      restoreChunk(chunk, playOn);
    controlMapId = live_.record().controlMapId;
    std::memcpy(libraryPath, live_.record().libraryPath, sizeof libraryPath);
    replacements = session_.soundReplacements();
  }
  session_.takeNamesFromChunk(stateNamesIn(libraryPath), replacements);
  controlManager_.selectConfigurationById(controlMapId);
  hostHearsProgram();
}

void LumoBrakV::carryOutAudioThreadRequests() {
  // The worker and effGetChunk carry them out one at a time, each request
  // once and in the host's order.
  const std::lock_guard<std::mutex> carrying(requestsCarrier_);
  carryOutAudioThreadRequestsNow();
}

void LumoBrakV::carryOutAudioThreadRequestsNow() {
  // The host hears the sound once the carrier is free.
  const lumo::plugin::ThreadMarkScope carrier(carryingThread_);
  const uint64_t noted = audioThreadRequests_.notedSoFar();
  const auto* chunk = audioThreadRequests_.takeChunk();
  const HostAudioThreadRequests::Program program = audioThreadRequests_.takeProgram();
  if (chunk != nullptr) setChunkNow(chunk->bytes, chunk->size, chunk->since, chunk->order, NotesBefore::MayPlayOn);
  // A program chosen before the latest chunk (this one, or one set on
  // another thread) is part of what the chunk replaced.
  if (program.program >= 0 && program.order > landedChunkOrder_.load(std::memory_order_acquire))
    setProgramNow(program.program);
  audioThreadRequests_.carriedThrough(noted);
}

VstInt32 LumoBrakV::getChunkWithoutWaiting(void** data) {
  // One such reader at a time: another of the host's threads reads it this
  // very moment (threads of a pool), and this one gets nothing.
  std::unique_lock<std::mutex> copying(copyingWithoutWaiting_, std::try_to_lock);
  if (!copying || !stateWithoutWaiting_) return 0;
  ProgramRecord& state = stateWithoutWaiting_[0].state;
  HostAudioThreadRequests::Chunk& noted = stateWithoutWaiting_[0].noted;
  if (audioThreadRequests_.copyLatestChunk(noted) && noted.order > landedChunkOrder_.load(std::memory_order_acquire)) {
    // A chunk noted that has not landed yet: the state as it will land
    // (its bytes made safe, the values set since over them).
    state = recordFromChunk(live_.parameterTable(), state, noted.bytes, noted.size, -1);
    live_.writeValuesSetSince(noted.since, state);
  } else {
    // The record as it is (a program not carried out yet sets it as it is).
    // While a chunk lands or another thread owns the record this moment:
    // the state read last, at the values the record's last owner published.
    const std::unique_lock<std::mutex> landing(requestsCarrier_, std::try_to_lock);
    const RecordLock record = live_.tryLockRecord();
    if (landing && record) {
      state = *live_.recordAddress();
      const int mapId = controlManager_.currentMapIdIfFree();
      if (mapId >= 0) state.controlMapId = mapId;
    } else {
      live_.writePublishedValues(state);
    }
  }
  *data = &state;
  return VstInt32(sizeof(ProgramRecord));
}

ProgramRecord LumoBrakV::recordFromChunk(const ParameterTable& table, const ProgramRecord& current, const void* data,
                                         VstInt32 byteSize, int32_t defaultControlMapId) {
  // A program reset of the current record: the defaults, and what they keep.
  ProgramRecord record = current;
  record.setDefaults();
  if (defaultControlMapId >= 0) record.controlMapId = defaultControlMapId;
  // Never more than the host gave, never more than the record holds.
  const std::size_t count = std::min<std::size_t>(std::size_t(std::max<VstInt32>(byteSize, 0)), sizeof(ProgramRecord));
  std::memcpy(&record, data, count);
  holdRecordToRanges(table, record);
  record.upgradeLfoWave();
  return record;
}

void LumoBrakV::restoreChunk(const ProgramRecord& chunk, bool notesPlayOn) {
  if (!notesPlayOn) engineLink_.releaseAllVoices();
  live_.setFreqEcoutValue(0);
  live_.record() = chunk;
  // The restored state is the sound; a program change still waiting from
  // MIDI (pending, or held back by the audio thread), or a load under way,
  // must not replace it.
  session_.chunkReplacesSound();
  midi_.chunkSet();
  applyProgram(0);
  // The new sound starts as in a fresh instance: nothing of the sound before
  // (glides, free-running phases, the tracks' copies of the curves) lasts
  // into it. Notes that play on glide to it, as through a morph.
  if (notesPlayOn)
    engineLink_.settleSilentVoices();
  else
    engineLink_.startNewSound();
  motion_.startNewSound();
}

void LumoBrakV::resetProgram() {
  if (!live_.hasRecord()) return;
  const RecordLock record = live_.lockRecord();
  live_.setFreqEcoutValue(0);
  live_.record().setDefaults();
}
