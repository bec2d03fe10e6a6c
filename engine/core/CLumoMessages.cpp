// Numbered engine messages: what each type stores in the engine's own state.
// What a message hands on to the units lives in CLumoUnitMessages.cpp.

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "engine/core/CLumo.h"
#include "engine/core/EngineTables.h"
#include "engine/core/MessageFields.h"

using namespace lumo::engine;

namespace {
int clampVoice(int voice) { return std::clamp(voice, 0, kMaxVoices - 1); }
int oscillatorOf(int32_t type, int32_t first) { return int(type - first); }
constexpr float kRangeFactors[6] = {1.0f / 128.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
// The voice detune amount runs from 0 to 1.1 (the detune knob plus its 0.1
// offset). The stereo spread grows with it and would multiply the output
// without end, so a larger amount counts as 1.1.
constexpr double kMaxVoiceDetune = 1.1;
}  // namespace

bool CLumo::postMessage(const EngineMessage& message, int32_t type) {
  return posted_.push(PostedRequest{PostedRequest::MESSAGE, type, 0, 0, 0, message});
}

bool CLumo::postConnectModulation(int source, int destination, int voice) {
  return posted_.push(PostedRequest{PostedRequest::CONNECT, source, destination, voice, 0, EngineMessage{}});
}

bool CLumo::postDisconnectModulation(int destination, int source, int voice) {
  return posted_.push(PostedRequest{PostedRequest::DISCONNECT, source, destination, voice, 0, EngineMessage{}});
}

bool CLumo::postMessageToVoices(const EngineMessage& message, int32_t type, int voices) {
  return posted_.push(PostedRequest{PostedRequest::MESSAGE, type, 0, 0, std::max(voices, 1), message});
}

bool CLumo::postConnectModulationForVoices(int source, int destination, int voices) {
  return posted_.push(PostedRequest{PostedRequest::CONNECT, source, destination, 0, std::max(voices, 1), EngineMessage{}});
}

bool CLumo::postDisconnectModulationForVoices(int destination, int source, int voices) {
  return posted_.push(
      PostedRequest{PostedRequest::DISCONNECT, source, destination, 0, std::max(voices, 1), EngineMessage{}});
}

bool CLumo::postNote(const EngineMessage& message) {
  return postedNotes_.push(PostedNote{message.code, message.note, message.velocity});
}

void CLumo::drainPostedRequests() {
  PostedRequest request;
  while (posted_.pop(request)) {
    // A request for several voices is the same request to each in turn.
    const int first = request.voices > 0 ? 0 : request.voice;
    const int end = request.voices > 0 ? std::min<int>(request.voices, kMaxVoices) : request.voice + 1;
    switch (request.kind) {
      case PostedRequest::MESSAGE:
        if (request.voices > 0)
          handleMessageToVoices(request.message, request.type, end);
        else
          handleMessage(request.message, request.type);
        break;
      case PostedRequest::CONNECT:
        for (int voice = first; voice < end; ++voice) connectModulation(request.type, request.destination, voice);
        break;
      case PostedRequest::DISCONNECT:
        for (int voice = first; voice < end; ++voice) disconnectModulation(request.destination, request.type, voice);
        break;
    }
  }
  PostedNote note;
  while (postedNotes_.pop(note)) {
    EngineMessage m;
    m.code = note.code;
    m.note = note.note;
    m.velocity = note.velocity;
    handleNoteMessage(m);
  }
  receiveSentEffectLines();
  settleEffectLines();
}

void CLumo::allNotesOff() {
  EngineMessage m;
  m.code = NOTE_CODE_OFF;
  m.note = -1;
  handleMessage(m, MSG_NOTE);
  clearState();
}

// One handler per message type, found through a table by type: what the
// message stores in the engine's own state, and whether it goes on to the units.
struct EngineMessageHandlers {
  using Handler = void (*)(CLumo& e, EngineMessage& m, int32_t type);
  struct Route {
    int32_t type;
    Handler handler;
  };

