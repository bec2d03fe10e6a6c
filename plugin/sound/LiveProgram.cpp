#include "plugin/sound/LiveProgram.h"

#include <cstring>
#include <optional>

#include "plugin/model/DisplayTexts.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueRanges.h"
#include "plugin/sound/EngineThread.h"
#include "presets/LibraryLock.h"

namespace lumo::plugin {

namespace {
// Ids from kParameterIndexLimit up to this (exclusive) are the editor's notices.
constexpr int kEditorNoticeLimit = 255;
}  // namespace

LiveProgram::LiveProgram(const void* owner, EngineLink& link, PresetPositionListener& positions,
                         PresetPositionWorker& worker)
    : owner_(owner), link_(link), worker_(worker), dispatch_(link, positions) {}

void LiveProgram::createRecord() {
  record_ = std::make_unique<ProgramRecord>();
  std::memset(record_.get(), 0, sizeof(ProgramRecord));
}

RecordLock LiveProgram::lockRecord() const {
  return RecordLock(recordMutex_, onRealTimeThreadOf(owner_) ? RecordLock::Mode::Try : RecordLock::Mode::Wait,
                    &recordOwnerships_);
}

void LiveProgram::lockRecord(std::optional<RecordLock>& lock) const {
  lock.emplace(recordMutex_, onRealTimeThreadOf(owner_) ? RecordLock::Mode::Try : RecordLock::Mode::Wait,
               &recordOwnerships_);
}

void LiveProgram::setParameter(int index, float value) {
  if (!record_ || index < 0) return;
  // The editor's notices (opening a curve editor, the record and Sound MAP
  // buttons, switch-on requests, the learn range) store nothing and reach
  // no engine: they only come back to the editor's receptors.
  if (index >= kParameterIndexLimit) {
    if (index < kEditorNoticeLimit)
      if (editor_ != nullptr) editor_->setParameter(index, value);
    return;
  }
  // Host values outside 0..1 (and internal ones outside their range) are held
  // to it before anything is stored, shown, recorded or sent to the engine.
  value = holdToRange(index, value);
  {
    // A position parameter may load a preset, which reads the library: its
    // lock comes before the record's.
    std::optional<lumo::presets::LibraryLock> libraryLock;
    if (index >= BANK_POSITION && index <= PRESET_POSITION && !onRealTimeThreadOf(owner_)) libraryLock.emplace();
    const RecordLock record = lockRecord();
    if (!record) return;  // the audio thread never writes a record it does not own
    parameterTable_.setValue(index, value, *record_);
    if (index < kHostParameterCount && index != FORMANT_LISTENER_X && index != FORMANT_LISTENER_Y &&
        !dispatch_.catchingUp())
      link_.engine().recordParameterChange(index, value);
    dispatch_.convertParameter(*record_, index, value);
  }
  // Told once the record is free: on the GUI thread the editor shows the
  // value at once, and what it asks then (the preset's names) takes the
  // library lock, which must never wait while the record is owned.
  if (editor_ != nullptr) editor_->setParameter(index, value);
}

float LiveProgram::getParameter(int index) {
  if (!record_) return 0.0f;
  // The audio thread reads only a record it owns (its callers do).
  const RecordLock record = lockRecord();
  if (!record) return 0.0f;
  return parameterTable_.getValue(index, *record_);
}

const char* LiveProgram::formatParameterValue(int index) {
  const RecordLock record = lockRecord();
  displayText_[0] = '\0';
  if (record_) formatDisplayText(parameterTable_, index, *record_, displayText_, sizeof displayText_);
  return displayText_;
}

void LiveProgram::resendInternalParameters() {
  dispatch_.setRepushing(true);
  for (int index = kFirstInternalParameter; index < kParameterIndexLimit; ++index)
    setParameter(index, getParameter(index));
  dispatch_.setRepushing(false);
}

void LiveProgram::catchUpWithRecord() {
  link_.engine().applyPostedRequests();
  dispatch_.setCatchingUp(true);
  dispatch_.setRepushing(true);
  for (int index = 0; index < kHostParameterCount; ++index) setParameter(index, getParameter(index));
  for (int index = kFirstInternalParameter; index < kParameterIndexLimit; ++index)
    setParameter(index, getParameter(index));
  dispatch_.setRepushing(false);
  dispatch_.setCatchingUp(false);
}

LiveProgram::RecordRewrite::RecordRewrite(LiveProgram& program)
    : program_(program),
      record_(program.lockRecord()),
      silence_(program.processLock_),
      direct_(program.owner_, onRealTimeThreadOf(program.owner_)) {
  // What other threads handed over before lands first, in order.
  program.link_.engine().applyPostedRequests();
}

LiveProgram::RecordRewrite::~RecordRewrite() {
  // An effect the new record switches on needs its lines before the next
  // render: off the audio thread they are made here and land at once; on it
  // the worker makes them.
  if (onRealTimeThreadOf(program_.owner_)) {
    program_.worker_.requestService();
    return;
  }
  program_.link_.engine().serviceEffectLines();
  program_.link_.engine().applyPostedRequests();
}

}  // namespace lumo::plugin
