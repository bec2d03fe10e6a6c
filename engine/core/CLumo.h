#pragma once
// CLumo, the synthesis engine: owns every sound unit, renders stereo audio in
// fixed blocks of 44 samples for up to 32 voices, takes numbered messages and
// host audio input, and reports to the editor through an AKMessageQueue.
//
// Threads
// - Render thread (the host's audio thread): renderReplacing,
//   renderAccumulating, renderFrames, pushAudioInput, handleMessage,
//   allNotesOff, clearState. Nothing on this path allocates, locks or does I/O.
// - Set-up (no rendering running yet, e.g. the plug-in's constructor): init,
//   freeBuffers, connectModulation / disconnectModulation, handleMessage.
// - Any other thread (GUI, preset loads, sound map) while the render thread
//   may be inside the engine: postMessage, postConnectModulation and
//   postDisconnectModulation (and their forms for every voice). They are
//   handed over lock-free and applied at the start of the next 44-sample
//   block, in the order posted; posting never allocates, maps memory or
//   waits. Items of one queue land in the order their posters claimed their
//   slots: a poster stalled between claim and publish holds back those
//   after it, so a caller that also calls handleMessage directly lets only
//   one poster at a time post (the plug-in: the owner of its record), and
//   drains the queue before its direct calls. Notes from a thread that is
//   no such poster go by postNote, a queue of their own. serviceEffectLines
//   and prepareEffectLines (the provider: a thread
//   that may wait and allocate) allocate and free the memory of the chorus's
//   and the delay's lines, which exist only while switched on, and of the
//   soft clippers' histories, which exist only while clipping; the lines
//   reach the render thread in a slot of each effect's own, not the queue.
//   A caller that knows the render thread is not inside the engine (before
//   the host starts processing, or while the plug-in's process lock keeps the
//   audio callback out of the engine) may call handleMessage and the
//   connection calls directly instead.
// - The editor's accessors (getVoiceGate, editorQueue().pop, ...) read
//   without locking and accept a stale value.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "engine/core/AKMessageQueue.h"
#include "engine/core/Arpeggiator.h"
#include "engine/core/EffectLineMemory.h"
#include "engine/core/EngineMessage.h"
#include "engine/core/EngineUnits.h"
#include "engine/core/EngineVoice.h"
#include "engine/dsp/Allocation.h"
#include "engine/units/motion/IAutomationRecorderEvent.h"
#include "engine/dsp/ModulationIds.h"
#include "engine/core/MotionFormantSettings.h"
#include "engine/core/NoteFifo.h"
#include "engine/core/RandomSources.h"
#include "engine/dsp/LogisticSequence.h"
#include "engine/dsp/SignalPort.h"
#include "engine/dsp/MpscQueue.h"
#include "engine/dsp/PlainPaths.h"

class CLumo : public IAutomationRecorderEvent {
 public:
  static constexpr int kInputFifoLength = 8192;
  static constexpr int kEditorQueueCapacity = 200;
  // Requests another thread may hand over between two blocks. A program is
  // applied directly while no render runs, never through the queue; a
  // message for every voice takes one request (every host parameter of the
  // plug-in set once takes 45).
  static constexpr int kPostedCapacity = 256;
  // Notes posted between two blocks (an on-screen keyboard's).
  static constexpr int kPostedNoteCapacity = 128;
  // Seconds the delay keeps its lines while its wet level rests at 0.
  static constexpr float kSilentDelayKept = 10.0f;
  static constexpr int kMotionTracks = lumo::engine::MotionTracksUnit::kTracks;
  // The pitch of oscillators without keyboard control.
  static constexpr float kFixedFrequency = lumo::engine::OscillatorsUnit::kFixedFrequency;
  // The rate init sets the units up at; the host's reaches them through MSG_SAMPLE_RATE.
  static constexpr float kStartSampleRate = 44100.0f;

