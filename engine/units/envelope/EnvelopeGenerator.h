#pragma once
// Attack-decay-sustain-release contour generator for up to 32 voices.
//
// Each segment is a one-pole step that aims past its goal: the attack aims
// above its peak and stops there, decay and release aim below their goal and
// stop at it. Times are time constants in milliseconds. The engine owns two
// generators: number 1 shapes the filter cutoff, number 2 the amplifier.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dsp/Allocation.h"
#include "engine/dsp/SignalPort.h"
#include "engine/dsp/PlainPaths.h"

// Settings record shared by both generators, filled by the engine.
struct EnvelopeMessage {
  int32_t voiceCount = lumo::engine::kMaxVoices;
  int32_t blockLength = lumo::engine::kBlockLength;
  int32_t envelopeNumber = 1;  // 1 filter envelope, 2 amplifier envelope (init only)
  int32_t historyLength = lumo::engine::kHistoryLength;
  int32_t unusedInt = 0;
  float attack = 1.0f;   // ms
  float decay = 1.0f;    // ms
  float release = 1.0f;  // only the sign is read: negative holds the voice at its sustain
  float unusedValue1 = 0.0f;
  float unusedValue2 = 1.0f;
  float sustain = 0.0f;  // level
  int32_t voice = 0;
};

class CEnvelopeGenerator {
 public:
  // setParam ids.
  static constexpr int kMsgVoiceCount = 52;
  static constexpr int kMsgVoiceReset = 53;
  static constexpr int kMsgSettings = 54;

  // Stage codes; the engine frees a voice when the amplifier envelope reports
  // kStageFinished or kStageIdle.
  static constexpr int kStageStart = 65;
  static constexpr int kStageAttack = 66;
  static constexpr int kStageDecay = 67;
  static constexpr int kStageSustain = 68;
  static constexpr int kStageRelease = 70;
  static constexpr int kStageFinished = 72;
  static constexpr int kStageIdle = 73;

  // Input kinds of connectGate / connectInput.
  static constexpr int kInputGate = 1;
  static constexpr int kInputSustain = 3;
  static constexpr int kInputAttack = 4;
  static constexpr int kInputDecay = 5;
  static constexpr int kInputLevel = 7;
  static constexpr int kSlotsPerInput = 6;

  CEnvelopeGenerator() = default;
  CEnvelopeGenerator(const CEnvelopeGenerator&) = delete;
  CEnvelopeGenerator& operator=(const CEnvelopeGenerator&) = delete;

  // Allocates the output buffers of 32 voices. Returns 0, or 1 after freeing
  // when an allocation fails or the setup's dimensions are unusable.
  [[nodiscard]] int init(const EnvelopeMessage& setup, int id, int sampleRate);
  void setSampleRate(float fs);
  int setParam(const EnvelopeMessage& message, int id);
  // The settings (kMsgSettings) for voices 0 to voices - 1, as setParam
  // gives them to each in turn.
  void setSettingsForVoices(const EnvelopeMessage& message, int voices);
  void setReleaseMode(int mode);
  // The mode, taken without clearing a hold: the settings that came with it
  // (a new sound's) already tell each voice whether it holds.
  void takeReleaseMode(int mode);
  void setSustainPedal(int value) {
    if (value != sustainPedal_) parkedAgain_ = 0;
    sustainPedal_ = value;
  }

  // Inline: the engine asks for every voice every block.
  int getStage(int voice) const { return !inUse_ || !validVoice(voice) ? kStageIdle : voices_[voice].stage; }
  // One bit per voice found at rest: isFinished is true for each of them.
  uint32_t restingVoices() const { return resting_; }
  bool isFinished(int voice) const {
    // A voice found at rest is idle: known without touching the voice.
    if (validVoice(voice) && (resting_ >> voice & 1) != 0) return true;
    const int stage = getStage(voice);
    return stage == kStageFinished || stage == kStageIdle;
  }

  void connectGate(int kind, SignalPort* port, int voice);
  void disconnectGate(int kind, int voice);
  // Returns 0 when wired, 1 when refused (full group, unknown kind, no port).
  int connectInput(int kind, SignalPort* port, int voice, int sourceId);
  void disconnectInput(int kind, int voice, int sourceId);

  // Counts a user; the generator renders only while it has users.
  SignalPort* getOutputPort(int voice);
  void releaseOutputPort();

  void render();
  void freeBuffers();

  // Counters, one per voice, that the gates' owner raises whenever it writes
  // a voice's gate record (lowering a trigger needs none). A voice at rest
  // whose counter has not moved since its gate was last read is passed over
  // without reading the record: it would find nothing new. nullptr reads
  // every voice's gate every block.
  void watchGateWrites(const uint32_t* counters);

  int voiceCount() const { return voiceCount_; }
  int blockLength() const { return blockLength_; }
  int historyLength() const { return historyLength_; }

 private:
  // The plain paths the shortcuts are checked against (tests, benchmarks).
  friend struct lumo::engine::PlainPaths;
  // Off: a steady contour (held sustain, finished release) is still stepped
  // sample by sample (the reference the shortcut is checked against).
  void allowSteadyFill(bool allowed) {
    steadyFillAllowed_ = allowed;
    parkedAgain_ = 0;
  }
  // Off: every voice's contour is stepped alone (the reference the voices
  // stepped side by side are checked against).
  void allowVoiceLanes(bool allowed) { voiceLanesAllowed_ = allowed; }
  // Off: the SSE2 kernel of the voices side by side even where AVX2 is there.
  void allowWideLanes(bool allowed) { wideLanes_ = allowed; }

  static constexpr int kInputGroups = 4;  // sustain, attack, decay, level

