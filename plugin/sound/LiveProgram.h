#pragma once
// The sound an instance plays: its program record, the record's one owner at
// a time (RecordLock.h), the parameter table that reads and writes it, and
// setParameter, the one road by which any parameter change reaches the sound.
// A change is held to its range, stored in the record, offered to the motion
// recorder, turned into engine messages by the parameter dispatch and told
// to the editor. The process lock keeps the audio silent while the record is
// replaced as a whole.

#include <memory>
#include <mutex>
#include <optional>

#include "plugin/api/ILumoBrakVEdit.h"
#include "plugin/api/ProcessLockImpl.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/EngineThread.h"
#include "plugin/sound/ParameterDispatch.h"
#include "plugin/sound/PresetPositionWorker.h"
#include "plugin/sound/RecordLock.h"

namespace lumo::plugin {

class LiveProgram {
 public:
  // `owner`: the plug-in object, as it marks its threads. The worker makes
  // an effect's lines when a rewrite on the audio thread switched it on.
  LiveProgram(const void* owner, EngineLink& link, PresetPositionListener& positions, PresetPositionWorker& worker);
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  // ---- The record ----
  // The record starts all zero; until then there is none and the road does nothing.
  void createRecord();
  void releaseRecord() { record_.reset(); }
  bool hasRecord() const { return record_ != nullptr; }
  // The record itself: the caller owns it (lockRecord) or is its only user.
  ProgramRecord& record() { return *record_; }
  ProgramRecord* recordPointer() { return record_.get(); }
  // The record's owner on this thread: waits off the audio thread, only
  // tries on it.
  RecordLock lockRecord() const;
  // The same, into `lock` (a callback that owns the record only when it has work for it).
  void lockRecord(std::optional<RecordLock>& lock) const;
  // Times the record has been owned (each lockRecord that got it, nested
  // ones too). An owner that finds one more than when it last looked knows
  // that no one else owned the record in between, so nothing changed it
  // (every writer owns it); the audio thread that finds the same as after
  // its last ownership knows it without trying the lock.
  uint64_t recordOwnerships() const { return recordOwnerships_.load(std::memory_order_relaxed); }

  // The PARAM_FREQ_ECOUT value preset files carry beside the record's
  // values, read and written with the record.
  int32_t freqEcoutValue() const { return freqEcoutValue_; }
  void setFreqEcoutValue(int32_t value) { freqEcoutValue_ = value; }

  ParameterTable& parameterTable() { return parameterTable_; }
  const ParameterTable& parameterTable() const { return parameterTable_; }
  ParameterDispatch& dispatch() { return dispatch_; }
  ProcessLockImpl& processLock() { return processLock_; }

  // ---- The road ----
  // Indices from kParameterIndexLimit to 254 are the editor's notices: they
  // store nothing and only come back to the editor.
  void setParameter(int index, float value);
  // 0 without a record, or on the audio thread while another thread owns it.
  float getParameter(int index);
  // Display text of a parameter of the record (the editor's thread), valid until the next call.
  const char* formatParameterValue(int index);
  // Every internal parameter re-sent from the record, as one program (the
  // host parameters go through the host's automation).
  void resendInternalParameters();
  // When a hand-over did not fit the engine's queue, the audio thread applies
  // what was handed over and re-sends every parameter from the record, so
  // the last word is the record's. It owns the record meanwhile.
  void catchUpWithRecord();

  // ---- The editor (null when there is none) ----
  void setEditor(ILumoBrakVEdit* editor) { editor_ = editor; }
  ILumoBrakVEdit* editor() const { return editor_; }

  // Held while the record is replaced as a whole (a program, a chunk, a
  // preset): the record's owner, the process lock so that no render runs
  // meanwhile, and the engine called directly once everything handed over
  // before has landed, so no hand-over can overflow.
  class RecordRewrite {
   public:
    explicit RecordRewrite(LiveProgram& program);
    ~RecordRewrite();
    RecordRewrite(const RecordRewrite&) = delete;
    RecordRewrite& operator=(const RecordRewrite&) = delete;

   private:
    LiveProgram& program_;
    RecordLock record_;
    ProcessLockImpl::Scope silence_;
    EngineThreadScope direct_;
  };

 private:
  const void* owner_;
  EngineLink& link_;
  PresetPositionWorker& worker_;
  std::unique_ptr<ProgramRecord> record_;
  // Guards the record and the state derived from it (RecordLock.h).
  mutable std::recursive_mutex recordMutex_;
  mutable std::atomic<uint64_t> recordOwnerships_{0};  // written by the record's owner
  ParameterTable parameterTable_;
  ParameterDispatch dispatch_;
  ProcessLockImpl processLock_;
  ILumoBrakVEdit* editor_ = nullptr;
  int32_t freqEcoutValue_ = 0;
  char displayText_[64] = {};
};

}  // namespace lumo::plugin
