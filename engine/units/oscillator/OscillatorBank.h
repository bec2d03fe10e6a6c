#pragma once
// One voltage-controlled oscillator for all voices: saw, pulse with width,
// triangle and triangle-saw, band-limited by steps inserted at every
// discontinuity at a resolution of one tick (1/OS sample). Each voice is
// generated ahead of what is delivered, so an event can be held back D
// samples, fired, and its step reach into samples that are not out yet.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/units/oscillator/BandLimitedStep.h"
#include "engine/units/oscillator/OscillatorMessage.h"
#include "engine/dsp/LogisticSequence.h"
#include "engine/units/oscillator/OscillatorRandom.h"
#include "engine/units/oscillator/OscillatorStretch.h"
#include "engine/units/oscillator/OscillatorVoice.h"
#include "engine/dsp/SignalPort.h"
#include "engine/dsp/PlainPaths.h"

class COscillatorBank {
 public:
  COscillatorBank();
  ~COscillatorBank();
  COscillatorBank(const COscillatorBank&) = delete;
  COscillatorBank& operator=(const COscillatorBank&) = delete;

  // Allocates for the record's voice count (at most 32); 0, or 1 after freeing on failure.
  [[nodiscard]] int init(const OscillatorMessage& setup, int32_t sampleRate, int32_t bankNumber);
  void setSampleRate(float sampleRate);
  int setParam(const OscillatorMessage& message, int32_t id);
  // The waveforms (kMsgWaveforms) for voices 0 to voices - 1, as setParam
  // gives them to each in turn.
  void setWaveformsForVoices(const OscillatorMessage& message, int voices);
  void render();
  // Every voice's waveform gains at their targets and its generator started
  // over at its next render, with the bank's sequences as a new bank has
  // them (EngineUnit::startNewSound).
  void startNewSound();

  SignalPort* getOutputPort(int32_t kind, int32_t voice);
  void releaseOutputPort(int32_t kind, int32_t voice);
  int connectInput(int32_t kind, SignalPort* port, int32_t voice, int32_t sourceId);
  void disconnectInput(int32_t kind, int32_t voice, int32_t sourceId);

  int32_t getBlockLength() const { return lumo::engine::kBlockLength; }
  int32_t getHistoryLength() const { return historyLength_; }
  const float* getSineTable() const { return sineTable_; }
  int32_t getSineTableSize() const { return sineCount_; }
  void freeBuffers();

  // Read-only views for tests and diagnostics.
  const lumo::engine::BandLimitedStep& stepTable() const { return *step_; }
  const lumo::engine::osc::OscillatorVoice& voiceState(int voice) const;
  float bendRangeSemitones() const { return bendRange_; }
  float semitonesToRatio(float semitones) const;

  // The triangle's two rings per voice (the zero-mean pulse it sums and its
  // output) exist only while some voice's triangle is on, when an engine
  // lends them: lendTriangleRings() before init. A standalone bank owns them.
  // Without them a voice plays its other waveforms and its triangle is
  // silent; when they come, every voice whose triangle is on restarts.
  void lendTriangleRings() { triangleRingsLent_ = true; }
  std::size_t triangleRingFloats() const { return static_cast<std::size_t>(kTriangleRings) * lumo::engine::osc::kRingSize * static_cast<std::size_t>(maxVoices_); }
  // Render thread: takes a zeroed block of triangleRingFloats() (false when
  // the bank has its rings or the block is too small), lets it go again.
  bool attachTriangleRings(float* memory, std::size_t floats);
  void detachTriangleRings();
  bool hasTriangleRings() const { return triangleRings_ != nullptr; }
  // Render thread: true while some voice's triangle is on or still fading out.
  bool trianglesWanted();

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // Off: every sample takes the full per-sample path (the reference the
  // stretches between edges are checked against).
  void allowPlainRuns(bool allowed) { plainRunsAllowed_ = allowed; }
  // Off: the straight stretches of a plain run go through the portable
  // loop instead of the AVX-512 one (the same samples). Off by itself where
  // the processor lacks AVX-512.
  void allowWideStretches(bool allowed) { wideStretches_ = allowed && lumo::engine::osc::wideStretchesAvailable(); }
  // Off: the thresholds are computed again at every period update, also
  // when the period's whole ticks and the width did not change.
  void allowPeriodReuse(bool allowed) { periodReuseAllowed_ = allowed; }
  // Off: a step reads every OS-th point of the table in order instead of
  // one row of the table by tick phase (the same values).
  void allowStepRows(bool allowed) { stepRowsAllowed_ = allowed; }
  // Off: every voice up to the count is visited each block, also one that is
  // idle and stopped (it has nothing to do); on, such voices are passed over
  // by bits kept as their states change.
  void allowIdleSkips(bool allowed) { idleSkipsAllowed_ = allowed; }
  // Off: every voice's rings, histories and ports are written at init (and
  // now); on, rings and histories keep the zeros they were allocated with
  // until their voice first renders, a sync port until it is taken, so the
  // pages of a voice never played are never touched.
  void allowLazyClears(bool allowed);

