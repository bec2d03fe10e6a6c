// Parameter dispatch: what a change of each parameter sends to the engine,
// as a table from parameter ids (or runs of ids) to handlers. Most handlers
// re-send a whole group (the chorus, one oscillator, the filter...) from the
// program record; the group senders live in LumoBrakVParameters.cpp.

#include <array>

#include "plugin/BandMessages.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/BandDecoders.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueCurves.h"

using namespace lumo::plugin;
using namespace lumo::plugin::curves;

// Holds each handler as a static function of one signature so the route table can point at it.
// Most handlers ignore their value argument and read the program record (p.programRecords_), so
// the record must already hold the new value before the handler runs. The wheel, pedal,
// preset-position, motion-track and formant handlers use the value passed in instead.
struct ParameterDispatch {
  using Handler = void (*)(LumoBrakV& p, int index, float value);
  // Parameters first..last share one handler.
  struct Route {
    // Both bounds are inclusive, so a route for a single parameter has first equal to last. A run
    // covers every id between the two, so the ids of a run must be consecutive in ParameterIds.
    int first;
    int last;
    Handler handler;
  };

  // Switches arrive as floats: 0.49 counts as off, 0.5 and above as on.
  static bool isOn(float value) { return value >= 0.5f; }

  // ---- Parameters with a message of their own ----
  static void volume(LumoBrakV& p, int, float) {
    EngineMessage m{};
    m.level = levelGain(p.programRecords_->volume, 0.0f);
    // Sent to each voice, unlike tune and glide, which go once to the engine.
    p.engineLink_.sendPerVoice(m, MSG_VOLUME);
  }
  static void glideTime(LumoBrakV& p, int, float) {
    const ProgramRecord& r = *p.programRecords_;
    EngineMessage m{};
    m.glideTime = curves::glideTime(r.glideTime);
    // On stays 0 in the glide message; MSG_PEDAL_GLIDE is the message that carries pedalGlide in
    // its on field, with the same glideOn in code.
    m.on = 0;
    m.code = isOn(r.glideOn) ? 1 : 0;
    p.engineLink_.sendToEngine(m, MSG_GLIDE);
  }
  static void tune(LumoBrakV& p, int, float) {
    EngineMessage m{};
    m.value = tuneFactor(p.programRecords_->tune);
    p.engineLink_.sendToEngine(m, MSG_TUNE);
  }
  static void pitchWheel(LumoBrakV& p, int, float value) {
    EngineMessage m{};
    // A value of 0..1 becomes -1..1: 0 gives -1, 0.5 gives 0 and 1 gives +1.
    m.pitchWheel = 2.0f * value - 1.0f;
    p.engineLink_.sendToEngine(m, MSG_PITCH_WHEEL);
  }
  static void modulationWheel(LumoBrakV& p, int, float value) {
    EngineMessage m{};
    m.modWheel = value;
    p.engineLink_.sendToEngine(m, MSG_MOD_WHEEL);
  }
  static void expressionPedal(LumoBrakV& p, int, float value) {
    EngineMessage m{};
    // Reuses the modWheel field; the message id alone tells the pedal apart from the modulation
    // wheel.
    m.modWheel = value;
    p.engineLink_.sendToEngine(m, MSG_EXPRESSION_PEDAL);
  }
  static void fineTune(LumoBrakV& p, int index, float) {
    const ProgramRecord& r = *p.programRecords_;
    EngineMessage m{};
    // The route spans FINE_OSC2 through FINE_OSC3, and any index other than FINE_OSC2 is treated
    // as oscillator 3, both for the value and for the message id.
    m.value = fineFactor(index == FINE_OSC2 ? r.osc2Fine : r.osc3Fine);
    p.engineLink_.sendPerVoice(m, index == FINE_OSC2 ? MSG_VCO2_FINE : MSG_VCO3_FINE);
  }
  static void pulseWidth(LumoBrakV& p, int index, float) {
    // The width alone: the band stays, so no band default replaces it.
    ProgramRecord& r = *p.programRecords_;
    EngineMessage m{};
    // Oscillators 1 and 2 share decodeWaveOsc12, and the else branch serves WIDTH_OSC3 with its
    // own decoder. The record is non-const because the decoders receive a pointer to the width
    // field.
    if (index == WIDTH_OSC1) {
      takeWaveOsc12(bands::decodeWaveOsc12(r.osc1Wave, &r.osc1Width, false, 0.0f), m);
      p.engineLink_.sendPerVoice(m, MSG_VCO1_WAVE);
    } else if (index == WIDTH_OSC2) {
      takeWaveOsc12(bands::decodeWaveOsc12(r.osc2Wave, &r.osc2Width, false, 0.0f), m);
      p.engineLink_.sendPerVoice(m, MSG_VCO2_WAVE);
    } else {
      takeWaveOsc3(bands::decodeWaveOsc3(r.osc3Wave, &r.osc3Width, false, 0.0f), m);
      p.engineLink_.sendPerVoice(m, MSG_VCO3_WAVE);
    }
  }
  static void modulationAmount(LumoBrakV& p, int index, float) {
    // The amount ids are taken as consecutive, so MODULATION03_AMOUNT gives row 2, which indexes
    // both the record's modulation array and the message.
    const int row = index - MODULATION01_AMOUNT;
    EngineMessage m{};
    m.index = row;
    m.level = curves::modulationAmount(p.programRecords_->modulation[row].amount);
    p.engineLink_.sendPerVoice(m, MSG_MOD_AMOUNT);
  }
  // Routed from both ON_GLIDE and PEDAL_GLIDE, so a change of either switch resends the pair.
  static void pedalGlide(LumoBrakV& p, int, float) {
    const ProgramRecord& r = *p.programRecords_;
    EngineMessage m{};
    m.code = isOn(r.glideOn) ? 1 : 0;
    m.on = isOn(r.pedalGlide) ? 1 : 0;
    p.engineLink_.sendToEngine(m, MSG_PEDAL_GLIDE);
  }
  // Routed from both ON_RELEASE and PEDAL_RELEASE, so a change of either switch resends the pair.
  static void pedalRelease(LumoBrakV& p, int, float) {
    const ProgramRecord& r = *p.programRecords_;
    EngineMessage m{};
    m.code = isOn(r.releaseOn) ? 1 : 0;
    m.on = isOn(r.pedalRelease) ? 1 : 0;
    p.engineLink_.sendToEngine(m, MSG_PEDAL_RELEASE);
  }
  static void testTone(LumoBrakV& p, int, float) {
    EngineMessage m{};
    m.code = isOn(p.programRecords_->testTone) ? 1 : 0;
    p.engineLink_.sendToEngine(m, MSG_TEST_TONE);
  }
  static void pitchBend(LumoBrakV& p, int, float) {
    const ProgramRecord& r = *p.programRecords_;
    EngineMessage m{};
    m.code = isOn(r.pitchBendActive) ? 1 : 0;
    // The range goes out as stored, with no curve, in the pitchWheel field; the active switch
    // rides in code.
    m.pitchWheel = r.pitchBendRange;
    p.engineLink_.sendToEngine(m, MSG_PITCH_BEND);
  }
  static void vco2Sync(LumoBrakV& p, int, float) {
    EngineMessage m{};
    m.vco2Sync = isOn(p.programRecords_->osc1Sync) ? 1 : 0;
    p.engineLink_.sendPerVoice(m, MSG_VCO2_SYNC);
  }
  static void softClip(LumoBrakV& p, int, float) {
    // Every source channel of the mixer, then the levels that depend on it.
    EngineMessage m{};
    m.on = isOn(p.programRecords_->softClip) ? 1 : 0;
    for (int channel = 0; channel < LumoBrakV::kMixerSourceChannels; ++channel) {
      // The same message is reused: only the channel index changes between sends, so every mixer
      // source channel gets the same on value.
      m.index = channel;
      p.engineLink_.sendToEngine(m, MSG_SOFT_CLIP);
    }
    p.sendMixerLevels();
  }

