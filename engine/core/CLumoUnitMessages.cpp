// What engine messages hand on to the units: one handler per message type,
// found through a table by type. A handler fills the unit's message record
// and calls its setParam. A unit's handlers join the table when the unit
// joins the engine; until then the engine keeps only its own state
// (CLumoMessages.cpp).

#include <algorithm>
#include <array>

#include "engine/core/CLumo.h"

using namespace lumo::engine;
namespace osc = lumo::engine::osc;

struct UnitMessageHandlers {
  using Handler = void (*)(CLumo& e, EngineMessage& m, int32_t type);
  struct Route {
    int32_t type;
    Handler handler;
  };

  // ---- Oscillator banks ----
  static void pitchBend(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.oscillators.message.bendRange = m.pitchWheel;
    for (COscillatorBank& bank : e.units_.oscillators.banks) bank.setParam(e.units_.oscillators.message, osc::kMsgBendRange);
  }
  static void voiceCount(CLumo& e, EngineMessage&, int32_t) { e.setUnitsVoiceCount(e.voiceCount_); }
  static void keyboardMode(CLumo& e, EngineMessage&, int32_t) { e.setUnitsFreeRunning(e.freeRunning_); }
  static void oscillatorRange(CLumo& e, EngineMessage& m, int32_t type) {
    e.units_.oscillators.message.singleOscillator = m.on;
    e.units_.oscillators.banks[type - MSG_VCO1_RANGE].setParam(e.units_.oscillators.message, osc::kMsgSingleOscillator);
  }
  static void oscillatorWave(CLumo& e, EngineMessage& m, int32_t type) {
    // VCO3 has no triangle-saw; its mode flag (the inverted saw) comes with the message.
    const int n = type - MSG_VCO1_WAVE;
    OscillatorMessage& record = e.units_.oscillators.message;
    record.voice = std::clamp(m.voice, 0, kMaxVoices - 1);
    for (int f = 0; f < 4; ++f) record.waveFlags[f] = m.waveFlags[f];
    if (n == 2) record.waveFlags[3] = 0;
    record.vco3Mode = n == 2 ? m.on : 0;
    e.units_.oscillators.banks[n].setParam(record, osc::kMsgWaveforms);
    e.settleTriangleRings();
  }
  static void drift(CLumo& e, EngineMessage&, int32_t) {
    // The oscillators and the filter drift by the same amount, in small steps.
    constexpr float kDriftStep = 0.000002f;
    e.units_.oscillators.message.driftStep = kDriftStep;
    e.units_.oscillators.message.driftAmount = e.driftAmount_;
    for (COscillatorBank& bank : e.units_.oscillators.banks) bank.setParam(e.units_.oscillators.message, osc::kMsgDrift);
    e.units_.filter.message.driftRate = kDriftStep;
    e.units_.filter.message.driftAmount = e.driftAmount_;
    e.units_.filter.unit.setParam(e.units_.filter.message, CLadderFilter::kMsgDrift);
  }

  // ---- Filter ----
  static void filterAmount(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.filter.message.voice = m.voice;  // the filter clamps it
    e.units_.filter.message.contourAmount = m.amount;
    e.units_.filter.unit.setParam(e.units_.filter.message, CLadderFilter::kMsgContourAmount);
  }

  // ---- Output amplifier ----
  static void volume(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.amplifier.message.voice = m.voice;
    e.units_.amplifier.message.volume = m.level;
    e.units_.amplifier.unit.setParam(e.units_.amplifier.message, COutputAmp::kMsgVolume);
  }
  static void ampParamA(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.amplifier.message.voice = m.voice;
    e.units_.amplifier.message.paramA = m.amount;
    e.units_.amplifier.unit.setParam(e.units_.amplifier.message, COutputAmp::kMsgParamA);
  }
  static void ampParamB(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.amplifier.message.voice = m.voice;
    e.units_.amplifier.message.paramB = m.amount;
    e.units_.amplifier.message.paramB2 = m.amount2;
    e.units_.amplifier.unit.setParam(e.units_.amplifier.message, COutputAmp::kMsgParamB);
  }

  // ---- Mixer ----
  static void mixerLevel(CLumo& e, EngineMessage& m, int32_t) {
    // A source's level runs from 0 to 6 (the loudest setting with soft clip
    // on); a larger one would only blow up the voice.
    constexpr float kMaxSourceLevel = 6.0f;
    e.units_.mixer.message.voice = m.voice;
    e.units_.mixer.message.channel = m.index;
    e.units_.mixer.message.level = std::clamp(m.level, 0.0f, kMaxSourceLevel);
    e.units_.mixer.unit.setParam(e.units_.mixer.message, CSourceMixer::kMsgLevel);
  }
  static void softClip(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.mixer.message.channel = m.index;
    e.units_.mixer.message.softClip = m.on;
    e.units_.mixer.unit.setParam(e.units_.mixer.message, CSourceMixer::kMsgSoftClip);
    e.units_.amplifier.message.softClip = m.on;
    e.units_.amplifier.unit.setParam(e.units_.amplifier.message, COutputAmp::kMsgSoftClip);
    e.settleEffectLines();  // the clippers' histories follow the switch
  }