  // Engine signal kinds served by engineSignal.
  enum EngineSignalKind {
    SIGNAL_GATE = 1,
    SIGNAL_EXPRESSION = 9,
    SIGNAL_MOD_WHEEL = 16,
    SIGNAL_VELOCITY = 17,
    SIGNAL_PRESSURE = 18,
    SIGNAL_PITCH_WHEEL = 19,
    SIGNAL_KEYBOARD = 22,
    SIGNAL_VOICE_POSITION = 29,
    SIGNAL_RANDOM_1 = 30,
    SIGNAL_RANDOM_2 = 31,
    SIGNAL_AMP_VCA_OUT = 32,
    SIGNAL_EXTERNAL_INPUT = 33,
  };

  CLumo();
  virtual ~CLumo();
  CLumo(const CLumo&) = delete;
  CLumo& operator=(const CLumo&) = delete;

  // ---- Life cycle ----
  // Allocates every buffer for 32 voices; reads only voiceCount, as the
  // number of output channels (1 or 2). 0 on success, 1 on allocation failure.
  [[nodiscard]] int init(const EngineMessage& setup);
  void setSampleRate(float fs);
  void freeBuffers();
  // Resets both envelopes of every voice, clears the effect buffers and the FIFOs' contents.
  void clearState();
  bool isReady() const { return ready_; }

  // ---- Messages ----
  // Applies a message at once (render thread, or before rendering starts).
  // Returns 0 for every type; unknown types do nothing.
  int handleMessage(EngineMessage& message, int32_t type);
  // The same to voices 0 to voices - 1 in turn (the message's voice field
  // is set for each), as handleMessage for each would; the types a host's
  // values send to every voice are taken by all voices at once.
  void handleMessageToVoices(EngineMessage& message, int32_t type, int voices);
  // Hand a message or a connection change to the render thread; safe from any
  // number of non-render threads. False when the hand-over queue is full (the
  // request is then not applied; the caller may retry once a block has run).
  [[nodiscard]] bool postMessage(const EngineMessage& message, int32_t type);
  [[nodiscard]] bool postConnectModulation(int source, int destination, int voice);
  [[nodiscard]] bool postDisconnectModulation(int destination, int source, int voice);
  // The same for voices 0 to voices - 1 in turn, as one request (a message's
  // voice field is set for each).
  [[nodiscard]] bool postMessageToVoices(const EngineMessage& message, int32_t type, int voices);
  [[nodiscard]] bool postConnectModulationForVoices(int source, int destination, int voices);
  [[nodiscard]] bool postDisconnectModulationForVoices(int destination, int source, int voices);
  // A note message (MSG_NOTE: code, note, velocity) from any thread, in a
  // queue of its own, applied after the requests at the next block. False
  // when that queue is full.
  [[nodiscard]] bool postNote(const EngineMessage& message);
  // True when the request queue has room for `requests` more at this
  // moment (exact for the one thread that posts at a time).
  bool postedRoomFor(int requests) const { return posted_.freeSlots() >= std::size_t(requests > 0 ? requests : 0); }
  // Releases every note and clears the sound state (render thread).
  void allNotesOff();
  // A new sound (a host's state restored, a preset loaded), after all notes
  // off and after its settings (render thread; MSG_NEW_SOUND orders it after
  // them): every setting that glides takes its target, what runs free
  // (oscillators, LFO, noise, test tone) starts over, and the glide from the
  // last note, its chord window, the voice rotation, the arpeggiator's steps
  // and a recording pass the sound before finished are gone. It then plays
  // as it does in a new engine, whatever played before.
  void startNewSound();
  // A whole sound applied while notes may sound (a morph), after its
  // settings (render thread; MSG_SETTLE_SILENT_VOICES orders it after them):
  // the voices that sound nothing now take its settings at once, so that
  // their next notes start at them; the sounding ones glide to them.
  void settleSilentVoices();
  // Applies every request posted so far, in order (render thread only, e.g.
  // before it re-sends state of its own that must land after them).
  void applyPostedRequests() { drainPostedRequests(); }
  // ---- Line memory of the chorus and the stereo delay (CLumoEffectLines.cpp) ----
  // The lines exist only while their effect is switched on (the delay: and
  // its wet level is above 0, or still gliding to 0), the soft clippers'
  // histories only while soft clip is on somewhere (LinedEffect
  // kLinedClippers; without them a clipper shapes each sample by the same
  // arctangent but unfiltered), the oscillators' triangle rings only while
  // some oscillator plays a triangle (kLinedTriangles; without them the
  // triangles are silent, and restart when the rings come). An effect
  // switched on by a message runs with silent lines until a provider calls
  // serviceEffectLines, which hands memory to every switched-on effect
  // without it (taken at the next block) and frees the memory of
  // switched-off effects. A whole program applied while no render runs has
  // its memory made first (prepareEffectLines) and given with it.
  void serviceEffectLines();
  // The provider side of a program about to be applied: blocks for the
  // effects of `effects` (bits 1 << LinedEffect) that have none out, of the
  // size each takes when switched on now; their number. Given to the engine
  // by takePreparedEffectLines once the program is applied (a block the
  // program does not switch on is given back and freed later).
  int prepareEffectLines(uint32_t effects, lumo::engine::LineHandOver (&prepared)[lumo::engine::kLinedEffectCount]);
  // Render thread, or while no render runs.
  void takePreparedEffectLines(const lumo::engine::LineHandOver* prepared, int count);
  // Any thread: true while serviceEffectLines has work to do. The plug-in
  // asks after its audio callbacks and wakes a thread of its own.
  bool effectLinesNeedService() const { return lineMemory_.needsProvider(); }
  // The chorus's and the delay's lines hold what their settings read at the
  // rate in use, with room to grow: a setting or a rate that reads further
  // (a synchronised delay time: a slower tempo) asks for larger lines, one
  // that reads much less for smaller ones, and the render thread moves the
  // lines onto them with the newest samples they hold. Until they arrive a
  // read beyond what the lines hold reads silence.
  // Inspection: bytes of line memory the engine owns (non-render thread),
  // whether an effect (LinedEffect) holds its lines, and the samples each
  // of the chorus's or the delay's lines holds (render thread).
  std::size_t effectLineBytes();
  bool effectHasLines(int effect) const;
  int32_t effectLineLength(int effect) const;
  // The chorus's and the delay's lines as long as their longest delay
  // whatever the settings (set-up only): the reference the sized lines are
  // compared with.
  void setEffectLinesAtFullLength(bool fullLength) { linesAtFullLength_ = fullLength; }
  // Number of 44-sample blocks rendered since init.
  int64_t renderedBlockCount() const { return renderedBlocks_; }