  // ---- Groups re-sent whole ----
  static void voiceDetune(LumoBrakV& p, int, float) { p.sendVoiceDetune(); }
  static void chorus(LumoBrakV& p, int, float) { p.sendChorus(); }
  // The argument picks the side: true for the left delay, false for the right.
  static void delayLeft(LumoBrakV& p, int, float) { p.sendDelaySide(true); }
  static void delayRight(LumoBrakV& p, int, float) { p.sendDelaySide(false); }
  static void delayWet(LumoBrakV& p, int, float) { p.sendDelayWet(); }
  // The on and sync switches affect the whole delay, so both sides and then the wet mix are
  // resent.
  static void delay(LumoBrakV& p, int, float) {
    p.sendDelaySide(true);
    p.sendDelaySide(false);
    p.sendDelayWet();
  }
  static void voiceSwitches(LumoBrakV& p, int, float) { p.sendVoiceSwitches(); }
  static void mixerLevels(LumoBrakV& p, int, float) { p.sendMixerLevels(); }
  static void filter(LumoBrakV& p, int, float) { p.sendFilter(); }
  // Envelope 0 is the filter's and 1 the amplifier's, matching the VCF and VCA attack-to-sustain
  // runs in the table.
  static void filterEnvelope(LumoBrakV& p, int, float) { p.sendEnvelope(0); }
  static void ampEnvelope(LumoBrakV& p, int, float) { p.sendEnvelope(1); }
  static void lfo(LumoBrakV& p, int, float) { p.sendLfo(); }
  static void arpeggiator(LumoBrakV& p, int, float) { p.sendArpeggiator(); }
  // TRAPPE_MODUL goes to setModulationMatrixOpen. The row parameters themselves are dropped by
  // modulationRow while the record's modulationMatrixOpen is off.
  static void modulationMatrix(LumoBrakV& p, int, float) { p.setModulationMatrixOpen(); }
  static void presetPosition(LumoBrakV& p, int index, float value) { p.onPresetPositionParameter(index, value); }
  static void oscillator1(LumoBrakV& p, int, float) { p.sendOscillator(0); }
  static void oscillator2(LumoBrakV& p, int, float) { p.sendOscillator(1); }
  static void oscillator3(LumoBrakV& p, int, float) { p.sendOscillator(2); }
  static void noise(LumoBrakV& p, int, float) { p.sendNoise(); }
  static void externalInput(LumoBrakV& p, int, float) { p.sendExternalInput(); }
  static void keyboardFollow(LumoBrakV& p, int, float) { p.sendKeyboardFollow(); }
  static void keyboardMode(LumoBrakV& p, int, float) { p.sendKeyboardMode(); }
  static void modulationRow(LumoBrakV& p, int index, float) {
    // Rows are wired only while the matrix is open.
    if (!isOn(p.programRecords_->modulationMatrixOpen)) return;
    // Ids alternate output and input per row, so the run has 16 ids. Offset 0 wires row 0's
    // output, offset 1 row 0's input, and offset 5 row 2's input.
    const int row = (index - MODULATION01_OUTPUT) / 2;
    if ((index - MODULATION01_OUTPUT) % 2 == 0)
      p.wireRowOutput(row);
    else
      p.wireRowInput(row);
  }
  static void motionTrack(LumoBrakV& p, int index, float value) { p.setMotionTrackParameter(index, value); }