  // Messages with nothing to store in the engine: straight to the units.
  static void toUnits(CLumo& e, EngineMessage& m, int32_t type) { e.forwardToUnits(m, type); }

  // ---- Notes and performance controls ----
  static void note(CLumo& e, EngineMessage& m, int32_t) { e.handleNoteMessage(m); }
  static void aftertouch(CLumo& e, EngineMessage& m, int32_t) {
    for (EngineVoice& voice : e.voices_)
      if (voice.state == VOICE_ACTIVE && (m.note < 0 || voice.note == m.note)) voice.pressureTarget = m.pressure;
  }
  static void modWheel(CLumo& e, EngineMessage& m, int32_t) {
    e.wheelTarget_ = m.modWheel;
    e.performanceAtRest_ = false;
    if (!e.ready_) return;
    for (int v = 0; v < kMaxVoices; ++v) {
      e.updateVoiceModulationWiring(v);
      e.applyModWheelCurve(v, e.wheelTarget_);
    }
  }
  static void pitchWheel(CLumo& e, EngineMessage& m, int32_t) {
    e.pitchWheelTarget_ = m.pitchWheel;
    e.performanceAtRest_ = false;
  }
  static void expressionPedal(CLumo& e, EngineMessage& m, int32_t) {
    e.expressionTarget_ = m.modWheel;
    e.performanceAtRest_ = false;
  }
  static void sustainPedal(CLumo& e, EngineMessage& m, int32_t type) {
    // The pedal holds glide or release when set to; otherwise it sustains.
    if (e.pedalToGlide_) e.glideSwitch_ = m.code;
    if (e.pedalToRelease_) e.units_.envelopes.setReleaseSwitch(m.code);
    e.sustain_ = (e.pedalToGlide_ || e.pedalToRelease_) ? 0 : m.code;
    e.forwardToUnits(m, type);
  }
  static void pedalGlide(CLumo& e, EngineMessage& m, int32_t) {
    e.pedalToGlide_ = m.on;
    if (!m.on) e.glideSwitch_ = m.code;
  }
  static void pedalRelease(CLumo& e, EngineMessage& m, int32_t) {
    e.pedalToRelease_ = m.on;
    if (!m.on) e.units_.envelopes.setReleaseSwitch(m.code);
  }
  static void glide(CLumo& e, EngineMessage& m, int32_t) { e.setGlide(m.glideTime, m.code); }
  static void pitchBend(CLumo& e, EngineMessage& m, int32_t type) {
    e.bendSwitch_ = m.code;
    e.bendRange_ = m.pitchWheel;
    if (e.ready_)
      for (int v = 0; v < kMaxVoices; ++v) e.updateVoiceBendWiring(v);
    e.forwardToUnits(m, type);
  }

  // ---- Sample rate, voices and modes ----
  static void sampleRate(CLumo& e, EngineMessage& m, int32_t) {
    // Rates below 1 Hz (zero would divide by zero) or above 10 MHz are refused;
    // the current rate stays.
    if (!(m.sampleRate >= 1.0f && m.sampleRate <= 1.0e7f)) return;
    e.sampleRateKHz_ = m.sampleRate * 0.001f;
    e.sampleRate_ = m.sampleRate;
    e.inverseSampleRate_ = 1.0f / m.sampleRate;
    e.setSampleRate(m.sampleRate);
  }
  static void voiceCount(CLumo& e, EngineMessage& m, int32_t type) {
    e.setVoiceCount(m.voiceCount);
    e.forwardToUnits(m, type);
  }
  static void keyboardMode(CLumo& e, EngineMessage& m, int32_t type) {
    e.setKeyboardMode(m.keyboardMode, m.legatoMode);
    e.forwardToUnits(m, type);
  }
  static void keyboardFollow(CLumo& e, EngineMessage& m, int32_t) {
    e.keyboardFollowAmount_ = m.amount;
    e.keyboardFollowSwitch_ = m.code;
  }
  static void arpeggiator(CLumo& e, EngineMessage& m, int32_t) { e.setArpeggiator(m); }