  // ---- Envelope generators ----
  static void sustainPedal(CLumo& e, EngineMessage&, int32_t) {
    for (CEnvelopeGenerator& envelope : e.units_.envelopes.generators) envelope.setSustainPedal(e.sustain_);
  }
  static void envelope(CLumo& e, EngineMessage& m, int32_t) {
    EnvelopeMessage& record = e.units_.envelopes.message;
    record.voice = m.voice;
    record.attack = m.envelope[0];
    record.decay = m.envelope[1];
    record.release = m.envelope[2];
    record.unusedValue1 = m.envelope[3];
    record.unusedValue2 = m.envelope[4];
    record.sustain = m.envelope[5];
    e.units_.envelopes.generators[std::clamp(m.index, 0, 1)].setParam(record, CEnvelopeGenerator::kMsgSettings);
  }

  // ---- LFO and modulation rows ----
  static void lfo(CLumo& e, EngineMessage& m, int32_t) {
    LfoMessage& record = e.units_.lfo.message;
    record.wave = m.shape;
    record.rate = m.rate;
    record.syncOn = m.syncOn;
    record.tempo = m.tempo;
    record.syncRatio = m.syncRatio;
    e.units_.lfo.unit.setParam(record, CLfo::kMsgSettings);
  }
  static void modulationAmount(CLumo& e, EngineMessage& m, int32_t) {
    RowMessage& record = e.units_.rows.message;
    record.voice = m.voice;  // the rows clamp voice and row
    record.row = m.index;
    record.amount = m.level;
    e.units_.rows.unit.setParam(record, CModulationRows::kMsgAmount);
  }

  // ---- Chorus and stereo delay ----
  // The units' on flags still hold the state before the message: switched
  // off, the lines are emptied; switched on, the effect starts from the dry
  // signal.
  static void chorus(CLumo& e, EngineMessage& m, int32_t) {
    ChorusMessage& record = e.units_.chorus.message;
    record.depth = m.amount;
    record.rate = m.rate;
    record.type = m.shape;
    record.mix = m.mix;
    record.delayTime = 20.0f;
    record.spreadRate = 0.02f;
    record.spreadDepth = 0.25f;
    e.units_.chorus.unit.setParam(record, CChorus::kMsgSettings);
    if (e.units_.chorus.on && !m.on) e.units_.chorus.unit.clear();
    if (!e.units_.chorus.on && m.on) e.units_.chorus.unit.start();
  }
  static void delayWet(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.delay.message.wet = m.amount;
    e.units_.delay.unit.setParam(e.units_.delay.message, CStereoDelay::kMsgWet);
    if (e.units_.delay.on && !m.on) e.units_.delay.unit.clear();
    if (!e.units_.delay.on && m.on) e.units_.delay.unit.start();
  }
  static void delaySide(CLumo& e, EngineMessage& m, int32_t type) {
    DelayMessage& record = e.units_.delay.message;
    record.syncOn = m.syncOn;
    record.tempo = m.tempo;
    record.syncRatio = m.syncRatio;
    record.time = m.timeMs;
    record.feedback = m.level;
    e.units_.delay.unit.setParam(record, type == MSG_DELAY_LEFT ? CStereoDelay::kMsgLeft : CStereoDelay::kMsgRight);
    e.settleEffectLines();  // the lines follow the times
  }

  // Modulation rows (MSG_MOD_AMOUNT) and the LFO (MSG_LFO) join with their units.
  static constexpr Route kRoutes[] = {
      {MSG_PITCH_BEND, pitchBend},
      {MSG_VOICE_COUNT, voiceCount},
      {MSG_KEYBOARD_MODE, keyboardMode},
      {MSG_VCO1_RANGE, oscillatorRange},
      {MSG_VCO2_RANGE, oscillatorRange},
      {MSG_VCO3_RANGE, oscillatorRange},
      {MSG_VCO1_WAVE, oscillatorWave},
      {MSG_VCO2_WAVE, oscillatorWave},
      {MSG_VCO3_WAVE, oscillatorWave},
      {MSG_DRIFT, drift},
      {MSG_FILTER_AMOUNT, filterAmount},
      {MSG_VOLUME, volume},
      {MSG_AMP_PARAM_A, ampParamA},
      {MSG_AMP_PARAM_B, ampParamB},
      {MSG_MIXER_LEVEL, mixerLevel},
      {MSG_SOFT_CLIP, softClip},
      {MSG_SUSTAIN_PEDAL, sustainPedal},
      {MSG_ENVELOPE, envelope},
      {MSG_LFO, lfo},
      {MSG_MOD_AMOUNT, modulationAmount},
      {MSG_CHORUS, chorus},
      {MSG_DELAY, delayWet},
      {MSG_DELAY_LEFT, delaySide},
      {MSG_DELAY_RIGHT, delaySide},
  };

  static constexpr std::array<Handler, kMessageTypeLimit> byType() {
    std::array<Handler, kMessageTypeLimit> table{};
    for (const Route& route : kRoutes) table[static_cast<std::size_t>(route.type)] = route.handler;
    return table;
  }
};

namespace {
// The handlers by message type (null: nothing to do), built at compile time.
constexpr std::array<UnitMessageHandlers::Handler, kMessageTypeLimit> kUnitHandlers = UnitMessageHandlers::byType();
}  // namespace

void CLumo::forwardToUnits(EngineMessage& m, int32_t type) {
  // Units allocate their per-voice state in init; nothing reaches them before.
  if (!ready_ || type < 0 || type >= kMessageTypeLimit) return;
  if (UnitMessageHandlers::Handler handler = kUnitHandlers[static_cast<std::size_t>(type)])
    handler(*this, m, type);
}