  // ---- Engine settings that are not messages ----
  static void formantListenerX(LumoBrakV& p, int, float value) {
    // The listener shares the vowel points' setters, in the slot kFormantListenerPoint.
    p.engine().setFormantPointX(LumoBrakV::kFormantListenerPoint, value);
  }
  static void formantListenerY(LumoBrakV& p, int, float value) {
    p.engine().setFormantPointY(LumoBrakV::kFormantListenerPoint, value);
  }
  static void formantMix(LumoBrakV& p, int, float value) { p.engine().setFormantMix(value); }
  static void formantResonance(LumoBrakV& p, int, float value) { p.engine().setFormantResonance(value); }
  static void formantPoint(LumoBrakV& p, int index, float value) {
    // Vowel points A, E, I, O, U: x then y.
    const int point = (index - FORMANT_A_X) / 2;
    if ((index - FORMANT_A_X) % 2 == 0)
      p.engine().setFormantPointX(point, value);
    else
      p.engine().setFormantPointY(point, value);
  }
  static void formantLfoRate(LumoBrakV& p, int, float value) { p.engine().setFormantLfoRate(value); }
  static void formantLfoOn(LumoBrakV& p, int, float value) { p.engine().setFormantLfoOn(value); }
  // Among the formant handlers, this is the one that passes its value through wholeNumber; the
  // others hand the engine the raw float.
  static void formantOn(LumoBrakV& p, int, float value) { p.engine().setFormantOn(wholeNumber(value, 0)); }
  static void motionRecorderOn(LumoBrakV& p, int, float value) { p.engine().setMotionRecorderOn(value); }