  // ---- Oscillators ----
  static void oscillatorRange(CLumo& e, EngineMessage& m, int32_t type) {
    const int osc = oscillatorOf(type, MSG_VCO1_RANGE);
    const int v = clampVoice(m.voice);
    const int range = std::clamp(m.range, 0, 5);
    const int semitones =
        std::clamp(m.semitones, -kSemitoneTableBOffset, kSemitoneTableBSize - 1 - kSemitoneTableBOffset);
    e.voices_[v].rangeFactor[osc] = kRangeFactors[range] * e.semitoneTableB_[semitones + kSemitoneTableBOffset];
    if (osc == 2) e.voices_[v].vco3LowFrequency = range == 0 ? 1 : 0;
    e.recomputePitchFactors(v);
    e.forwardToUnits(m, type);
  }
  static void oscillatorFine(CLumo& e, EngineMessage& m, int32_t type) {
    const int v = clampVoice(m.voice);
    e.voices_[v].fineFactor[oscillatorOf(type, MSG_VCO1_FINE)] = m.value;
    e.recomputePitchFactors(v);
  }
  static void oscillatorWave(CLumo& e, EngineMessage& m, int32_t type) {
    const int v = clampVoice(m.voice);
    m.pulseWidth = std::clamp(m.pulseWidth, 0.0f, 0.99f);
    e.voices_[v].pulseWidth[oscillatorOf(type, MSG_VCO1_WAVE)] = m.pulseWidth;
    e.forwardToUnits(m, type);
  }
  static void vco2Sync(CLumo& e, EngineMessage& m, int32_t) { e.voices_[clampVoice(m.voice)].vco2Sync = m.vco2Sync; }
  static void vco3Sync(CLumo& e, EngineMessage& m, int32_t) { e.voices_[clampVoice(m.voice)].vco3Sync = m.vco3Sync; }
  static void voiceDetune(CLumo& e, EngineMessage& m, int32_t) {
    // Each voice drifts and spreads by its own step of a logistic sequence
    // started afresh for each setting: the same amount gives every voice the
    // same pitch, however often it was sent and whatever played before.
    const double d = std::clamp(static_cast<double>(m.value), 0.0, kMaxVoiceDetune);
    const double s = 0.1 * d + 0.01;
    LogisticSequence steps;
    for (int i = 0; i < kMaxVoices; ++i) {
      const double x = steps.step();
      const int j = (13 * i) % kMaxVoices;
      e.voices_[i].drift = static_cast<float>(1.0 + (j / 32.0) * (d - 0.1) * 0.044 + 0.0001 * x);
      e.voices_[i].spreadRight = static_cast<float>(0.5 + s * x);
      e.voices_[i].spreadLeft = static_cast<float>(0.5 - s * x);
      e.recomputePitchFactors(i);
    }
  }
  static void tune(CLumo& e, EngineMessage& m, int32_t) {
    e.tune_ = m.value;
    for (int v = 0; v < kMaxVoices; ++v) e.recomputePitchFactors(v);
  }
  static void drift(CLumo& e, EngineMessage& m, int32_t type) {
    e.driftAmount_ = 10.0f * m.value;
    e.forwardToUnits(m, type);
  }
  static void voiceSwitches(CLumo& e, EngineMessage& m, int32_t) {
    e.mixModulation_ = m.mixModulation;
    for (int v = 0; v < kMaxVoices; ++v) {
      EngineVoice& voice = e.voices_[v];
      voice.vco3Keyboard = m.vco3Keyboard;
      voice.vco2Keyboard = m.vco2Keyboard;
      voice.filterModulation = m.code;
      voice.oscModulation = m.oscModulation;
      if (e.ready_) {
        e.updateVoiceModulationWiring(v);
        e.updateVoiceBendWiring(v);
      }
    }
  }