  // ---- Motion recorder and formant filter settings (CLumoMotionFormant.cpp) ----
  // Callable from any thread: the values are single atomics, and the motion
  // tracks take them at the next block boundary. A parameter change offered to
  // the recorder, an arm setting and a history clear count as events.
  void recordParameterChange(int index, float value);
  void setMotionCurve(int track, float* points);
  void clearMotionHistory();
  void setMotionRecorderOn(float value);
  void setMotionMarker(int track, int which, float value);
  void setMotionLoop(int track, float value);
  void setMotionQuantize(int track, int steps);
  void setMotionSpeed(int track, float value);
  void setMotionRead(int track, float value);
  void setMotionRecordArm(int track, float value);
  void setMotionAmount(int track, float value);
  // Point 0-4 a vowel (A, E, I, O, U), 5 and above the listening cursor.
  void setFormantPoint(int point, float x, float y);
  void setFormantPointX(int point, float value);
  void setFormantPointY(int point, float value);
  void setFormantMix(float value);
  void setFormantResonance(float value);
  void setFormantLfoRate(float value);
  void setFormantLfoOn(float value);
  void setFormantOn(int on);
  const MotionFormantSettings& motionFormantSettings() const { return motionFormant_; }

  // ---- Audio ----
  // Deliver at most `frames` frames (overwritten with the number delivered)
  // from the 44-sample blocks; `more` becomes 1 when frames remain buffered.
  // The caller repeats the call, advancing its buffers, for the rest of its block.
  int renderReplacing(float* left, float* right, int32_t& frames, int32_t& more);
  int renderAccumulating(float* left, float* right, int32_t& frames, int32_t& more);
  // True when a render call asking for `frames` frames renders a new block
  // first (the caller runs its once-per-block work before such a call).
  bool rendersBlockFor(int32_t frames) const;
  // Convenience: fills exactly `frames` frames by repeating renderReplacing.
  void renderFrames(float* left, float* right, int32_t frames);
  // Appends host input (right may be null for mono). Keep pushes below a few
  // thousand frames, interleaved with rendering; the FIFO holds 8192 samples
  // and drops the newest samples of a push that does not fit.
  void pushAudioInput(const float* left, const float* right, int32_t count);