  struct InputSlot {
    SignalPort* port = nullptr;
    int32_t sourceId = -1;
  };
  struct InputGroup {
    InputSlot slots[kSlotsPerInput];
    int wired = 0;
  };
  struct Voice {
    int stage = kStageIdle;
    int32_t lastGate = 0;
    bool written = false;
    double e = 0.0;        // envelope value
    float peakFactor = 1.0f;  // A_t: grows when the attack restarts from a high value
    float floor = 0.0f;
    float level = 1.0f;
    float attackMs = 1.0f;
    float decayMs = 1.0f;
    float sustainSetting = 0.0f;
    bool hold = false;
    double attackCoeff0 = 0.0, decayCoeff0 = 0.0, releaseCoeff0 = 0.0;
    double attackCoeff = 0.0, decayCoeff = 0.0, releaseCoeff = 0.0;
    float sustain = 0.0f;  // S in use this block
    // Blocks in a row parked at the same sustain (0, 1, 2 or more) and its
    // sample: from the second on, history and block hold that sample only,
    // and another such block would write the same values again.
    int parkedBlocks = 0;
    float parkedSample = 0.0f;
    SignalPort* gate = nullptr;
    InputGroup inputs[kInputGroups];
    float* buffer = nullptr;  // history + block
    SignalPort output;
  };

  static int groupOfKind(int kind);
  static bool validVoice(int voice) { return voice >= 0 && voice < lumo::engine::kMaxVoices; }
  double coefficient(double timeMs) const;
  void computeBaseCoefficients(Voice& voice);
  void takeSettings(Voice& voice, const EnvelopeMessage& message);
  void computeCoefficientsInUse(Voice& voice) const;
  void readGate(Voice& voice) const;
  enum class Phase { Attack, Decay, Release };
  // One voice's contour through one block.
  // Every field is set by beginContour (no initialisers: the render loop
  // keeps a group of them on the stack each block).
  struct Contour {
    Voice* voice;
    float* out;
    double e, aim, coeff;
    Phase phase;
    double threshold, sustainGoal, decayAim, decayCoeff, peak, restLevel;
    bool holdAtSustain;
  };
  static constexpr int kLanes = 8;  // moving contours stepped side by side
  // Reads the gate and the inputs; false when the block needs no stepping.
  bool beginContour(Voice& voice, Contour& c);
  static void step(Contour& c);
  static bool segmentEnds(const Contour& c);
  static void endSegment(Contour& c);
  void runAlone(Contour& c) const;
  // A contour parked at its sustain: false when its buffer holds the block
  // already (the voice takes the value and stage the block would leave).
  bool needsParkedRun(const Contour& c) const;
  // A voice parked at its sustain for two blocks or more, its gate unwritten
  // since it was last read and its sustain without inputs: the block would
  // find it parked at the same sustain again. True after the voice takes the
  // stage the block would leave.
  bool staysParked(Voice& voice) const;
  void runSideBySide(Contour* lanes, int count) const;
  // The vector kernels' view of a group: each lane's value, aim, step and
  // end of segment (see loadLane).
  struct LaneTable {
    alignas(32) double e[kLanes];
    alignas(32) double aim[kLanes];
    alignas(32) double coeff[kLanes];
    alignas(32) double flip[kLanes];
    alignas(32) double limit[kLanes];
  };
  static constexpr int kStretch = 64;  // samples staged before they go to the lanes
  static void loadLanes(const Contour* lanes, int count, LaneTable& table);
  static void loadLane(const Contour& c, int l, bool standsStill, LaneTable& table);
  static void endLanes(uint32_t ended, Contour* lanes, int count, LaneTable& table);
  void runSideBySideSse2(Contour* lanes, int count) const;
  void runSideBySideAvx2(Contour* lanes, int count) const;
  void runGroup(Contour* lanes, int count) const;
  void shiftHistory(Voice& voice) const;
  void fillBuffer(Voice& voice, float value) const;
  void clearAllOutputs();

  // The times the base coefficients were last computed for, and those
  // coefficients: a setting sent to every voice in turn computes them once.
  struct BaseCoefficients {
    float attackMs = -1.0f, decayMs = -1.0f;  // none yet
    double attack = 0.0, decay = 0.0, release = 0.0;
  };
  BaseCoefficients lastComputed_;
  float fs_ = 44100.0f;
  float fsPerMs_ = 44.1f;
  float invFs_ = 1.0f / 44100.0f;
  int voiceCount_ = 1;
  int blockLength_ = lumo::engine::kBlockLength;
  int historyLength_ = lumo::engine::kHistoryLength;
  int envelopeNumber_ = 0;
  double overshoot_ = 1.05;
  double endThreshold_ = 0.001;
  double undershoot_ = 0.2;
  int releaseMode_ = 1;
  int sustainPedal_ = 0;
  bool inUse_ = false;
  const uint32_t* gateWrites_ = nullptr;
  // The counter each voice's gate was last read at.
  uint32_t gateWritesRead_[lumo::engine::kMaxVoices] = {};
  // Voices found at rest (idle, output cleared) when last visited, one bit
  // each: the render loop checks their gate counters without touching the
  // voices. Only a visit sets a bit; a cleared bit merely costs a visit.
  uint32_t resting_ = 0;
  // Voices found parked again (staysParked) when last visited, one bit each:
  // until a message or a gate write touches the voice, the next block would
  // find the same and leave the same stage, so the voice is not visited. Any
  // message that may change what staysParked reads clears the voice's bit.
  uint32_t parkedAgain_ = 0;
  bool steadyFillAllowed_ = true;
  bool voiceLanesAllowed_ = true;
  bool wideLanes_ = true;
  bool needsClear_ = false;
  int outputUsers_ = 0;

  lumo::engine::EngineArray<float> storage_;  // every voice's output buffer, side by side
  Voice voices_[lumo::engine::kMaxVoices];
};