  // ---- Filter, mixer, output stage and effects ----
  static void filterVoice(CLumo& e, EngineMessage& m, int32_t) {
    EngineVoice& voice = e.voices_[clampVoice(m.voice)];
    voice.cutoff = m.cutoff;
    voice.emphasis = m.emphasis;
  }
  static void noiseColour(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.noise.setColour(m.code);
  }
  static void chorus(CLumo& e, EngineMessage& m, int32_t type) {
    e.forwardToUnits(m, type);  // sees the previous on state
    e.units_.chorus.on = m.on != 0;
    e.settleEffectLines();
  }
  static void delay(CLumo& e, EngineMessage& m, int32_t type) {
    e.forwardToUnits(m, type);  // sees the previous on state
    e.units_.delay.on = m.on != 0;
    e.settleEffectLines();
  }
  static void testTone(CLumo& e, EngineMessage& m, int32_t) { e.testTone_ = m.code; }
  static void newSound(CLumo& e, EngineMessage&, int32_t) { e.startNewSound(); }
  static void settleSilentVoices(CLumo& e, EngineMessage&, int32_t) { e.settleSilentVoices(); }

  // ---- Forms for voices 0 to voices - 1 at once ----
  // Each leaves what its handler above, given each voice in turn, leaves:
  // the engine's state of every voice, then the units' (no unit reads the
  // engine's voice state these handlers write).
  using VoicesHandler = void (*)(CLumo& e, EngineMessage& m, int32_t type, int voices);
  struct VoicesRoute {
    int32_t type;
    VoicesHandler handler;
  };

  static void toUnitsForVoices(CLumo& e, EngineMessage& m, int32_t type, int voices) {
    e.forwardToUnitsForVoices(m, type, voices);
  }
  static void oscillatorFineForVoices(CLumo& e, EngineMessage& m, int32_t type, int voices) {
    const int osc = oscillatorOf(type, MSG_VCO1_FINE);
    for (int v = 0; v < voices; ++v) {
      e.voices_[v].fineFactor[osc] = m.value;
      e.recomputePitchFactors(v);
    }
  }
  static void oscillatorWaveForVoices(CLumo& e, EngineMessage& m, int32_t type, int voices) {
    m.pulseWidth = std::clamp(m.pulseWidth, 0.0f, 0.99f);
    const int osc = oscillatorOf(type, MSG_VCO1_WAVE);
    for (int v = 0; v < voices; ++v) e.voices_[v].pulseWidth[osc] = m.pulseWidth;
    e.forwardToUnitsForVoices(m, type, voices);
  }
  static void filterVoiceForVoices(CLumo& e, EngineMessage& m, int32_t, int voices) {
    for (int v = 0; v < voices; ++v) {
      e.voices_[v].cutoff = m.cutoff;
      e.voices_[v].emphasis = m.emphasis;
    }
  }

  static constexpr VoicesRoute kVoicesRoutes[] = {
      {MSG_VCO1_FINE, oscillatorFineForVoices},
      {MSG_VCO2_FINE, oscillatorFineForVoices},
      {MSG_VCO3_FINE, oscillatorFineForVoices},
      {MSG_VCO1_WAVE, oscillatorWaveForVoices},
      {MSG_VCO2_WAVE, oscillatorWaveForVoices},
      {MSG_VCO3_WAVE, oscillatorWaveForVoices},
      {MSG_FILTER_VOICE, filterVoiceForVoices},
      {MSG_FILTER_AMOUNT, toUnitsForVoices},
      {MSG_VOLUME, toUnitsForVoices},
      {MSG_MIXER_LEVEL, toUnitsForVoices},
      {MSG_MOD_AMOUNT, toUnitsForVoices},
      {MSG_ENVELOPE, toUnitsForVoices},
  };