  // ---- Signals and modulation ----
  SignalPort* engineSignal(int kind, int voice);
  int connectModulation(int source, int destination, int voice);
  void disconnectModulation(int destination, int source, int voice);
  SignalPort* modulationSource(int source, int voice);
  int wireModulation(int destination, SignalPort* port, int voice, int source);
  void unwireModulation(int destination, int voice, int source);
  void releaseModulationSource(int source, int voice);
  static int modulationSlotCount(int destination) { return lumo::engine::modulationSlotCount(destination); }
  // Source id held by a connection slot, -1 when empty or out of range.
  int connectionAt(int destination, int voice, int slot) const;
  void applyModWheelCurve(int voice, float x);
  void updateVoiceModulationWiring(int voice);
  void updateVoiceBendWiring(int voice);

  // ---- Editor side ----
  AKMessageQueue& editorQueue() { return *editorQueue_; }
  // Motion tracks 0..3 (any other number means track 3): quantisation steps
  // (0 off), the play history (32 voices x 10 curve points, newest first),
  // the record state (0 off, 1 armed, 2 recording).
  int32_t getMotionQuantize(int track) const;
  const float* getMotionPlayHistory(int track) const;
  // Audio thread: counts that move on when a track's play history may have
  // changed, and when a track wrote into the curve it records into.
  uint32_t getMotionPlayHistoryChanges(int track) const;
  uint32_t getMotionCurveWrites(int track) const;
  // Audio thread: moves on with every block that could change any of the
  // counts above (the tracks rendered, a history cleared, a parameter
  // offered); unchanged, none of them moved.
  uint32_t motionTrackChanges() const { return motionTrackChanges_; }
  int32_t getMotionRecordState(int track) const;
  // True once any track has shown new play positions (it stays true).
  bool hasMotionDisplayUpdate() const;
  // True once after a recording pass of the track ended; its new stop marker.
  bool takeFinishedRecording(int track, float& stopMarker);
  // Whether some track's finished pass waits to be taken: asked after every
  // host callback, one load answers for all four tracks.
  bool hasFinishedRecording() const { return finishedRecordings_.load(std::memory_order_relaxed) != 0; }
  const CMotionRecorderTrack& motionTrack(int track) const {
    return units_.motionTracks.tracks[track < 0 ? 0 : track > 3 ? 3 : track];
  }
  int getVoiceGate(int voice) const;
  bool takeExternalInputOverload();
  // A formant point (0-4 a vowel, above 4 the cursor); true once after each change.
  bool getFormantPoint(int point, float& x, float& y);
  // The radius of the formant cursor's circle around the centre; true.
  bool getFormantCursorRadius(float& radius) const;
  // The marker array the end of each recording pass is written into (start
  // markers 0..3, then stop markers 0..3). It must outlive the engine's
  // rendering: the plug-in gives its own, never an editor's.
  void setMarkerArray(float* markers) { markers_ = markers; }
  void recordingStarted(int track) override;
  void recordingStopped(int track, int parameter, int slot, float position) override;