  // Off: the saw ring's block read two blocks before is zeroed at once,
  // after the read; on, it is zeroed later, in the block whose generator
  // (or a step ahead of it) first reaches it, so that the generator finds
  // those lines in the cache, just written, instead of fetching them again.
  void allowDeferredSawClears(bool allowed);

  // Off: a voice's waveform flags are worked out again every block, also
  // when its gains are at their targets and nothing changed them since.
  void allowSettledWaves(bool allowed) { settledWavesAllowed_ = allowed; }

  // Off: every waveform message has the voices looked over again for
  // trianglesWanted, also one that leaves its voice's triangle as it was.
  void allowTriangleCheckSkips(bool allowed) { triangleCheckSkipsAllowed_ = allowed; }

  using Voice = lumo::engine::osc::OscillatorVoice;
  struct Fire;
  static constexpr int kTriangleRings = 2;  // C and Dt

  void pointTriangleRings(float* memory);
  // Drift, restart phases, jitter and dither from the start of their sequences.
  void startSequences();
  static bool triangleWanted(const Voice& v) {
    return v.gainTarget[lumo::engine::osc::kTriangle] != 0.0f || v.gain[lumo::engine::osc::kTriangle] != 0.0f;
  }

  void chooseStepTable();
  void computeCoefficients();
  // The clears below run when a voice starts, stops or restarts: marked cold,
  // their code lies apart from the voice's flattened block.
  [[gnu::cold]] void clearVoice(Voice& v);
  void clearVoiceState(Voice& v);
  void readySyncPort(Voice& v);
  [[gnu::cold]] void clearVoiceRings(Voice& v);
  void clearIfUntouched(Voice& v) {
    if ((untouchedVoices_ & bitOf(v)) != 0) clearVoiceRings(v);
  }
  [[gnu::cold]] void clearRingsAhead(Voice& v);
  void clearSawBehind(Voice& v, int first);
  void zeroSawBefore(Voice& v, int reach);
  void zeroPendingSaw(Voice& v, int count);
  void resetVoice(Voice& v);
  void renderVoice(int index);
  void updateEnabledFlags(Voice& v);
  void generateVoice(Voice& v);
  void generateBlock(Voice& v);
  bool runsPlainly(const Voice& v) const;
  void plainRun(Voice& v, int& k, int& c, int& prev, int& h);
  template <bool kSaw, bool kPulse>
  int plainSamples(Voice& v, double theta, int room, int at) const;
  void prefetchStepRows(uint32_t voices) const;
  // The bit of a voice, and the bits of the voices with their state active
  // and of the started ones kept up to date.
  uint32_t bitOf(const Voice& v) const { return uint32_t{1} << (&v - voices_.get()); }
  int32_t* ownTicks(const Voice& v) const;
  int32_t* untakenTicks() const;
  void keepStateBit(const Voice& v) {
    activeVoices_ = v.state == VOICE_ACTIVE ? activeVoices_ | bitOf(v) : activeVoices_ & ~bitOf(v);
  }
  bool phaseAndEvents(Voice& v, int& k, int& c, int& prev, int& h);
  void applyEvent(Voice& v, const Fire& fire, int& k, int& c, int& prev, int& h);
  // Not inlined: an edge adds its steps from five places, and five copies of
  // the step's loops in the flattened block cost more in instruction cache
  // than the calls.
  [[gnu::noinline]] void addStep(float* ring, double height, int32_t stepCentre, int32_t tick, int c) const;
  void takeWaveforms(Voice& v, const OscillatorMessage& message);
  void triangleStep(Voice& v, int c, int h, int& q, float sawMix);
  bool controlUpdate(Voice& v, int k);
  void updatePeriod(Voice& v);
  void computePeriod(Voice& v);
  void centreLevels(Voice& v);
  void buildPitchModulation(Voice& v);
  void periodJitter(Voice& v, double& jump, double& levelStep);
  void writeVoiceOutput(Voice& v);
  void writeWave(Voice& v, int waveform, const float* ring, float sign, bool add, float flushBelow,
                 bool zeroSawBehind);
  [[gnu::cold]] void writeDither(Voice& v);  // only the few blocks after a bank fell silent
  float pitchAt(int k) const { return pitch_[static_cast<std::size_t>(historyLength_ + k)]; }
  Voice& voiceAt(int index) { return voices_[static_cast<std::size_t>(index)]; }
  const Voice& voiceAt(int index) const { return voices_[static_cast<std::size_t>(index)]; }