  static constexpr Route kRoutes[] = {
      {MSG_NOTE, note},
      {MSG_AFTERTOUCH, aftertouch},
      {MSG_MOD_WHEEL, modWheel},
      {MSG_PITCH_WHEEL, pitchWheel},
      {MSG_EXPRESSION_PEDAL, expressionPedal},
      {MSG_SUSTAIN_PEDAL, sustainPedal},
      {MSG_PEDAL_GLIDE, pedalGlide},
      {MSG_PEDAL_RELEASE, pedalRelease},
      {MSG_GLIDE, glide},
      {MSG_PITCH_BEND, pitchBend},
      {MSG_SAMPLE_RATE, sampleRate},
      {MSG_VOICE_COUNT, voiceCount},
      {MSG_KEYBOARD_MODE, keyboardMode},
      {MSG_KEYBOARD_FOLLOW, keyboardFollow},
      {MSG_ARPEGGIATOR, arpeggiator},
      {MSG_VCO1_RANGE, oscillatorRange},
      {MSG_VCO2_RANGE, oscillatorRange},
      {MSG_VCO3_RANGE, oscillatorRange},
      {MSG_VCO1_FINE, oscillatorFine},
      {MSG_VCO2_FINE, oscillatorFine},
      {MSG_VCO3_FINE, oscillatorFine},
      {MSG_VCO1_WAVE, oscillatorWave},
      {MSG_VCO2_WAVE, oscillatorWave},
      {MSG_VCO3_WAVE, oscillatorWave},
      {MSG_VCO2_SYNC, vco2Sync},
      {MSG_VCO3_SYNC, vco3Sync},
      {MSG_VOICE_DETUNE, voiceDetune},
      {MSG_TUNE, tune},
      {MSG_DRIFT, drift},
      {MSG_VOICE_SWITCHES, voiceSwitches},
      {MSG_FILTER_VOICE, filterVoice},
      {MSG_NOISE_COLOUR, noiseColour},
      {MSG_FILTER_AMOUNT, toUnits},
      {MSG_VOLUME, toUnits},
      {MSG_AMP_PARAM_A, toUnits},
      {MSG_AMP_PARAM_B, toUnits},
      {MSG_MIXER_LEVEL, toUnits},
      {MSG_SOFT_CLIP, toUnits},
      {MSG_MOD_AMOUNT, toUnits},
      {MSG_ENVELOPE, toUnits},
      {MSG_LFO, toUnits},
      {MSG_DELAY_RIGHT, toUnits},
      {MSG_DELAY_LEFT, toUnits},
      {MSG_CHORUS, chorus},
      {MSG_DELAY, delay},
      {MSG_TEST_TONE, testTone},
      {MSG_NEW_SOUND, newSound},
      {MSG_SETTLE_SILENT_VOICES, settleSilentVoices},
  };