  // ---- Inspection (tests, diagnostics) ----
  VoiceSnapshot inspectVoice(int voice) const;
  const COscillatorBank& oscillatorBank(int index) const {
    return units_.oscillators.banks[index < 0 ? 0 : index > 2 ? 2 : index];
  }
  const CFormantFilter& formantFilter() const { return units_.formant.unit; }
  // The voices the filter and the amplifier take afresh at their next block
  // (bit v: voice v): once rendered, a voice smooths its changes again.
  uint32_t filterVoicesStartingAfresh() const { return units_.filter.unit.voicesStartingAfresh(); }
  uint32_t amplifierVoicesStartingAfresh() const { return units_.amplifier.unit.voicesStartingAfresh(); }
  int voiceCount() const { return voiceCount_; }
  int keyboardMode() const { return keyboardMode_; }
  int heldCount() const { return heldCount_; }
  int keysDown() const { return keysDown_; }
  bool freeRunning() const { return freeRunning_; }
  float glideCoefficient() const { return glideCoefficient_; }
  float arpeggiatorStepMs() const { return arpeggiator_.stepMs(); }
  bool arpeggiatorOn() const { return arpOn_ != 0; }
  const Arpeggiator& arpeggiator() const { return arpeggiator_; }
  int droppedNoteEvents() const { return noteFifo_.droppedCount(); }
  int pendingNoteEvents() const { return noteFifo_.pending(); }
  int inputFifoWritePosition() const { return inputWrite_; }
  int inputFifoReadPosition() const { return inputRead_; }

  // ---- Voice assignment (also used by the arpeggiator) ----
  void noteOn(int note, int velocityIndex);
  void noteOff(int note, int velocity);
  void assignVoice(int note, int velocityIndex, int glideOrigin);
  void startVoice(int note, int voice, int fresh);
  void retargetVoice(int note, int voice);
  void releaseVoiceNote(int note, int velocity, int mode);

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // Off: the envelopes read every voice's gate every block, and every block
  // ends by lowering every voice's gate edges (the reference their passing
  // over unwritten gates is checked against).
  void allowGateWatch(bool allowed) {
    units_.envelopes.watchGateWrites(allowed ? gateWrites_ : nullptr);
    gateWatch_ = allowed;
  }
  // Off: every block goes through the output FIFO (the reference the blocks
  // rendered straight into the host's buffers are checked against).
  void allowDirectOutput(bool allowed) { directOutput_ = allowed; }
  // Off: the performance controls take a smoothing step every block, also at
  // rest (the reference the steps passed over at rest are checked against).
  void allowPerformanceRest(bool allowed) { performanceRest_ = allowed; }
  // Off: a clear zeroes the whole input FIFO (the reference the clear of
  // only its entries written since is checked against).
  void allowShortInputClears(bool allowed) { shortInputClears_ = allowed; }
  // Off: each voice's settings go to every unit, and its wheel-depth inputs
  // act, before the next voice updates (the reference of the units taking
  // all the block's voices in one call).
  void allowVoiceBatches(bool allowed) { voiceBatches_ = allowed; }
  // Off: a message for every voice goes to each voice in turn, through the
  // handler of one voice (the reference of the forms for all voices at once).
  void allowAllVoicesMessages(bool allowed) { allVoicesMessages_ = allowed; }

  // The message tables reach the engine's state directly; the motion tracks'
  // unit renders them through the engine (their settings live here).
  friend class lumo::engine::MotionTracksUnit;
  friend struct EngineMessageHandlers;
  friend struct UnitMessageHandlers;

  // Engine signal buffers: per voice, then shared.
  enum VoiceSignal { VS_VELOCITY, VS_PRESSURE, VS_KEYBOARD, VS_GATE, VS_POSITION, VS_RANDOM_1, VS_RANDOM_2, kVoiceSignalCount };
  enum GlobalSignal { GS_MOD_WHEEL, GS_EXPRESSION, GS_PITCH_WHEEL, GS_INPUT, kGlobalSignalCount };

  // A request handed from another thread to the render thread.
  struct PostedRequest {
    enum Kind : int32_t { MESSAGE, CONNECT, DISCONNECT };
    Kind kind;
    int32_t type;  // message type, or the source of a connection change
    int32_t destination;
    int32_t voice;
    int32_t voices;  // above 0: applied to voices 0 to voices - 1 in turn
    EngineMessage message;
  };
  struct PostedNote {
    int32_t code;
    int32_t note;
    int32_t velocity;
  };

