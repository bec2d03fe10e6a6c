#pragma once
// The sound an instance plays: its program record, the record's one owner at
// a time (RecordLock.h), the parameter table that reads and writes it, and
// setParameter, the one road by which any parameter change reaches the sound.
// A change is held to its range, stored in the record, offered to the motion
// recorder, turned into engine messages by the parameter dispatch and told
// to the editor. The process lock keeps the audio silent while the record is
// replaced as a whole.
//
// No call of the road waits: setParameter only tries the record and, when
// another thread owns it, leaves its value for the owner, who applies it in
// order before it lets go (ParameterValueSlots.h); getParameter reads
// the values the last owner published (or a value still waiting).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/core/EffectLineMemory.h"
#include "engine/dsp/Allocation.h"
#include "plugin/api/ILumoBrakVEdit.h"
#include "plugin/api/ProcessLockImpl.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/ParameterValueSlots.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/EngineThread.h"
#include "plugin/sound/ParameterDispatch.h"
#include "plugin/sound/PresetPositionWorker.h"
#include "plugin/sound/RecordLock.h"

namespace lumo::plugin {

class LiveProgram {
 public:
  // `threads`: the plug-in's marks of its threads. The worker makes the
  // effects' lines the engine asks for.
  LiveProgram(EngineThreads& threads, EngineLink& link, PresetPositionListener& positions,
              PresetPositionWorker& worker);
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  // ---- The record ----
  // The record starts all zero; until then there is none and the road does nothing.
  void createRecord();
  void releaseRecord() { record_.reset(); }
  bool hasRecord() const { return record_ != nullptr; }
  // The record itself: the caller owns it (lockRecord) or is its only user.
  // Whatever it writes is published as the owner lets go.
  ProgramRecord& record() {
    publishAll_.store(true, std::memory_order_relaxed);
    return *record_;
  }
  ProgramRecord* recordPointer() {
    publishAll_.store(true, std::memory_order_relaxed);
    return record_.get();
  }
  // The same for a caller that writes none of its parameter values, only
  // the motion curves (no parameter reads them): nothing is published for
  // it. The audio callbacks meet the curves every block the tracks move.
  ProgramRecord& recordCurves() { return *record_; }
  // Where the record lives, to tell whether it is still the same one.
  const ProgramRecord* recordAddress() const { return record_.get(); }
  // The record's owner on this thread: waits where the thread may wait,
  // only tries in the audio callbacks and in a NoWaitScope.
  RecordLock lockRecord();
  // The same, into `lock` (a callback that owns the record only when it has work for it).
  void lockRecord(std::optional<RecordLock>& lock);
  // Never waits, on any thread.
  RecordLock tryLockRecord();
  // True when this thread owns the record now.
  bool ownedByThisThread() const;
  // Times the record has been owned (each lock that got it, nested ones
  // too). An owner that finds one more than when it last looked knows that
  // no one else owned the record in between, so nothing changed it (every
  // writer owns it); the audio thread that finds the same as after its last
  // ownership knows it without trying the lock.
  uint64_t recordOwnerships() const { return recordOwnerships_.load(std::memory_order_relaxed); }
  // Values set while the record was owned elsewhere wait for an owner.
  bool valuesWaiting() const { return slots_.anyWaiting(); }
  // The stamp of the latest value set so far: a sound that replaces the
  // record as a whole gives way to the values set after the stamp its
  // replacement began with (RecordRewrite).
  uint64_t latestSetting() const { return slots_.latestStamp(); }
  // Never waits: every value set after the stamp `since` written into
  // `record` (a copy), oldest first, as a sound that replaces the record
  // takes them when it lands.
  void writeValuesSetSince(uint64_t since, ProgramRecord& record);
  // Never waits: every stored value as getParameter gives it, written into `record` (a copy).
  void writePublishedValues(ProgramRecord& record);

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
  // Never waits: the record's value for its owner, else a value still
  // waiting for the record, else the value its last owner published.
  float getParameter(int index);
  // Display text of a parameter of the record (the editor's thread), valid until the next call.
  const char* formatParameterValue(int index);
  // A value of the record re-sent as it is (its conversion reads something
  // else that changed, such as the tempo): no setting of its own, so a sound
  // that replaces the record later keeps its own value. Only where this
  // thread owns the record; elsewhere nothing is sent.
  void resendParameter(int index);
  // Every parameter re-sent from the record, as one program: the host's
  // (0-47), then the internal ones.
  void resendProgram();
  // When a hand-over did not fit the engine's queue, the audio thread applies
  // what was handed over and re-sends every parameter from the record, so
  // the last word is the record's. It owns the record meanwhile.
  void catchUpWithRecord();

  // ---- The editor (null when there is none) ----
  void setEditor(ILumoBrakVEdit* editor) { editor_ = editor; }
  ILumoBrakVEdit* editor() const { return editor_; }