  static constexpr std::array<Handler, kMessageTypeLimit> byType() {
    std::array<Handler, kMessageTypeLimit> table{};
    for (const Route& route : kRoutes) table[static_cast<std::size_t>(route.type)] = route.handler;
    return table;
  }
  static constexpr std::array<VoicesHandler, kMessageTypeLimit> voicesByType() {
    std::array<VoicesHandler, kMessageTypeLimit> table{};
    for (const VoicesRoute& route : kVoicesRoutes) table[static_cast<std::size_t>(route.type)] = route.handler;
    return table;
  }
};

namespace {
// The handlers by message type (null: nothing to do), built at compile time,
// and the forms for many voices at once (null: voice by voice).
constexpr std::array<EngineMessageHandlers::Handler, kMessageTypeLimit> kEngineHandlers = EngineMessageHandlers::byType();
constexpr std::array<EngineMessageHandlers::VoicesHandler, kMessageTypeLimit> kEngineVoicesHandlers =
    EngineMessageHandlers::voicesByType();
}  // namespace

int CLumo::handleMessage(EngineMessage& m, int32_t type) {
  // A NaN or infinite value would spread through every unit it reaches; such
  // a message is refused whole and the previous setting stays.
  if (!messageFloatsAreFinite(m, type)) return 0;
  // Unknown types do nothing.
  if (type < 0 || type >= kMessageTypeLimit) return 0;
  if (EngineMessageHandlers::Handler handler = kEngineHandlers[static_cast<std::size_t>(type)])
    handler(*this, m, type);
  return 0;
}

void CLumo::handleMessageToVoices(EngineMessage& m, int32_t type, int voices) {
  // Checked once: only the voice field differs from one voice to the next.
  if (!messageFloatsAreFinite(m, type) || type < 0 || type >= kMessageTypeLimit) return;
  const EngineMessageHandlers::Handler handler = kEngineHandlers[static_cast<std::size_t>(type)];
  if (handler == nullptr) return;
  const int end = std::min(voices, kMaxVoices);
  if (end <= 0) return;
  if (const EngineMessageHandlers::VoicesHandler all = kEngineVoicesHandlers[static_cast<std::size_t>(type)];
      all != nullptr && allVoicesMessages_) {
    all(*this, m, type, end);
    m.voice = end - 1;  // as the last voice's turn leaves it
    return;
  }
  for (int voice = 0; voice < end; ++voice) {
    m.voice = voice;
    handler(*this, m, type);
  }
}

void CLumo::startNewSound() {
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->startNewSound();
  wheel_ = wheelTarget_;
  pitchWheel_ = pitchWheelTarget_;
  expression_ = expressionTarget_;
  performanceAtRest_ = false;
  for (EngineVoice& voice : voices_) voice.pressure = voice.pressureTarget;
  lastNote_ = kFirstGlideOrigin;
  blockCounter_ = chordWindow_ + 1;  // the next note opens a chord of its own
  testTonePhase_ = 0.0;
  rotationIndex_ = 0;
  arpeggiator_.reset();
  finishedRecordings_.store(0, std::memory_order_relaxed);
}

void CLumo::settleSilentVoices() {
  const uint32_t silent = ~activeVoices_;
  for (int i = 0; i < unitList_.count; ++i) unitObjects_[i]->settleVoices(silent);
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
  for (int v = 0; v < kMaxVoices; ++v) {
    EngineVoice& voice = voices_[v];
    if (voice.note > 0) voice.note = -voice.note;
    resetGate(v);
  }
  std::fill(std::begin(heldNotes_), std::end(heldNotes_), -1);
  heldCount_ = 0;
  soundingCount_ = 0;
}

void CLumo::setVoiceCount(int count) {
  const int voices = std::clamp(count, 1, kMaxVoices);
  // The same count again (the keyboard's other settings send it too) leaves
  // the held notes sounding.
  if (voices == voiceCount_) return;
  voiceCount_ = voices;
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
  float stepMs = m.timeMs;
  if (m.syncOn) {
    if (m.tempo == 0.0f) m.tempo = 120.0f;
    const float tempo = m.tempo > 0.0f ? m.tempo : 120.0f;
    // A ratio of 0 would divide by zero; it counts as an unsynchronised 1.
    const float ratio = m.syncRatio == 0.0f ? 1.0f : m.syncRatio;
    stepMs = ratio > 0.0f ? 60000.0f / (ratio * tempo) : -ratio * 60000.0f / tempo;
  }
  arpeggiator_.configure(m.arpHold, m.arpMode, m.arpOctaves, m.arpRepeats, stepMs);
  if (m.arpOn != arpOn_) {
    // Switched on or off: the arpeggiator starts again from nothing.
    arpOn_ = m.arpOn;
    noteFifo_.clear();
    arpeggiator_.reset();
    releaseAllVoices();
  }
}