  // Block loop (CLumoBlockLoop.cpp).
  void renderBlock(float* left, float* right);
  void drainPostedRequests();
  void publishVoiceGates();
  void takeNoteEvents();
  void readExternalInput();
  void smoothPerformanceControls();
  bool updateVoice(int v);
  void applyWheelDepthInputs(int v);
  float glideVoice(EngineVoice& voice, int v);
  void sumVoices(float* left, float* right);
  void addTestTone(float* left, float* right);
  void endBlockGates();
  int render(float* left, float* right, int32_t& frames, int32_t& more, bool accumulate);
  // The first n frames waiting in the output FIFO into (or onto) the buffers given.
  void takeFromOutputFifo(float* left, float* right, int n, bool accumulate);

  // Set-up helpers (CLumoInit.cpp).
  bool allocateSignalBuffers();
  void setupEnginePorts();
  void resetPerformanceState();
  void resetVoices();
  void makeDefaultConnections();
  void computeCoefficients();

  // Messages (CLumoMessages.cpp, CLumoUnitMessages.cpp).
  void handleNoteMessage(const EngineMessage& m);
  void releaseAllVoices();
  void recomputePitchFactors(int voice);
  void setVoiceCount(int count);
  void setKeyboardMode(int mode, int legato);
  void setArpeggiator(EngineMessage& m);
  void stepArpeggiator();  // CLumoArpeggiator.cpp

  // Line memory (CLumoEffectLines.cpp): providers under providerMutex_, the rest on the render thread.
  void provideEffectLines(int switchedOn);
  void receiveEffectLines(const lumo::engine::LineHandOver& handOver);
  // Every block a provider sent since the last call.
  void receiveSentEffectLines();
  void settleEffectLines();
  // The part of it the oscillators' waveforms decide (sent once per voice and bank).
  void settleTriangleRings();

  // Motion tracks at the block boundary (CLumoMotionFormant.cpp).
  void offerParameterChangesToTracks();
  void applyMotionSettings(int track);
  void applyChangedMotionSettings(int track);
  void applyMotionArmAndHistory(int track);
  template <class Count>
  void announceTrackChange(std::atomic<Count>& count);
  [[gnu::noinline]] void applyChangedArmAndHistory(int track, int32_t armRequests, int32_t generation);
  template <class T, class V>
  void storeMotionSetting(int track, std::atomic<T> MotionTrackSettings::*setting, V value);
  void renderMotionTracks();
  void setGlide(float glideTime, int glideSwitch);
  void forwardToUnits(EngineMessage& m, int32_t type);
  // The same for voices 0 to voices - 1 (at most 32), as forwardToUnits for
  // each in turn, the message's voice field set for each.
  void forwardToUnitsForVoices(EngineMessage& m, int32_t type, int voices);

  // Voice assignment helpers (CLumoVoiceAssign.cpp).
  void fillVelocityBuffer(int voice);
  // Closes voice v's gate.
  void resetGate(int v);
  int lowestFreeVoice() const;
  int heldNoteSlot(int note) const;

  // A source on (or off) a destination of one slot, as connectModulation
  // (disconnectModulation) would leave it, calling it only for a change.
  void routeSingleInput(int source, int destination, int voice, bool on);
  // Engine-owned modulation inputs (destinations 54..56).
  int addEngineInput(int list, SignalPort* port, int voice, int source);
  void removeEngineInput(int list, int voice, int source);

  // The unit list (CLumoUnits.cpp walks EngineUnits.cpp).
  void indexUnits();
  lumo::engine::EngineUnit* sourceUnit(int source) const;
  lumo::engine::EngineUnit* destinationUnit(int destination) const;
  int initUnits();
  void setUnitsSampleRate(float fs);
  void setUnitsVoiceCount(int count);
  void setUnitsFreeRunning(bool freeRunning);
  void sendVoicesToUnits(uint32_t updated);
  void renderStage(lumo::engine::UnitStage stage);
  void renderMasterBus(float* left, float* right, int summedVoices);
  void clearUnits();
  void freeUnitBuffers();
  // Inline: asked for every voice every block.
  bool amplifierEnvelopeFinished(int v) const { return units_.envelopes.generators[1].isFinished(v); }
  lumo::engine::UnitBlock unitBlock(int summedVoices = 0) const {
    return lumo::engine::UnitBlock{voiceCount_, activeVoices_, summedVoices};
  }
  const float* voiceOutput(int v) const;
  const float* pannerPositions(int v) const;  // per-sample pan of the voice, null for centred

