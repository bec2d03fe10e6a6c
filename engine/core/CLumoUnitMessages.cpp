// What engine messages hand on to the units: one handler per message type,
// found through a table by type. A handler calls the unit's own operations
// (each unit's joint keeps its message record). A unit's handlers join the
// table when the unit joins the engine; until then the engine keeps only its
// own state (CLumoMessages.cpp).

#include <algorithm>
#include <array>

#include "engine/core/CLumo.h"

using namespace lumo::engine;

struct UnitMessageHandlers {
  using Handler = void (*)(CLumo& e, EngineMessage& m, int32_t type);
  struct Route {
    int32_t type;
    Handler handler;
  };

  // ---- Oscillator banks ----
  static void pitchBend(CLumo& e, EngineMessage& m, int32_t) { e.units_.oscillators.setBendRange(m.pitchWheel); }
  static void voiceCount(CLumo& e, EngineMessage&, int32_t) { e.setUnitsVoiceCount(e.voiceCount_); }
  static void keyboardMode(CLumo& e, EngineMessage&, int32_t) { e.setUnitsFreeRunning(e.freeRunning_); }
  static void oscillatorRange(CLumo& e, EngineMessage& m, int32_t type) {
    e.units_.oscillators.setSingleOscillator(type - MSG_VCO1_RANGE, m.on);
  }
  static void oscillatorWave(CLumo& e, EngineMessage& m, int32_t type) {
    e.units_.oscillators.setWaveforms(type - MSG_VCO1_WAVE, m.voice, m.waveFlags, m.on);
    e.settleTriangleRings();
  }
  static void drift(CLumo& e, EngineMessage&, int32_t) {
    // The oscillators and the filter drift by the same amount, in small steps.
    constexpr float kDriftStep = 0.000002f;
    e.units_.oscillators.setDrift(kDriftStep, e.driftAmount_);
    e.units_.filter.setDrift(kDriftStep, e.driftAmount_);
  }

  // ---- Filter ----
  static void filterAmount(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.filter.setContourAmount(m.voice, m.amount);
  }

  // ---- Output amplifier ----
  static void volume(CLumo& e, EngineMessage& m, int32_t) { e.units_.amplifier.setVolume(m.voice, m.level); }
  static void ampParamA(CLumo& e, EngineMessage& m, int32_t) { e.units_.amplifier.setKeptParamA(m.voice, m.amount); }
  static void ampParamB(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.amplifier.setKeptParamB(m.voice, m.amount, m.amount2);
  }

  // ---- Mixer ----
  static void mixerLevel(CLumo& e, EngineMessage& m, int32_t) {
    // A source's level runs from 0 to 6 (the loudest setting with soft clip
    // on); a larger one would only blow up the voice.
    constexpr float kMaxSourceLevel = 6.0f;
    e.units_.mixer.setLevel(m.voice, m.index, std::clamp(m.level, 0.0f, kMaxSourceLevel));
  }
  static void softClip(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.mixer.setSoftClip(m.index, m.on);
    e.units_.amplifier.setSoftClip(m.on);
    e.settleEffectLines();  // the clippers' histories follow the switch
  }

  // ---- Envelope generators ----
  static void sustainPedal(CLumo& e, EngineMessage&, int32_t) { e.units_.envelopes.setSustainPedal(e.sustain_); }
  static void envelope(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.envelopes.setSettings(m.index, m.voice, m.envelope);
  }

  // ---- LFO and modulation rows ----
  static void lfo(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.lfo.setSettings(m.shape, m.rate, m.syncOn, m.tempo, m.syncRatio);
  }
  static void modulationAmount(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.rows.setAmount(m.voice, m.index, m.level);  // the rows clamp voice and row
  }

  // ---- Chorus and stereo delay ----
  // The units' on flags still hold the state before the message (CLumoMessages.cpp sets them after).
  static void chorus(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.chorus.setSettings(m.amount, m.rate, m.shape, m.mix);
    e.units_.chorus.followSwitch(m.on != 0);
  }
  static void delayWet(CLumo& e, EngineMessage& m, int32_t) {
    e.units_.delay.setWet(m.amount);
    e.units_.delay.followSwitch(m.on != 0);
  }
  static void delaySide(CLumo& e, EngineMessage& m, int32_t type) {
    e.units_.delay.setSide(type == MSG_DELAY_LEFT ? DelayUnit::Side::Left : DelayUnit::Side::Right, m.timeMs, m.level,
                           m.syncOn, m.tempo, m.syncRatio);
    e.settleEffectLines();  // the lines follow the times
  }