  // Rates and tables.
  float sampleRate_ = 44100.0f;
  float samplesPerMs_ = 44.1f;
  double tickRate_ = 44100.0 * 512.0;
  const lumo::engine::BandLimitedStep* step_ = nullptr;
  int32_t historyLength_ = lumo::engine::kHistoryLength;
  int32_t latency_ = 2 * lumo::engine::kBlockLength;  // L

  const float* sineTable_ = nullptr;
  int32_t sineCount_ = 0;
  const float* semitones_ = nullptr;
  lumo::engine::EngineArray<float> ownSine_;
  lumo::engine::EngineArray<float> ownSemitones_;

  // Bank state.
  int32_t maxVoices_ = 0;
  int32_t voiceCount_ = 0;
  int32_t bankNumber_ = 1;
  int readPosition_ = 0;  // p
  int32_t users_ = 0;
  bool clearWhenIdle_ = false;
  bool freeRunning_ = false;
  bool singleOscillator_ = false;
  bool vco3Levels_ = false;
  bool lowFrequency_ = false;
  float bendRange_ = 12.0f;
  float pwmSum_ = 0.0f;
  bool pitchBlockConstant_ = true;
  bool plainRunsAllowed_ = true;
  bool wideStretches_ = lumo::engine::osc::wideStretchesAvailable();
  bool periodReuseAllowed_ = true;
  bool stepRowsAllowed_ = true;
  bool idleSkipsAllowed_ = true;
  bool lazyClearsAllowed_ = true;
  bool settledWavesAllowed_ = true;
  bool deferredSawClearsAllowed_ = true;
  uint32_t blockCount_ = 0;  // blocks the bank has rendered (read position moves)
  uint32_t activeVoices_ = 0;   // state VOICE_ACTIVE
  uint32_t startedVoices_ = 0;  // started
  // Voices whose rings and histories still hold the zeros of their
  // allocation. Only the voice itself reads them: it clears them when it
  // first renders.
  uint32_t untouchedVoices_ = 0;
  // Sync ports never taken since init: they hold zeros, and nobody reads them.
  // Nor their voices' ticks: until its port is first taken, a voice writes its
  // ticks into one ring all such voices share, which stays in the cache.
  uint32_t untakenSyncPorts_ = 0;
  bool triangleRingsLent_ = false;
  bool trianglesWanted_ = false;
  bool trianglesChanged_ = true;  // trianglesWanted_ is to be found again
  bool triangleCheckSkipsAllowed_ = true;
  float* triangleRings_ = nullptr;  // C and Dt of every voice; nullptr: the scratch pair
  float* triangleScratch_ = nullptr;  // one C and Dt that every voice writes while none are here
  float gainCoefficient_ = 0.0f;   // 50 ms
  float widthCoefficient_ = 0.0f;  // 0.4 ms
  float dcCoefficient_ = 0.0f, dcCoefficientLow_ = 0.0f;
  float driftStep_ = 0.000002f;
  float driftAmount_ = 1.0f;
  int32_t ditherCountdown_ = 3;
  lumo::engine::LogisticSequence restart_;  // restart phases and dither
  lumo::engine::LogisticSequence jitter_;   // period jitter
  float jitterValue_ = 0.0f;
  lumo::engine::osc::DriftSource drift_;

  // Storage (allocated by init only).
  lumo::engine::EngineArray<Voice> voices_;
  lumo::engine::EngineArray<float> floatStore_;
  lumo::engine::EngineArray<int32_t> intStore_;
  lumo::engine::EngineArray<float> triangleStore_;  // own rings of a standalone bank, and the scratch pair
  lumo::engine::EngineArray<float> pitch_;  // H + N: pitch offsets in semitones, history in front
};