  // ---- State ----
  bool ready_ = false;
  int outputChannels_ = 2;
  int voiceCount_ = lumo::engine::kMaxVoices;
  int blockLength_ = lumo::engine::kBlockLength;
  int historyLength_ = lumo::engine::kHistoryLength;
  float sampleRate_ = 44100.0f;
  int64_t delaySilentBlocks_ = 0;  // blocks the delay's wet level has rested at 0 (render thread)
  float sampleRateKHz_ = 44.1f;
  float inverseSampleRate_ = 1.0f / 44100.0f;

  // Tables built by init.
  // Shared by every engine of the process, read only (engine/core/EngineTables.h).
  const float* semitoneTable_ = nullptr;  // engine/dsp/SemitoneTable.h
  const float* sineTable_ = nullptr;
  float semitoneTableB_[120] = {};
  float velocityTable_[128] = {};

  // Signal buffers: per voice velocity, pressure, keyboard, gate, position,
  // random 1 and 2; then the global wheel, expression, pitch wheel and input.
  lumo::engine::EngineArray<float> signalMemory_;
  SignalPort voiceSignals_[lumo::engine::kMaxVoices][kVoiceSignalCount];
  SignalPort globalSignals_[kGlobalSignalCount];

  EngineVoice voices_[lumo::engine::kMaxVoices];

  // Performance state.
  float wheelTarget_ = 0.0f, wheel_ = 0.0f;
  float pitchWheelTarget_ = 0.0f, pitchWheel_ = 0.0f;
  float expressionTarget_ = 0.0f, expression_ = 0.0f;
  // The last smoothing step changed neither the wheel, the pedal nor the
  // pitch wheel: the next would not either, until a target or a coefficient
  // changes (each clears it).
  bool performanceAtRest_ = false;
  bool performanceRest_ = true;  // allowPerformanceRest
  float wheelCoefficient_ = 0.0f, pressureCoefficient_ = 0.0f;
  float pitchSmallCoefficient_ = 0.0f, pitchLargeCoefficient_ = 0.0f;
  float glideTime_ = 0.0f, glideCoefficient_ = 1.0f, glideRateBase_ = 1.0f;
  int32_t glideSwitch_ = 1;
  int32_t pedalToGlide_ = 0, pedalToRelease_ = 0;
  int32_t sustain_ = 0;
  float tune_ = 1.0f;
  int32_t bendSwitch_ = 0;
  float bendRange_ = 0.0f;
  int32_t keyboardFollowSwitch_ = 0;
  float keyboardFollowAmount_ = 0.0f;
  int32_t keyboardMode_ = 3;
  int32_t legatoMode_ = 0;
  bool freeRunning_ = false;
  float mixModulation_ = 0.0f;
  int32_t testTone_ = 0;
  double testTonePhase_ = 0.0;
  float driftAmount_ = 0.0f;
  float blockTimeMs_ = 44.0f / 44.1f;

  // Voice assignment.
  CNoteFifo noteFifo_;
  int32_t heldNotes_[128];
  int heldCount_ = 0;
  int soundingCount_ = 0;
  int rotationIndex_ = 0;
  int keysDown_ = 0;
  int chordWindow_ = 200;
  int blockCounter_ = 201;
  // The note a first glide starts from, before any note has played.
  static constexpr int kFirstGlideOrigin = 72;
  int lastNote_ = kFirstGlideOrigin;
  lumo::engine::LogisticSequence logistic_;  // random voice choice, drift and detune
  RandomPair randomPair_;
  int32_t arpOn_ = 0;
  Arpeggiator arpeggiator_;

  // Connections: source id per destination, voice and slot, -1 when empty.
  int8_t connections_[lumo::engine::kModulationDestinationCount][lumo::engine::kMaxVoices]
                     [lumo::engine::kMaxModulationSlots];