  // ---- Forms for voices 0 to voices - 1 at once ----
  // Each leaves what its handler above, given each voice in turn, leaves.
  using VoicesHandler = void (*)(CLumo& e, EngineMessage& m, int32_t type, int voices);
  struct VoicesRoute {
    int32_t type;
    VoicesHandler handler;
  };

  static void oscillatorWaveForVoices(CLumo& e, EngineMessage& m, int32_t type, int voices) {
    e.units_.oscillators.setWaveformsForVoices(type - MSG_VCO1_WAVE, voices, m.waveFlags, m.on);
    // The rings follow the waves as they are once all voices took them: no
    // voice between can lose a triangle the last one still plays.
    e.settleTriangleRings();
  }
  static void mixerLevelForVoices(CLumo& e, EngineMessage& m, int32_t, int voices) {
    constexpr float kMaxSourceLevel = 6.0f;  // as mixerLevel
    e.units_.mixer.setLevelForVoices(voices, m.index, std::clamp(m.level, 0.0f, kMaxSourceLevel));
  }
  static void envelopeForVoices(CLumo& e, EngineMessage& m, int32_t, int voices) {
    e.units_.envelopes.setSettingsForVoices(m.index, voices, m.envelope);
  }
  static void modulationAmountForVoices(CLumo& e, EngineMessage& m, int32_t, int voices) {
    e.units_.rows.setAmountForVoices(voices, m.index, m.level);
  }

  static constexpr VoicesRoute kVoicesRoutes[] = {
      {MSG_VCO1_WAVE, oscillatorWaveForVoices},
      {MSG_VCO2_WAVE, oscillatorWaveForVoices},
      {MSG_VCO3_WAVE, oscillatorWaveForVoices},
      {MSG_MIXER_LEVEL, mixerLevelForVoices},
      {MSG_ENVELOPE, envelopeForVoices},
      {MSG_MOD_AMOUNT, modulationAmountForVoices},
  };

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
  static constexpr std::array<VoicesHandler, kMessageTypeLimit> voicesByType() {
    std::array<VoicesHandler, kMessageTypeLimit> table{};
    for (const VoicesRoute& route : kVoicesRoutes) table[static_cast<std::size_t>(route.type)] = route.handler;
    return table;
  }
};

namespace {
// The handlers by message type (null: nothing to do), built at compile time,
// and the forms for many voices at once (null: voice by voice).
constexpr std::array<UnitMessageHandlers::Handler, kMessageTypeLimit> kUnitHandlers = UnitMessageHandlers::byType();
constexpr std::array<UnitMessageHandlers::VoicesHandler, kMessageTypeLimit> kUnitVoicesHandlers =
    UnitMessageHandlers::voicesByType();
}  // namespace

void CLumo::forwardToUnits(EngineMessage& m, int32_t type) {
  // Units allocate their per-voice state in init; nothing reaches them before.
  if (!ready_ || type < 0 || type >= kMessageTypeLimit) return;
  if (UnitMessageHandlers::Handler handler = kUnitHandlers[static_cast<std::size_t>(type)])
    handler(*this, m, type);
}

void CLumo::forwardToUnitsForVoices(EngineMessage& m, int32_t type, int voices) {
  if (!ready_ || type < 0 || type >= kMessageTypeLimit) return;
  const std::size_t index = static_cast<std::size_t>(type);
  if (const UnitMessageHandlers::VoicesHandler all = kUnitVoicesHandlers[index]) {
    all(*this, m, type, voices);
    return;
  }
  const UnitMessageHandlers::Handler handler = kUnitHandlers[index];
  if (handler == nullptr) return;
  for (int voice = 0; voice < voices; ++voice) {
    m.voice = voice;
    handler(*this, m, type);
  }
}
