#pragma once
// Four-pole low-pass ladder with emphasis for every voice: four bilinear
// one-pole stages run at four sub-steps per sample with arctangent feedback,
// cutoff tuning tables, a slow random drift of the cutoff, a noise floor and a
// leak of the cutoff control into the audio that both grow with the emphasis.
// Cutoff modulation is summed in semitones and turned into a frequency ratio
// through the engine's semitone table.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/LogisticSequence.h"
#include "engine/dsp/SignalPort.h"
#include "engine/units/filter/LadderCoefficients.h"
#include "engine/units/filter/LadderKernel.h"
#include "engine/units/filter/LadderTuning.h"
#include "engine/dsp/PlainPaths.h"

// Parameter record of the filter, filled by the engine before init and before
// every setParam.
struct FilterMessage {
  int32_t voiceCount = 0;
  int32_t blockLength = 0;
  int32_t historyLength = 0;
  int32_t voice = 0;
  int32_t voiceState = 0;
  float cutoff = 0.0f;  // Hz
  float emphasis = 0.0f;
  float wheelDepth = 0.0f;
  float contourAmount = 0.0f;
  float driftRate = 0.0f;
  float driftAmount = 0.0f;
  const float* semitoneTable = nullptr;  // engine/dsp/SemitoneTable.h; null: the filter builds its own
  int32_t semitoneCount = 0;
};

class CLadderFilter {
 public:
  // setParam ids.
  static constexpr int kMsgCutoffEmphasis = 3;
  static constexpr int kMsgVoiceState = 4;
  static constexpr int kMsgContourAmount = 6;
  static constexpr int kMsgWheelDepth = 7;
  static constexpr int kMsgVoiceCount = 8;
  static constexpr int kMsgFreeRunningOn = 9;
  static constexpr int kMsgFreeRunningOff = 10;
  static constexpr int kMsgDrift = 11;

  // Input kinds of connectInput / disconnectInput.
  static constexpr int kInputModulationMix = 16;
  static constexpr int kInputContour = 18;
  static constexpr int kInputCutoff = 20;
  static constexpr int kInputEmphasis = 21;
  static constexpr int kInputAudio = 23;

  static constexpr int kSlots = 6;  // cutoff and emphasis modulation slots per voice

  CLadderFilter() = default;
  ~CLadderFilter() { freeBuffers(); }
  CLadderFilter(const CLadderFilter&) = delete;
  CLadderFilter& operator=(const CLadderFilter&) = delete;

  [[nodiscard]] int init(const FilterMessage& setup, int sampleRate);
  void setSampleRate(float fs);
  int setParam(const FilterMessage& message, int id);
  // The state a voice-state message for `voice` finds: sent again, that
  // state changes nothing. -1 when such a message would change more.
  int32_t heldVoiceState(int voice) const { return voiceState_[std::clamp(voice, 0, lumo::engine::kMaxVoices - 1)]; }
  // Bit v: voice v takes its next block at its values, with nothing to
  // smooth from (a new sound began, or it settled, and it has not rendered since).
  uint32_t voicesStartingAfresh() const { return startingVoices_; }

  void render();
  void freeBuffers();
  // All notes off: every voice's ladder at rest and its output silent. A
  // ladder left ringing (self-oscillating at full emphasis) would start the
  // next note, of whatever sound, at its level.
  void clear();
  // A new sound, after all notes off and after its settings: the drift and
  // the noise floor start over, as in a new filter, and each voice's first
  // block of the sound starts at the cutoff it is sent and at its
  // modulation, with nothing before to glide or ramp from: neither the
  // cutoff its last note left nor a start value that the sound's first
  // blocks would be heard gliding away from.
  void startNewSound();
  // The voices of `voices` (bit v: voice v), silent now, start their next
  // block as after a new sound: their ladders at rest, at the cutoff they
  // are sent and at their modulation, with nothing before to glide or ramp
  // from. (A voice's ladder otherwise resumes where its last note left it:
  // silent behind a closed amplifier, but ringing into the next note.)
  void settleVoices(uint32_t voices);

  int connectInput(int kind, SignalPort* port, int voice, int sourceId);
  int connectAudioInput(SignalPort* port, int voice);
  void disconnectInput(int kind, int voice, int sourceId);
  SignalPort* getOutputPort(int voice);
  void releaseOutputPort();

  // Read-only views for the engine and for tests.
  bool inUse() const { return inUse_; }
  int voiceCount() const { return voiceCount_; }
  bool freeRunning() const { return freeRunning_ != 0; }
  float targetCutoff(int voice) const { return targetCutoff_[voice]; }
  float smoothedCutoff(int voice) const { return smoothedCutoff_[voice]; }
  float emphasis(int voice) const { return emphasis_[voice]; }
  float contourDepth(int voice) const { return contourDepth_[voice]; }
  float modulationMixDepth(int voice) const { return modulationMixDepth_[voice]; }
  float previousModulation(int voice) const { return previousModulation_[voice]; }
  // The cutoff modulation (semitones) of the last block of the voice rendered last.
  const float* lastModulation() const { return modulation_.get(); }
  // The last block's samples of a group of lanes (the k-th eight voices
  // rendered, in voice order): coefficients as the set-up made them, inputs
  // replaced by the ladder's outputs.
  const lumo::engine::ladder::LaneSample* groupSamples(int group) const {
    return laneSamples_.get() + group * blockLength_;
  }

