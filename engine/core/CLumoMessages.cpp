// Numbered engine messages: what each type stores in the engine's own state.
// What a message hands on to the units lives in CLumoUnitMessages.cpp.

#include <algorithm>
#include <iterator>
#include <cmath>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/core/MessageFields.h"

using namespace lumo::engine;

namespace {
int clampVoice(int voice) { return std::clamp(voice, 0, kMaxVoices - 1); }
int oscillatorOf(int32_t type, int32_t first) { return int(type - first); }
constexpr float kRangeFactors[6] = {1.0f / 128.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
}  // namespace

bool CLumo::postMessage(const EngineMessage& message, int32_t type) {
  std::lock_guard<std::mutex> lock(postMutex_);
  return posted_->push(PostedRequest{PostedRequest::MESSAGE, type, 0, 0, message});
}

bool CLumo::postConnectModulation(int source, int destination, int voice) {
  std::lock_guard<std::mutex> lock(postMutex_);
  return posted_->push(PostedRequest{PostedRequest::CONNECT, source, destination, voice, EngineMessage{}});
}

bool CLumo::postDisconnectModulation(int destination, int source, int voice) {
  std::lock_guard<std::mutex> lock(postMutex_);
  return posted_->push(PostedRequest{PostedRequest::DISCONNECT, source, destination, voice, EngineMessage{}});
}

void CLumo::drainPostedRequests() {
  PostedRequest request;
  while (posted_->pop(request)) {
    switch (request.kind) {
      case PostedRequest::MESSAGE:
        handleMessage(request.message, request.type);
        break;
      case PostedRequest::CONNECT:
        connectModulation(request.type, request.destination, request.voice);
        break;
      case PostedRequest::DISCONNECT:
        disconnectModulation(request.destination, request.type, request.voice);
        break;
    }
  }
}

void CLumo::allNotesOff() {
  EngineMessage m;
  m.code = NOTE_CODE_OFF;
  m.note = -1;
  handleMessage(m, MSG_NOTE);
  clearState();
}

int CLumo::handleMessage(EngineMessage& m, int32_t type) {
  // A NaN or infinite value would spread through every unit it reaches; such
  // a message is refused whole and the previous setting stays.
  if (!messageFloatsAreFinite(m, type)) return 0;
  switch (type) {
    // ---- Notes and performance controls ----
    case MSG_NOTE:
      handleNoteMessage(m);
      break;
    case MSG_AFTERTOUCH:
      for (EngineVoice& voice : voices_)
        if (voice.state == VOICE_ACTIVE && (m.note < 0 || voice.note == m.note))
          voice.pressureTarget = m.pressure;
      break;
    case MSG_MOD_WHEEL:
      wheelTarget_ = m.modWheel;
      if (ready_)
        for (int v = 0; v < kMaxVoices; ++v) {
          updateVoiceModulationWiring(v);
          applyModWheelCurve(v, wheelTarget_);
        }
      break;
    case MSG_PITCH_WHEEL:
      pitchWheelTarget_ = m.pitchWheel;
      break;
    case MSG_EXPRESSION_PEDAL:
      expressionTarget_ = m.modWheel;
      break;
    case MSG_SUSTAIN_PEDAL:
      if (pedalToGlide_) glideSwitch_ = m.code;
      if (pedalToRelease_) releaseSwitch_ = m.code;
      sustain_ = (pedalToGlide_ || pedalToRelease_) ? 0 : m.code;
      forwardToUnits(m, type);
      break;
    case MSG_PEDAL_GLIDE:
      pedalToGlide_ = m.on;
      if (!m.on) glideSwitch_ = m.code;
      break;
    case MSG_PEDAL_RELEASE:
      pedalToRelease_ = m.on;
      if (!m.on) releaseSwitch_ = m.code;
      break;
    case MSG_GLIDE:
      setGlide(m.glideTime, m.code);
      break;
    case MSG_PITCH_BEND:
      bendSwitch_ = m.code;
      bendRange_ = m.pitchWheel;
      if (ready_)
        for (int v = 0; v < kMaxVoices; ++v) updateVoiceBendWiring(v);
      forwardToUnits(m, type);
      break;

    // ---- Sample rate, voices and modes ----
    case MSG_SAMPLE_RATE:
      // Rates below 1 Hz (zero would divide by zero) or above 10 MHz are refused;
      // the current rate stays.
      if (!(m.sampleRate >= 1.0f && m.sampleRate <= 1.0e7f)) break;
      sampleRateKHz_ = m.sampleRate * 0.001f;
      sampleRate_ = m.sampleRate;
      inverseSampleRate_ = 1.0f / m.sampleRate;
      setSampleRate(m.sampleRate);
      break;
    case MSG_VOICE_COUNT:
      setVoiceCount(m.voiceCount);
      forwardToUnits(m, type);
      break;
    case MSG_KEYBOARD_MODE:
      setKeyboardMode(m.keyboardMode, m.legatoMode);
      forwardToUnits(m, type);
      break;
    case MSG_KEYBOARD_FOLLOW:
      keyboardFollowAmount_ = m.amount;
      keyboardFollowSwitch_ = m.code;
      break;
    case MSG_ARPEGGIATOR:
      setArpeggiator(m);
      break;

    // ---- Oscillators ----
    case MSG_VCO1_RANGE:
    case MSG_VCO2_RANGE:
    case MSG_VCO3_RANGE: {
      const int osc = oscillatorOf(type, MSG_VCO1_RANGE);
      const int v = clampVoice(m.voice);
      const int range = std::clamp(m.range, 0, 5);
      const int semitones = std::clamp(m.semitones, -kSemitoneTableBOffset,
                                       kSemitoneTableBSize - 1 - kSemitoneTableBOffset);
      voices_[v].rangeFactor[osc] = kRangeFactors[range] * semitoneTableB_[semitones + kSemitoneTableBOffset];
      if (osc == 2) voices_[v].vco3LowFrequency = range == 0 ? 1 : 0;
      recomputePitchFactors(v);
      forwardToUnits(m, type);
      break;
    }
    case MSG_VCO1_FINE:
    case MSG_VCO2_FINE:
    case MSG_VCO3_FINE: {
      const int v = clampVoice(m.voice);
      voices_[v].fineFactor[oscillatorOf(type, MSG_VCO1_FINE)] = m.value;
      recomputePitchFactors(v);
      break;
    }
    case MSG_VCO1_WAVE:
    case MSG_VCO2_WAVE:
    case MSG_VCO3_WAVE: {
      const int v = clampVoice(m.voice);
      m.pulseWidth = std::clamp(m.pulseWidth, 0.0f, 0.99f);
      voices_[v].pulseWidth[oscillatorOf(type, MSG_VCO1_WAVE)] = m.pulseWidth;
      forwardToUnits(m, type);
      break;
    }
    case MSG_VCO2_SYNC:
      voices_[clampVoice(m.voice)].vco2Sync = m.vco2Sync;
      break;
    case MSG_VCO3_SYNC:
      voices_[clampVoice(m.voice)].vco3Sync = m.vco3Sync;
      break;
    case MSG_VOICE_DETUNE: {
      const double d = m.value;
      const double s = 0.1 * d + 0.01;
      for (int i = 0; i < kMaxVoices; ++i) {
        const double x = logistic_.step();
        const int j = (13 * i) % kMaxVoices;
        voices_[i].drift = static_cast<float>(1.0 + (j / 32.0) * (d - 0.1) * 0.044 + 0.0001 * x);
        voices_[i].spreadRight = static_cast<float>(0.5 + s * x);
        voices_[i].spreadLeft = static_cast<float>(0.5 - s * x);
        recomputePitchFactors(i);
      }
      break;
    }
    case MSG_TUNE:
      tune_ = m.value;
      for (int v = 0; v < kMaxVoices; ++v) recomputePitchFactors(v);
      break;
    case MSG_DRIFT:
      driftAmount_ = 10.0f * m.value;
      forwardToUnits(m, type);
      break;
    case MSG_VOICE_SWITCHES:
      mixModulation_ = m.mixModulation;
      for (int v = 0; v < kMaxVoices; ++v) {
        EngineVoice& voice = voices_[v];
        voice.vco3Keyboard = m.vco3Keyboard;
        voice.vco2Keyboard = m.vco2Keyboard;
        voice.filterModulation = m.code;
        voice.oscModulation = m.oscModulation;
        if (ready_) {
          updateVoiceModulationWiring(v);
          updateVoiceBendWiring(v);
        }
      }
      break;

    // ---- Filter, mixer and output stage ----
    case MSG_FILTER_VOICE: {
      EngineVoice& voice = voices_[clampVoice(m.voice)];
      voice.cutoff = m.cutoff;
      voice.emphasis = m.emphasis;
      break;
    }
    case MSG_NOISE_COLOUR:
      noiseColour_ = m.code;
      forwardToUnits(m, type);
      break;
    case MSG_FILTER_AMOUNT:
    case MSG_VOLUME:
    case MSG_AMP_PARAM_A:
    case MSG_AMP_PARAM_B:
    case MSG_MIXER_LEVEL:
    case MSG_SOFT_CLIP:
    case MSG_MOD_AMOUNT:
    case MSG_ENVELOPE:
    case MSG_LFO:
    case MSG_DELAY_RIGHT:
    case MSG_DELAY_LEFT:
      forwardToUnits(m, type);
      break;

    case MSG_CHORUS:
      forwardToUnits(m, type);  // sees the previous on state in chorusOn_
      chorusOn_ = m.on;
      break;
    case MSG_DELAY:
      forwardToUnits(m, type);  // sees the previous on state in delayOn_
      delayOn_ = m.on;
      break;
    case MSG_TEST_TONE:
      testTone_ = m.code;
      break;
    default:
      break;
  }
  return 0;
}

void CLumo::handleNoteMessage(const EngineMessage& m) {
  if (m.code == NOTE_CODE_ON) {
    noteFifo_.push(std::clamp(m.note, 21, 127), std::clamp(m.velocity, 0, 126));
  } else if (m.note == -1) {
    noteFifo_.push(-1, m.velocity);
  } else {
    // Note-offs are limited to the notes a note-on can store (21..127): a
    // release of MIDI note 1 must not read back as "all notes off" (-1), nor
    // a negative note as a note-on.
    noteFifo_.push(-std::clamp(m.note, 21, 127), m.velocity);
  }
}

void CLumo::recomputePitchFactors(int v) {
  EngineVoice& voice = voices_[v];
  for (int osc = 0; osc < 3; ++osc)
    voice.pitchFactor[osc] = voice.rangeFactor[osc] * voice.fineFactor[osc] * voice.drift * tune_;
}

void CLumo::releaseAllVoices() {
  for (EngineVoice& voice : voices_) {
    if (voice.note > 0) voice.note = -voice.note;
    resetGate(voice.gate);
  }
  std::fill(std::begin(heldNotes_), std::end(heldNotes_), -1);
  heldCount_ = 0;
  soundingCount_ = 0;
}

void CLumo::setVoiceCount(int count) {
  voiceCount_ = std::clamp(count, 1, kMaxVoices);
  releaseAllVoices();
}

void CLumo::setKeyboardMode(int mode, int legato) {
  // Modes outside 0..6 have no assignment rule; they fall back to the default.
  keyboardMode_ = (mode >= 0 && mode <= 6) ? mode : 3;
  legatoMode_ = legato;
  freeRunning_ = keyboardMode_ >= 4 || voiceCount_ < 4;
}

void CLumo::setGlide(float glideTime, int glideSwitch) {
  // A negative time would glide away from the note; it counts as no glide.
  if (!(glideTime > 0.0f)) {
    glideCoefficient_ = 1.0f;
    glideTime_ = 0.0f;
    glideRateBase_ = 1.0f;
  } else {
    glideTime_ = glideTime;
    glideCoefficient_ = static_cast<float>(1.0 - std::exp(-1.0 / (double(glideTime) * sampleRateKHz_)));
    glideRateBase_ = 20.0f * glideTime;
  }
  glideSwitch_ = glideSwitch;
}

void CLumo::setArpeggiator(EngineMessage& m) {
  arp_.hold = m.arpHold;
  if (m.syncOn) {
    if (m.tempo == 0.0f) m.tempo = 120.0f;
    const float tempo = m.tempo > 0.0f ? m.tempo : 120.0f;
    // A ratio of 0 would divide by zero; it counts as an unsynchronised 1.
    const float ratio = m.syncRatio == 0.0f ? 1.0f : m.syncRatio;
    arp_.stepMs = ratio > 0.0f ? 60000.0f / (ratio * tempo) : -ratio * 60000.0f / tempo;
  } else {
    arp_.stepMs = m.timeMs;
  }
  arp_.octaves = m.arpOctaves;
  arp_.repeats = m.arpRepeats;
  arp_.mode = m.arpMode;
  if (m.arpOn != arp_.on) {
    arp_.on = m.arpOn;
    noteFifo_.clear();
    // The arpeggiator's note lists are emptied here once it exists.
    releaseAllVoices();
  }
}