  // The order of routes does not matter, and several routes may share a handler, as the two chorus
  // runs do. An id may appear in at most one route, and an id in no route gets a null handler and
  // sends nothing.
  static constexpr Route kRoutes[] = {
      {VOLUME, VOLUME, volume},
      {PORTAMENTO, PORTAMENTO, glideTime},
      {TUNE, TUNE, tune},
      {DETUNE_VOIES, DETUNE_VOIES, voiceDetune},
      {SPEED_CHORUS, DRY_WET_CHORUS, chorus},  // speed, depth, dry/wet
      {ON_CHORUS, TYPE_CHORUS, chorus},
      {SPEED_DELAI_LEFT, DEPTH_DELAI_LEFT, delayLeft},
      {SPEED_DELAI_RIGHT, DEPTH_DELAI_RIGHT, delayRight},
      {DRY_WET_DELAI, DRY_WET_DELAI, delayWet},
      {ON_DELAI, SYNC_DELAI, delay},
      {PITCH_WHEEL_CONTROL, PITCH_WHEEL_CONTROL, pitchWheel},
      {MODULATION_WHEEL_CONTROL, MODULATION_WHEEL_CONTROL, modulationWheel},
      {FOOT_WHEEL_CONTROL, FOOT_WHEEL_CONTROL, expressionPedal},
      {MIXE_MODULATION, MIXE_MODULATION, voiceSwitches},
      {KEYB_OSC3, MODUL_OSC, voiceSwitches},
      {MODUL_FILTRE, MODUL_FILTRE, voiceSwitches},
      {KEYB_OSC2, KEYB_OSC2, voiceSwitches},
      {FINE_OSC2, FINE_OSC3, fineTune},
      {LEVEL_OSC1, LEVEL_OSC3, mixerLevels},
      {LEVEL_NOISE, LEVEL_EXT, mixerLevels},
      {WIDTH_OSC1, WIDTH_OSC3, pulseWidth},
      {CUT_OFF, AMOUNT, filter},  // cutoff, emphasis, envelope amount
      {TEMPS_ATTAQUE_VCF, LEVEL_SUSTAIN_VCF, filterEnvelope},
      {TEMPS_ATTAQUE_VCA, LEVEL_SUSTAIN_VCA, ampEnvelope},
      {LFO_RATE, LFO_RATE, lfo},
      {LFO_WAVE, LFO_SYNC, lfo},
      {LFO_WAVE_EXT, LFO_WAVE_EXT, lfo},
      {MODULATION01_AMOUNT, MODULATION08_AMOUNT, modulationAmount},
      {FORMANT_LISTENER_X, FORMANT_LISTENER_X, formantListenerX},
      {FORMANT_LISTENER_Y, FORMANT_LISTENER_Y, formantListenerY},
      {FORMANT_DRY_WET, FORMANT_DRY_WET, formantMix},
      {FORMANT_Q, FORMANT_Q, formantResonance},
      {ON_GLIDE, ON_GLIDE, pedalGlide},
      {PEDAL_GLIDE, PEDAL_GLIDE, pedalGlide},
      {ON_RELEASE, ON_RELEASE, pedalRelease},
      {PEDAL_RELEASE, PEDAL_RELEASE, pedalRelease},
      {ON_A440, ON_A440, testTone},
      {ARP_MODE, ARP_REPEAT, arpeggiator},
      {PITCH_BEND_COARSE, PITCH_BEND_ACTIF, pitchBend},
      {TRAPPE_MODUL, TRAPPE_MODUL, modulationMatrix},
      {BANK_POSITION, PRESET_POSITION, presetPosition},
      {RANGE_OSC1, RANGE_OSC1, oscillator1},
      {WAVE_OSC1, WAVE_OSC1, oscillator1},
      {ON_OSC1, ON_OSC1, oscillator1},
      {RANGE_OSC2, RANGE_OSC2, oscillator2},
      {WAVE_OSC2, WAVE_OSC2, oscillator2},
      {ACCORD_OSC2, ACCORD_OSC2, oscillator2},
      {ON_OSC2, ON_OSC2, oscillator2},
      {RANGE_OSC3, RANGE_OSC3, oscillator3},
      {WAVE_OSC3, WAVE_OSC3, oscillator3},
      {ACCORD_OSC3, ACCORD_OSC3, oscillator3},
      {ON_OSC3, ON_OSC3, oscillator3},
      {SYNCHRO_OSC1, SYNCHRO_OSC1, vco2Sync},
      {ON_NOISE, ON_NOISE, noise},
      {ON_ROSE, ON_ROSE, noise},
      {ON_EXT, ON_EXT, externalInput},
      {KEYB_FOLLOW1_ON, KEYB_FOLLOW2_ON, keyboardFollow},
      {MODE_ZONE, CANAL_MIDI, keyboardMode},  // zone, legato, poly, unison, voices, channel
      {SOFT_DIST, SOFT_DIST, softClip},
      {FORMANT_A_X, FORMANT_U_Y, formantPoint},
      {FORMANT_LFO_RATE, FORMANT_LFO_RATE, formantLfoRate},
      {FORMANT_LFO_ON, FORMANT_LFO_ON, formantLfoOn},
      {ON_FORMANT_FILTER, ON_FORMANT_FILTER, formantOn},
      {ON_MOTION_RECORDER, ON_MOTION_RECORDER, motionRecorderOn},
      {MODULATION01_OUTPUT, MODULATION08_INPUT, modulationRow},
      {COURBE1_RECORDER, COURBE4_AMOUNT, motionTrack},
  };