  // FIFOs.
  lumo::engine::EngineArray<float> inputFifo_;
  int inputRead_ = 0;
  int inputWrite_ = 0;
  bool inputPresent_ = false;
  // The FIFO comes zeroed and only pushes write it: entries from here on are
  // zero, and a clear zeroes only those before (a new instance's clears
  // touch none of its pages).
  int inputWrittenEnd_ = 0;
  bool shortInputClears_ = true;
  // The FIFO holds at most kOutputFifoLength frames, from outputRead_ on.
  // It has room for several times that, so that what is left after a
  // request moves to the front only now and then, when a block would not fit.
  static constexpr int kOutputFifoRoom = 4 * lumo::engine::kOutputFifoLength;
  lumo::engine::EngineArray<float> outputFifo_[2];
  int outputRead_ = 0;
  int outputFill_ = 0;
  bool directOutput_ = true;

  // Units: their objects, the list the engine walks, who owns which
  // modulation id, and the users of units that skip rendering while unused.
  EngineUnitSet units_;
  lumo::engine::EngineUnitList unitList_{nullptr, 0};
  lumo::engine::EngineUnit* unitObjects_[lumo::engine::kMaxEngineUnits] = {};  // of the list's entries
  // The units each block renders, gathered from the list by indexUnits.
  lumo::engine::UnitStagePlan stagePlans_[3];  // BeforeVoices, Voices, VoiceSum
  lumo::engine::EngineUnit* masterBus_[lumo::engine::kMaxEngineUnits] = {};
  int masterBusCount_ = 0;
  int8_t sourceOwner_[lumo::engine::kModulationSourceCount];
  int8_t destinationOwner_[lumo::engine::kModulationDestinationCount];
  lumo::engine::UnitUseState unitUse_;

  // Hand-overs.
  std::unique_ptr<AKMessageQueue> editorQueue_;
  // In the engine itself, not apart on the heap: their ends are written
  // every block, on the engine's own pages.
  MpscQueue<PostedRequest> posted_{kPostedCapacity};
  MpscQueue<PostedNote> postedNotes_{kPostedNoteCapacity};
  // Serialises the providers of line memory (they allocate under it); no
  // poster and never the render thread takes it.
  std::mutex providerMutex_;
  lumo::engine::EffectLineMemory lineMemory_;
  bool linesAtFullLength_ = false;
  float* markers_ = nullptr;
  int64_t renderedBlocks_ = 0;
  MotionFormantSettings motionFormant_;
  // What the tracks last took of their settings (render thread; the arm count
  // is also read by getMotionRecordState).
  struct AppliedMotionSettings {
    float startMarker = -1.0f;
    float stopMarker = 1.0f;
    float speed = std::numeric_limits<float>::quiet_NaN();  // the setting the track's speed was computed from
    std::atomic<int32_t> armRequests{0};
    int32_t historyGeneration = 0;
    // The settings' change count last taken; none taken before the first block.
    uint32_t changes = 0;
    bool taken = false;
  };
  AppliedMotionSettings appliedMotion_[kMotionTracks];
  uint32_t takenOffers_[MotionFormantSettings::kOfferedParameters] = {};
  uint32_t takenPublishedOffers_ = 0;
  uint32_t takenTrackChanges_ = 0;  // MotionFormantSettings::trackChanges when the tracks' settings were last taken
  bool trackSettingsTaken_ = false;
  int positionsVoiceCount_ = -1;  // the voice count the voices' positions were computed for
  // Raised whenever a voice's gate record is written (not for lowering its
  // trigger at the end of a block): the envelopes pass over voices at rest
  // whose gate is unwritten.
  uint32_t gateWrites_[lumo::engine::kMaxVoices] = {};
  uint32_t gatesEndedAt_[lumo::engine::kMaxVoices] = {};  // the counter at the last lowering of the edges
  bool gateWatch_ = true;
  bool voiceBatches_ = true;
  bool allVoicesMessages_ = true;
  uint32_t activeVoices_ = 0;  // one bit per voice whose state is active, set and cleared with the state
  std::atomic<uint32_t> finishedRecordings_{0};  // one bit per track
  uint32_t motionTrackChanges_ = 0;
  std::atomic<float> finishedStopMarker_[kMotionTracks] = {};
  std::atomic<int32_t> publishedGates_[lumo::engine::kMaxVoices] = {};  // read by the editor
};