  // Effective emphasis after modulation, with the control leak and noise level
  // that go with it.
  struct Imperfections {
    float emphasis;
    float leak;
    float noiseLevel;
  };
  static Imperfections imperfectionsFor(float emphasis, float modulationSum);

  // Samples between two look-ups of the tuning while the cutoff moves (the
  // ones between lie on a straight line); 1 looks up every sample.
  static constexpr int kTuningStride = 4;

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // The tuning looked up every `stride` samples (1: every sample).
  void setTuningStride(int stride) { tuningStride_ = stride < 1 ? 1 : stride; }
  // Idle lanes of a group are zeroed once when their voice leaves, and the
  // ladder skips the idle half (or more) of the last group. Off, the plain
  // path: idle lanes are zeroed every block and every lane runs.
  void setIdleLaneShortcuts(bool on) { idleLaneShortcuts_ = on; }
  // A block whose cutoff modulation rests computes its coefficients once
  // and gives them to every sample. Off, the plain path: every sample
  // computes its own (the same values).
  void allowRestingCoefficients(bool on) { restingCoefficients_ = on; }
  // The output samples are converted four lanes at a time and handed to the
  // voices in tiles of four. Off, the plain path: voice by voice, sample by
  // sample (the same values).
  void allowLaneWiseOutput(bool on) { laneWiseOutput_ = on; }
  // While the cutoff glides slowly and straight through a whole chunk of a
  // block (a long decay), the tuning is looked up at the chunk's ends only,
  // a straight line between (with a stride above 1). Off: every stride-th
  // sample.
  void allowWholeChunkLines(bool on) { wholeChunkLines_ = on; }
  // A voice's tuning rows are kept while its emphasis stays. Off, the plain
  // path: the rows are made every block (the same rows).
  void allowKeptRows(bool on) { keptRows_ = on; }
  // The coefficients and inputs of a group's voices are computed side by
  // side, eight lanes at a time, from what each voice's set-up gathers, the
  // straight lines between look-ups take their fractions from a table and
  // the noise floor's values for the next block are drawn while the ladder
  // runs. Off, the plain path: voice by voice, the noise drawn as it is used
  // (the same values; set it before the first render: values drawn ahead are
  // dropped).
  void allowGroupCoefficients(bool on) {
    groupCoefficients_ = on;
    fractionTable_ = on;
    noiseAheadBegin_ = noiseAheadEnd_ = 0;
  }

  struct VoiceInputs {
    SignalPort* audio = nullptr;
    SignalPort* contour = nullptr;
    SignalPort* modulationMix = nullptr;
    SignalPort* cutoff[kSlots] = {};
    int32_t cutoffSource[kSlots] = {-1, -1, -1, -1, -1, -1};
    SignalPort* emphasis[kSlots] = {};
    int32_t emphasisSource[kSlots] = {-1, -1, -1, -1, -1, -1};
  };

  void setDefaults();
  float* outputBuffer(int voice) const { return outputs_.get() + voice * (blockLength_ + historyLength_); }
  void zeroOutput(int voice);
  void advanceDrift();
  // The block's cutoff modulation into modulation_; whether it rests (every
  // sample the same).
  bool buildCutoffModulation(int voice);
  float sumEmphasisModulation(int voice) const;
  // The start of a voice's set-up for a block: drift, cutoff, history,
  // imperfections, cutoff modulation (into modulation_) and tuning rows.
  struct VoiceSetUp {
    const float* input;
    Imperfections imperfections;
    float base;  // the smoothed cutoff the modulation scales
    bool constantModulation;
  };
  VoiceSetUp beginVoice(int voice);
  // Where tuned values go: sample j at index j * stride of each array.
  struct TunedRun {
    float* gain;
    float* scale;
    float* w;
    int stride;
    void set(int j, const lumo::engine::ladder::TunedValues& tuned) const {
      gain[j * stride] = tuned.inputGain;
      scale[j * stride] = tuned.feedbackScale;
      w[j * stride] = tuned.cutoffRadians;
    }
  };
  static constexpr int kChunk = 64;  // samples tuned in one run
  // Inline: called per sample.
  __attribute__((always_inline)) inline lumo::engine::ladder::TunedValues tuningAt(const float* m, int j, float base,
                                             const lumo::engine::ladder::EmphasisRows& rows) const;
  void tuneChunk(const float* m, int length, float base, const lumo::engine::ladder::EmphasisRows& rows,
                 const TunedRun& run) const;
  void prepareVoice(int voice, lumo::engine::ladder::LaneSample* samples, int lane);
  void stageVoice(int voice, lumo::engine::ladder::LaneStage* stage, double* inputs, int lane,
                  lumo::engine::ladder::LaneConstants& constants);
  // x0 of every sample of the block into out[0..N): the input (0 where it is
  // not finite) plus, with emphasis, the noise floor and the leak of the
  // modulation in modulation_.
  void writeInputs(const float* input, const Imperfections& imperfections, double* out);
  // The next n values of the noise floor into out[0], out[stride], ...: those
  // drawn ahead first, then from the sequence.
  void takeNoise(double* out, int n, int stride);
  // Sets the kernel's side sequence to draw about as many values ahead as
  // this block took; keepNoiseAhead keeps what it drew.
  void planNoiseAhead(lumo::engine::ladder::SideSequence& side);
  void keepNoiseAhead(const lumo::engine::ladder::SideSequence& side);
  // A group of up to kLanes voices: their ladder state into the lanes (idle
  // lanes get zeros) before the ladder runs, the state and samples back after.
  void loadGroup(const int* voices, int count, lumo::engine::ladder::LaneSample* samples,
                 lumo::engine::ladder::LaneState& state, uint32_t& zeroedLanes);
  void storeGroup(const int* voices, int count, const lumo::engine::ladder::LaneSample* samples,
                  const lumo::engine::ladder::LaneState& state);