  // ---- Replacing the record as a whole ----
  // The memory of the effects a record switches on, made before the record
  // is taken (it allocates and touches pages: never under a lock the audio
  // thread may try). Made by a thread that may wait; given by RecordRewrite.
  class PreparedLines {
   public:
    PreparedLines() = default;
    PreparedLines(LiveProgram& program, const ProgramRecord& record);
    PreparedLines(const PreparedLines&) = delete;
    PreparedLines& operator=(const PreparedLines&) = delete;

   private:
    friend class LiveProgram;
    lumo::engine::LineHandOver handOvers_[lumo::engine::kLinedEffectCount];
    int count_ = 0;
  };

  // Held while the record is replaced as a whole (a program, a chunk, a
  // preset): the record's owner, the process lock so that no render runs
  // meanwhile (the audio is silent for at most the block this takes), and
  // the engine called directly once everything handed over before has
  // landed, so no hand-over can overflow. As it ends, the values set since
  // `since` (the stamp the replacement began with, before its input was
  // read) are applied again over the new record, and its new effects take
  // the lines prepared for them; lines of another size are made once the
  // record and the process lock are let go (by this thread when it may
  // wait, else by the worker). Nothing that can wait long (file I/O, memory
  // mapping, a call into the host) may run inside.
  class RecordRewrite {
   public:
    explicit RecordRewrite(LiveProgram& program, const PreparedLines* lines = nullptr,
                           uint64_t since = ParameterValueSlots::kNever);
    ~RecordRewrite();
    RecordRewrite(const RecordRewrite&) = delete;
    RecordRewrite& operator=(const RecordRewrite&) = delete;

   private:
    // What is held for the swap, let go before the last lines are made.
    struct Held {
      explicit Held(LiveProgram& program);
      RecordLock record;
      ProcessLockImpl::Scope silence;
      EngineThreadScope direct;
    };

    LiveProgram& program_;
    const PreparedLines* lines_;
    uint64_t since_;
    std::optional<Held> held_;
  };

 private:
  friend class RecordLock;
  static constexpr int kValueCount = kParameterIndexLimit;

  // RecordLock's two ends: the outermost owner applies what others left
  // waiting as it comes and as it goes, publishes the record's values and,
  // once the record is free, tells the editor what changed.
  void ownershipTaken();
  void ownershipEnding();
  void landHandedOverRequests();
  // The owner, before it converts a value: the engine taken directly when a
  // hand-over would not land (nothing renders, or the queue runs short).
  void reachEngineFor(int index);
  // The outermost owner as it lets go: the engine it took, let go.
  void letEngineGo();
  // The caller owns the record.
  void applyWaitingValues();
  void applyValue(int index, float value);
  // setParameter's road; a re-send from the record is no setting of a value.
  enum class Origin { Set, Resend };
  void setParameter(int index, float value, Origin origin);
  void publishValues();
  void noteForEditor(int index, float value);
  // The values noted for the editor, taken out by the owner before it lets go.
  struct EditorNotices {
    int count = 0;
    int index[kParameterIndexLimit];
    float value[kParameterIndexLimit];
  };
  void takeEditorNotices(EditorNotices& notices);
  // A value left waiting when the record's owner may already have let go.
  void takeUpWaitingValues();

  EngineThreads& threads_;
  EngineLink& link_;
  PresetPositionListener& positions_;
  PresetPositionWorker& worker_;
  using RecordPointer = std::unique_ptr<ProgramRecord, lumo::engine::ArrayRelease<ProgramRecord>>;
  RecordPointer record_;
  // Guards the record and the state derived from it (RecordLock.h).
  mutable std::recursive_mutex recordMutex_;
  mutable std::atomic<uint64_t> recordOwnerships_{0};  // written by the record's owner
  // The owner's thread (0: none) and its nesting depth.
  std::atomic<pthread_t> ownerThread_{0};
  int ownerDepth_ = 0;
  int rewrites_ = 0;  // RecordRewrites under way (the owner's)
  // Set while the owner holds the process lock and calls the engine
  // directly (reachEngineFor), until it lets the record go.
  std::optional<EngineThreadScope> engineMark_;
  ParameterValueSlots slots_;
  // The record's values as its last owner left them, for readers that do not own it.
  std::atomic<float> published_[kValueCount] = {};
  // Set when the record may have changed beyond the values applied one by
  // one (each publishes its own): the owner then publishes them all.
  std::atomic<bool> publishAll_{true};
  // Values the owner changed that the editor hears once the record is free.
  float editorValues_[kValueCount] = {};
  bool editorWaiting_[kValueCount] = {};
  bool anyEditorWaiting_ = false;
  ParameterTable parameterTable_;
  ParameterDispatch dispatch_;
  ProcessLockImpl processLock_;
  ILumoBrakVEdit* editor_ = nullptr;
  int32_t freqEcoutValue_ = 0;
  char displayText_[64] = {};
};

}  // namespace lumo::plugin