  // True when no parameter lies in two routes.
  static constexpr bool routesAreDisjoint() {
    // Counts how many routes cover each index; the first index to reach two makes the check fail.
    std::array<int, kParameterIndexLimit> routesOf{};
    for (const Route& route : kRoutes)
      for (int index = route.first; index <= route.last; ++index)
        if (++routesOf[static_cast<std::size_t>(index)] > 1) return false;
    return true;
  }

  // Each route writes its handler over its whole run. An overlap would let a later route silently
  // replace an earlier one's handler, which is why routesAreDisjoint guards the table.
  static constexpr std::array<Handler, kParameterIndexLimit> byIndex() {
    std::array<Handler, kParameterIndexLimit> table{};
    for (const Route& route : kRoutes)
      for (int index = route.first; index <= route.last; ++index) table[static_cast<std::size_t>(index)] = route.handler;
    return table;
  }
};

// Evaluated at compile time, so an overlapping route stops the build with this message rather than
// misrouting at run time.
static_assert(ParameterDispatch::routesAreDisjoint(), "a parameter has two routes");

namespace {
// The handler of every parameter index (null: the parameter sends nothing), built at compile time.
constexpr std::array<ParameterDispatch::Handler, kParameterIndexLimit> kParameterHandlers = ParameterDispatch::byIndex();
}  // namespace

void LumoBrakV::convertParameter(int index, float value) {
  // Negative indices and those at or beyond kParameterIndexLimit are ignored without a message.
  if (index < 0 || index >= kParameterIndexLimit) return;
  // A null entry means the parameter belongs to no route, so the change reaches neither the engine
  // nor any group sender.
  if (ParameterDispatch::Handler handler = kParameterHandlers[static_cast<std::size_t>(index)])
    handler(*this, index, value);
}