  float sampleRate_ = 44100.0f;
  int blockLength_ = 0;
  int historyLength_ = 0;
  int voiceCount_ = 0;
  int32_t freeRunning_ = 0;
  int userCount_ = 0;
  bool inUse_ = false;
  bool needsClear_ = false;
  int tuningStride_ = kTuningStride;
  bool idleLaneShortcuts_ = true;
  bool restingCoefficients_ = true;
  bool laneWiseOutput_ = true;
  bool wholeChunkLines_ = true;
  bool keptRows_ = true;
  bool groupCoefficients_ = true;
  bool fractionTable_ = true;
  // Per group of lanes: the lanes whose samples are known to be all zeros.
  uint32_t zeroedLanes_[(lumo::engine::kMaxVoices + lumo::engine::ladder::kLanes - 1) /
                        lumo::engine::ladder::kLanes] = {};

  lumo::engine::LogisticSequence driftSequence_{0.1, 1.0};
  float drift_ = 0.0f;             // smoothed drift
  float driftRate_ = 0.000002f;
  float driftAmount_ = 1.0f;
  lumo::engine::LogisticSequence noiseSequence_{0.1, 0.999};  // the noise floor
  // Values of the noise floor's sequence drawn ahead, [begin, end) not yet
  // taken (noiseSequence_ stands after them); taken counts this block's
  // (drawn ahead or not).
  lumo::engine::EngineArray<double> noiseAhead_;  // kMaxVoices * N
  int noiseAheadBegin_ = 0;
  int noiseAheadEnd_ = 0;
  int noiseTaken_ = 0;

  lumo::engine::EngineArray<float> modulation_;  // M, semitones, N + H floats
  lumo::engine::EngineArray<float> outputs_;     // 32 buffers of N + H floats
  lumo::engine::EngineArray<float> ownSemitoneTable_;
  const float* semitoneTable_ = nullptr;
  lumo::engine::EngineArray<lumo::engine::ladder::LaneSample> laneSamples_;  // N per group of voices
  lumo::engine::EngineArray<lumo::engine::ladder::LaneStage> laneStage_;      // N, one group at a time
  lumo::engine::EngineArray<double> laneInputs_;  // kLanes rows of N inputs, one group at a time

  // Per voice.
  double stageInput_[4][lumo::engine::kMaxVoices] = {};   // u1..u4
  double stageOutput_[4][lumo::engine::kMaxVoices] = {};  // y1..y4
  double input1_[lumo::engine::kMaxVoices] = {};          // x1
  double input2_[lumo::engine::kMaxVoices] = {};          // x2
  float emphasis_[lumo::engine::kMaxVoices] = {};
  // The tuning rows of each voice and the emphasis they were made for (NaN:
  // none yet); made again only when the emphasis changes.
  lumo::engine::ladder::EmphasisRows rows_[lumo::engine::kMaxVoices];
  float rowsEmphasis_[lumo::engine::kMaxVoices] = {};
  float targetCutoff_[lumo::engine::kMaxVoices] = {};
  float smoothedCutoff_[lumo::engine::kMaxVoices] = {};
  float contourDepth_[lumo::engine::kMaxVoices] = {};
  float modulationMixDepth_[lumo::engine::kMaxVoices] = {};
  float previousModulation_[lumo::engine::kMaxVoices] = {};
  int32_t voiceState_[lumo::engine::kMaxVoices] = {};
  // Bit v: voiceState_[v] is active; voice v rendered (was active or free
  // running) in the last block it was counted in.
  uint32_t activeVoices_ = 0;
  uint32_t renderedBefore_ = 0;
  // Bit v: voice v has not rendered since the new sound began (startNewSound).
  uint32_t startingVoices_ = 0;
  SignalPort ports_[lumo::engine::kMaxVoices];
  VoiceInputs inputs_[lumo::engine::kMaxVoices];
};
