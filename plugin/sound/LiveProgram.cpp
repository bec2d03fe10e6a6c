#include "plugin/sound/LiveProgram.h"

#include <cstring>
#include <new>
#include <optional>

#include "plugin/model/BandDecoders.h"
#include "plugin/model/DisplayTexts.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueRanges.h"
#include "plugin/sound/EngineThread.h"
#include "presets/LibraryLock.h"

namespace lumo::plugin {

namespace {
// Ids from kParameterIndexLimit up to this (exclusive) are the editor's notices.
constexpr int kEditorNoticeLimit = 255;

bool isPosition(int index) { return index >= BANK_POSITION && index <= PRESET_POSITION; }
bool isOn(float value) { return value >= 0.5f; }

// The effects with memory of their own (LinedEffect) that a record switches
// on. Erring either way costs little: a block prepared for nothing is
// freed, and an effect without one gets it from the worker a moment later.
uint32_t linedEffectsOf(const ProgramRecord& r) {
  using namespace lumo::engine;
  uint32_t effects = 0;
  if (isOn(r.chorusOn)) effects |= 1u << kLinedChorus;
  if (isOn(r.delayOn) && r.delayWet > 0.0f) effects |= 1u << kLinedDelay;
  if (isOn(r.softClip)) effects |= 1u << kLinedClippers;
  float width1 = r.osc1Width, width2 = r.osc2Width, width3 = r.osc3Width;
  const bool triangle = bands::decodeWaveOsc12(r.osc1Wave, &width1, false, r.osc1Wave).waveFlags[2] != 0 ||
                        bands::decodeWaveOsc12(r.osc2Wave, &width2, false, r.osc2Wave).waveFlags[2] != 0 ||
                        bands::decodeWaveOsc3(r.osc3Wave, &width3, false, r.osc3Wave).waveFlags[2] != 0;
  if (triangle) effects |= 1u << kLinedTriangles;
  return effects;
}
}  // namespace

// ---- RecordLock ----

RecordLock::RecordLock(LiveProgram& program, Mode mode)
    : program_(program), owned_(mode == Mode::Try ? program.recordMutex_.try_lock() : (program.recordMutex_.lock(), true)) {
  if (owned_) program_.ownershipTaken();
}

RecordLock::~RecordLock() {
  if (owned_) program_.ownershipEnding();
}

// ---- LiveProgram ----

LiveProgram::LiveProgram(EngineThreads& threads, EngineLink& link, PresetPositionListener& positions,
                         PresetPositionWorker& worker)
    : threads_(threads), link_(link), positions_(positions), worker_(worker), dispatch_(link, positions) {}

void LiveProgram::createRecord() {
  // Zeroed, on pages of its own as the engine's blocks are: the audio
  // thread writes it too, and no fork may share its pages.
  lumo::engine::EngineArray<ProgramRecord> block = lumo::engine::allocateArray<ProgramRecord>(1);
  if (!block) throw std::bad_alloc();
  record_ = RecordPointer(block.release(), block.get_deleter());
}

RecordLock LiveProgram::lockRecord() {
  return RecordLock(*this, threads_.mayWaitOnThisThread() ? RecordLock::Mode::Wait : RecordLock::Mode::Try);
}

void LiveProgram::lockRecord(std::optional<RecordLock>& lock) {
  lock.emplace(*this, threads_.mayWaitOnThisThread() ? RecordLock::Mode::Wait : RecordLock::Mode::Try);
}

RecordLock LiveProgram::tryLockRecord() { return RecordLock(*this, RecordLock::Mode::Try); }

bool LiveProgram::ownedByThisThread() const {
  return pthread_equal(ownerThread_.load(std::memory_order_relaxed), pthread_self()) != 0;
}

void LiveProgram::ownershipTaken() {
  recordOwnerships_.store(recordOwnerships_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (++ownerDepth_ > 1) return;
  ownerThread_.store(pthread_self(), std::memory_order_relaxed);
  landHandedOverRequests();
  // Values set before this owner came go first.
  applyWaitingValues();
}

void LiveProgram::landHandedOverRequests() {
  // An owner that reaches the engine directly (the audio callbacks) lets
  // what earlier owners handed over land first: a value it applied now
  // would otherwise be overtaken by an older one still in the queue.
  if (threads_.mayCallEngineDirectly()) link_.landHandedOver();
}

void LiveProgram::reachEngineFor(int index) {
  if (isPosition(index) || threads_.mayCallEngineDirectly()) return;
  // The hand-over lands only when a block runs, and only what fits: while
  // the host renders nothing (suspended, or not yet resumed), or once the
  // queue runs short, this owner keeps the render out and calls the engine
  // directly for the rest of its ownership, after what it handed over.
  if (threads_.audioMayRun() && link_.handOverRoomForAValue()) return;
  // A thread that must not wait (the host's audio thread, between its
  // callbacks too) takes the engine only where no render runs; else it
  // hands over what fits, and a value that does not asks for a catch-up.
  const bool mayWait = threads_.mayWaitOnThisThread() && !threads_.onHostAudioThread();
  const bool held = mayWait ? (processLock_.acquire(), true) : processLock_.tryAcquire();
  if (!held) return;
  engineMark_.emplace(threads_, false);
  link_.landHandedOver();
}

void LiveProgram::letEngineGo() {
  if (!engineMark_) return;
  engineMark_.reset();
  processLock_.release();
  // An effect switched on meanwhile gets its lines from the worker, as from a callback.
  if (link_.engine().effectLinesNeedService()) worker_.requestService();
}

void LiveProgram::ownershipEnding() {
  if (ownerDepth_ > 1) {
    --ownerDepth_;
    recordMutex_.unlock();
    return;
  }
  for (;;) {
    applyWaitingValues();
    if (publishAll_.exchange(false, std::memory_order_relaxed)) publishValues();
    EditorNotices notices;
    takeEditorNotices(notices);
    letEngineGo();
    ownerDepth_ = 0;
    ownerThread_.store(0, std::memory_order_relaxed);
    recordMutex_.unlock();
    // What the editor asks as it hears a value may take the library lock,
    // which never waits while the record is owned.
    if (editor_ != nullptr)
      for (int n = 0; n < notices.count; ++n) editor_->setParameter(notices.index[n], notices.value[n]);
    // A value left while this thread let go, by a setter that found the
    // record still taken: applied here, unless another owner has it now.
    if (!slots_.anyWaiting() || !recordMutex_.try_lock()) return;
    recordOwnerships_.store(recordOwnerships_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    ownerDepth_ = 1;
    ownerThread_.store(pthread_self(), std::memory_order_relaxed);
    landHandedOverRequests();
  }
}

void LiveProgram::applyWaitingValues() {
  if (!record_ || !slots_.anyWaiting()) return;
  // Whatever thread this is, applying others' values never waits: a
  // position change goes to the worker.
  const NoWaitScope noWait(threads_);
  slots_.takeWaiting([this](int index, float value) {
    applyValue(index, value);
    if (isPosition(index) && !dispatch_.catchingUp()) positions_.onPresetPositionParameter(index, value);
    noteForEditor(index, value);
  });
}

void LiveProgram::applyValue(int index, float value) {
  parameterTable_.setValue(index, value, *record_);
  // Readers see a value at once, but a whole sound only when it is whole:
  // a rewrite publishes as it lets go.
  if (rewrites_ == 0) published_[index].store(parameterTable_.getValue(index, *record_), std::memory_order_relaxed);
  // Converting an internal value or a pulse width may change other values
  // of the record (a wave's band sets its width, a row's source is made valid).
  if (index >= kHostParameterCount || (index >= WIDTH_OSC1 && index <= WIDTH_OSC3))
    publishAll_.store(true, std::memory_order_relaxed);
  if (index < kHostParameterCount && index != FORMANT_LISTENER_X && index != FORMANT_LISTENER_Y &&
      !dispatch_.catchingUp())
    link_.engine().recordParameterChange(index, value);
  // A position change may load a preset: the caller hands it on once that may happen.
  if (isPosition(index)) return;
  reachEngineFor(index);
  dispatch_.convertParameter(*record_, index, value);
}

void LiveProgram::publishValues() {
  if (!record_) return;
  for (int index = 0; index < kValueCount; ++index)
    published_[index].store(parameterTable_.getValue(index, *record_), std::memory_order_relaxed);
}

void LiveProgram::noteForEditor(int index, float value) {
  if (editor_ == nullptr || index < 0 || index >= kValueCount) return;
  editorValues_[index] = value;
  editorWaiting_[index] = true;
  anyEditorWaiting_ = true;
}

void LiveProgram::takeEditorNotices(EditorNotices& notices) {
  notices.count = 0;
  if (!anyEditorWaiting_) return;
  anyEditorWaiting_ = false;
  for (int index = 0; index < kValueCount; ++index) {
    if (!editorWaiting_[index]) continue;
    editorWaiting_[index] = false;
    notices.index[notices.count] = index;
    notices.value[notices.count] = editorValues_[index];
    ++notices.count;
  }
}

void LiveProgram::takeUpWaitingValues() {
  // The owner that made this value wait may have let go before it was put:
  // then no one would apply it until the next owner comes.
  if (!slots_.anyWaiting()) return;
  const RecordLock record = tryLockRecord();
}

void LiveProgram::setParameter(int index, float value) { setParameter(index, value, Origin::Set); }

void LiveProgram::setParameter(int index, float value, Origin origin) {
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
  const bool position = isPosition(index);
  {
    // A position change may load a preset, which reads the library: its
    // lock comes before the record's.
    std::optional<lumo::presets::LibraryLock> libraryLock;
    if (position && threads_.mayWaitOnThisThread() && !ownedByThisThread()) libraryLock.emplace();
    const RecordLock record = tryLockRecord();
    if (!record) {
      // Never waits: the record's owner applies it before it lets go.
      slots_.putWaiting(index, value);
      takeUpWaitingValues();
      return;
    }
    if (origin == Origin::Set) {
      // Values left waiting were set before this one (an owner that sets
      // values of its own comes here nested).
      applyWaitingValues();
      slots_.noteSet(index, value);
    }
    applyValue(index, value);
    noteForEditor(index, value);
  }
  if (position && !dispatch_.catchingUp()) positions_.onPresetPositionParameter(index, value);
}

void LiveProgram::writeValuesSetSince(uint64_t since, ProgramRecord& record) {
  slots_.forEachSetSince(since, [&](int index, float value) { parameterTable_.setValue(index, value, record); });
}

void LiveProgram::writePublishedValues(ProgramRecord& record) {
  for (int index = 0; index < kValueCount; ++index)
    if (parameterTable_.storesValue(index)) parameterTable_.setValue(index, getParameter(index), record);
}

float LiveProgram::getParameter(int index) {
  if (!record_ || index < 0 || index >= kValueCount) return 0.0f;
  if (ownedByThisThread()) return parameterTable_.getValue(index, *record_);
  float waiting = 0.0f;
  if (slots_.peekWaiting(index, waiting)) return parameterTable_.storesValue(index) ? waiting : 0.0f;
  return published_[index].load(std::memory_order_relaxed);
}

const char* LiveProgram::formatParameterValue(int index) {
  const RecordLock record = lockRecord();
  displayText_[0] = '\0';
  if (record_ && record) formatDisplayText(parameterTable_, index, *record_, displayText_, sizeof displayText_);
  return displayText_;
}

void LiveProgram::resendParameter(int index) {
  if (!record_ || index < 0 || index >= kValueCount || !ownedByThisThread()) return;
  setParameter(index, parameterTable_.getValue(index, *record_), Origin::Resend);
}

void LiveProgram::resendProgram() {
  for (int index = 0; index < kHostParameterCount; ++index) setParameter(index, getParameter(index), Origin::Resend);
  dispatch_.setRepushing(true);
  for (int index = kFirstInternalParameter; index < kParameterIndexLimit; ++index)
    setParameter(index, getParameter(index), Origin::Resend);
  dispatch_.setRepushing(false);
}

void LiveProgram::catchUpWithRecord() {
  link_.landHandedOver();
  dispatch_.setCatchingUp(true);
  dispatch_.setRepushing(true);
  for (int index = 0; index < kHostParameterCount; ++index) setParameter(index, getParameter(index), Origin::Resend);
  for (int index = kFirstInternalParameter; index < kParameterIndexLimit; ++index)
    setParameter(index, getParameter(index), Origin::Resend);
  dispatch_.setRepushing(false);
  dispatch_.setCatchingUp(false);
}

// ---- Replacing the record ----

LiveProgram::PreparedLines::PreparedLines(LiveProgram& program, const ProgramRecord& record)
    : count_(program.link_.engine().prepareEffectLines(linedEffectsOf(record), handOvers_)) {}

LiveProgram::RecordRewrite::Held::Held(LiveProgram& program)
    : record(program.lockRecord()),
      silence(program.processLock_),
      direct(program.threads_, program.threads_.onRealTimeThread()) {}

LiveProgram::RecordRewrite::RecordRewrite(LiveProgram& program, const PreparedLines* lines, uint64_t since)
    : program_(program), lines_(lines), since_(since) {
  held_.emplace(program);
  ++program.rewrites_;
  program.publishAll_.store(true, std::memory_order_relaxed);
  // What other threads handed over before lands first, in order.
  program.link_.landHandedOver();
}

LiveProgram::RecordRewrite::~RecordRewrite() {
  // Values set while the new sound was read come after it.
  program_.slots_.forEachSetSince(since_, [this](int index, float value) {
    program_.applyValue(index, value);
    program_.noteForEditor(index, value);
  });
  CLumo& engine = program_.link_.engine();
  if (lines_ != nullptr) engine.takePreparedEffectLines(lines_->handOvers_, lines_->count_);
  program_.link_.landHandedOver();
  --program_.rewrites_;
  held_.reset();
  // Lines of another size, or for an effect nothing was prepared for: made
  // here, off every lock the audio thread meets, when this thread may wait
  // (a rewrite inside another leaves them to the outer one's end).
  if (!engine.effectLinesNeedService() || program_.ownedByThisThread()) return;
  if (program_.threads_.mayWaitOnThisThread())
    engine.serviceEffectLines();
  else
    program_.worker_.requestService();
}

}  // namespace lumo::plugin
