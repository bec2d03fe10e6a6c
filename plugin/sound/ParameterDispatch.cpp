// The parameter dispatch's table: for each parameter id (or run of ids) the
// handler its change calls. Handlers with a message of their own build it
// here; the others re-send a group (ParameterGroups.cpp).

#include <array>

#include "plugin/model/BandDecoders.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueCurves.h"
#include "plugin/sound/BandMessages.h"
#include "plugin/sound/ParameterDispatch.h"

namespace lumo::plugin {

using namespace lumo::plugin::curves;

// Nested in ParameterDispatch, so its static handlers can reach the dispatch's private link, flags
// and group senders. Every handler shares one signature, so a single table entry can hold any of
// them, and the routes below are expanded into that table at compile time.
struct ParameterDispatch::Handlers {
  using Handler = void (*)(ParameterDispatch& d, ProgramRecord& r, int index, float value);
  // Parameters first..last share one handler.
  struct Route {
    // Inclusive bounds: a route for a single id has first equal to last, and a route with first
    // above last covers nothing.
    int first;
    int last;
    Handler handler;
  };

  // ---- Parameters with a message of their own ----
  static void volume(ParameterDispatch& d, ProgramRecord& r, int, float) {
    // Value-initialised, so every field this handler does not set reaches the engine as zero. The
    // same holds for each handler below that builds a message.
    EngineMessage m{};
    m.level = levelGain(r.volume, 0.0f);
    d.link_.sendPerVoice(m, MSG_VOLUME);
  }
  static void glideTime(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    m.glideTime = curves::glideTime(r.glideTime);
    // The glide message carries the glide switch in code and leaves on at zero; pedalGlide sends
    // the same switch in code, with the pedal in on.
    m.on = 0;
    m.code = isOn(r.glideOn) ? 1 : 0;
    d.link_.sendToEngine(m, MSG_GLIDE);
  }
  static void tune(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    m.value = tuneFactor(r.tune);
    d.link_.sendToEngine(m, MSG_TUNE);
  }
  static void pitchWheel(ParameterDispatch& d, ProgramRecord&, int, float value) {
    EngineMessage m{};
    // Maps the stored value onto a signed bend: 0.5 gives 0, 0 gives -1 and 1 gives 1.
    m.pitchWheel = 2.0f * value - 1.0f;
    d.link_.sendToEngine(m, MSG_PITCH_WHEEL);
  }
  static void modulationWheel(ParameterDispatch& d, ProgramRecord&, int, float value) {
    EngineMessage m{};
    m.modWheel = value;
    d.link_.sendToEngine(m, MSG_MOD_WHEEL);
  }
  static void expressionPedal(ParameterDispatch& d, ProgramRecord&, int, float value) {
    EngineMessage m{};
    // The pedal travels in the modulation wheel's field; only the message id tells the engine it
    // is the expression pedal.
    m.modWheel = value;
    d.link_.sendToEngine(m, MSG_EXPRESSION_PEDAL);
  }
  static void fineTune(ParameterDispatch& d, ProgramRecord& r, int index, float) {
    EngineMessage m{};
    // FINE_OSC2 picks oscillator 2; any other index of this route picks oscillator 3. The message
    // id is chosen by the same test.
    m.value = fineFactor(index == FINE_OSC2 ? r.osc2Fine : r.osc3Fine);
    d.link_.sendPerVoice(m, index == FINE_OSC2 ? MSG_VCO2_FINE : MSG_VCO3_FINE);
  }
  static void pulseWidth(ParameterDispatch& d, ProgramRecord& r, int index, float) {
    // The width alone: the band stays, so no band default replaces it.
    EngineMessage m{};
    // The index picks the oscillator: WIDTH_OSC1 and WIDTH_OSC2 go to their own oscillator, and
    // any other index of the route goes to oscillator 3. Each call decodes that oscillator's wave
    // together with its width.
    if (index == WIDTH_OSC1) {
      takeWaveOsc12(bands::decodeWaveOsc12(r.osc1Wave, &r.osc1Width, false, 0.0f), m);
      d.link_.sendPerVoice(m, MSG_VCO1_WAVE);
    } else if (index == WIDTH_OSC2) {
      takeWaveOsc12(bands::decodeWaveOsc12(r.osc2Wave, &r.osc2Width, false, 0.0f), m);
      d.link_.sendPerVoice(m, MSG_VCO2_WAVE);
    } else {
      takeWaveOsc3(bands::decodeWaveOsc3(r.osc3Wave, &r.osc3Width, false, 0.0f), m);
      d.link_.sendPerVoice(m, MSG_VCO3_WAVE);
    }
  }
  static void modulationAmount(ParameterDispatch& d, ProgramRecord& r, int index, float) {
    // The row is the offset from the first amount id, so MODULATION01_AMOUNT gives row 0. It
    // indexes both r.modulation and the message, so the amount ids must stay consecutive.
    const int row = index - MODULATION01_AMOUNT;
    EngineMessage m{};
    m.index = row;
    m.level = curves::modulationAmount(r.modulation[row].amount);
    d.link_.sendPerVoice(m, MSG_MOD_AMOUNT);
  }
  static void pedalGlide(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    // Glide sends both switches together, so a change of either one resends the pair. The pedal
    // release handler below does the same with its own pair.
    m.code = isOn(r.glideOn) ? 1 : 0;
    m.on = isOn(r.pedalGlide) ? 1 : 0;
    d.link_.sendToEngine(m, MSG_PEDAL_GLIDE);
  }
  static void pedalRelease(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    m.code = isOn(r.releaseOn) ? 1 : 0;
    m.on = isOn(r.pedalRelease) ? 1 : 0;
    d.link_.sendToEngine(m, MSG_PEDAL_RELEASE);
  }
  static void testTone(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    m.code = isOn(r.testTone) ? 1 : 0;
    d.link_.sendToEngine(m, MSG_TEST_TONE);
  }
  static void pitchBend(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    m.code = isOn(r.pitchBendActive) ? 1 : 0;
    m.pitchWheel = r.pitchBendRange;
    d.link_.sendToEngine(m, MSG_PITCH_BEND);
  }
  static void vco2Sync(ParameterDispatch& d, ProgramRecord& r, int, float) {
    EngineMessage m{};
    m.vco2Sync = isOn(r.osc1Sync) ? 1 : 0;
    d.link_.sendPerVoice(m, MSG_VCO2_SYNC);
  }
  static void softClip(ParameterDispatch& d, ProgramRecord& r, int, float) {
    // Every source channel of the mixer, then the levels that depend on it.
    EngineMessage m{};
    // One message per source channel, each carrying its channel number in index. The mixer levels
    // follow after the channels, because their gains depend on the soft clip.
    m.on = isOn(r.softClip) ? 1 : 0;
    for (int channel = 0; channel < kMixerSourceChannels; ++channel) {
      m.index = channel;
      d.link_.sendToEngine(m, MSG_SOFT_CLIP);
    }
    d.sendMixerLevels(r);
  }

  // ---- Groups re-sent whole ----
  static void voiceDetune(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendVoiceDetune(r); }
  static void chorus(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendChorus(r); }
  static void delayLeft(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendDelaySide(r, true); }
  static void delayRight(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendDelaySide(r, false); }
  static void delayWet(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendDelayWet(r); }
  // The delay's on and sync settings touch both sides and the wet mix, so all three groups are
  // resent.
  static void delay(ParameterDispatch& d, ProgramRecord& r, int, float) {
    d.sendDelaySide(r, true);
    d.sendDelaySide(r, false);
    d.sendDelayWet(r);
  }
  static void voiceSwitches(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendVoiceSwitches(r); }
  static void mixerLevel(ParameterDispatch& d, ProgramRecord& r, int index, float) {
    // A level changes its own channel's gain only.
    d.sendMixerLevel(r, index <= LEVEL_OSC3 ? index - LEVEL_OSC1 : 3 + index - LEVEL_NOISE);
  }
  static void filterVoices(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendFilterVoices(r); }
  static void filterAmount(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendFilterAmount(r); }
  static void filterEnvelope(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendEnvelope(r, 0); }
  static void ampEnvelope(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendEnvelope(r, 1); }
  static void lfo(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendLfo(r); }
  static void arpeggiator(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendArpeggiator(r); }
  static void modulationMatrix(ParameterDispatch& d, ProgramRecord& r, int, float) { d.setModulationMatrixOpen(r); }
  // The bank, sub-bank and preset ids go to the listener with their raw value; the record is not
  // read.
  static void presetPosition(ParameterDispatch& d, ProgramRecord&, int index, float value) {
    // A catch-up re-send only brings the engine in line; it loads nothing.
    if (!d.catchingUp_) d.positions_.onPresetPositionParameter(index, value);
  }
  static void oscillator1(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendOscillator(r, 0); }
  static void oscillator2(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendOscillator(r, 1); }
  static void oscillator3(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendOscillator(r, 2); }
  static void noise(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendNoise(r); }
  static void externalInput(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendExternalInput(r); }
  static void keyboardFollow(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendKeyboardFollow(r); }
  static void keyboardMode(ParameterDispatch& d, ProgramRecord& r, int, float) { d.sendKeyboardMode(r); }
  static void modulationRow(ParameterDispatch& d, ProgramRecord& r, int index, float) {
    // Rows are wired only while the matrix is open.
    if (!isOn(r.modulationMatrixOpen)) return;
    // Two ids per row, output then input, counted from MODULATION01_OUTPUT. For example
    // MODULATION01_OUTPUT + 3 gives row 1 with an odd offset, so the row's input is wired.
    const int row = (index - MODULATION01_OUTPUT) / 2;
    if ((index - MODULATION01_OUTPUT) % 2 == 0)
      d.wireRowOutput(r, row);
    else
      d.wireRowInput(r, row);
  }
  // Every id from COURBE1_RECORDER to COURBE4_AMOUNT goes to this one handler with its index, for
  // all four tracks.
  static void motionTrack(ParameterDispatch& d, ProgramRecord& r, int index, float value) {
    d.setMotionTrackParameter(r, index, value);
  }

  // ---- Engine settings that are not messages ----
  static void formantListenerX(ParameterDispatch& d, ProgramRecord&, int, float value) {
    // The listener moves the formant point kFormantListenerPoint, so its X and Y share the vowel
    // points' setters.
    d.link_.engine().setFormantPointX(kFormantListenerPoint, value);
  }
  static void formantListenerY(ParameterDispatch& d, ProgramRecord&, int, float value) {
    d.link_.engine().setFormantPointY(kFormantListenerPoint, value);
  }
  static void formantMix(ParameterDispatch& d, ProgramRecord&, int, float value) { d.link_.engine().setFormantMix(value); }
  static void formantResonance(ParameterDispatch& d, ProgramRecord&, int, float value) {
    d.link_.engine().setFormantResonance(value);
  }
  static void formantPoint(ParameterDispatch& d, ProgramRecord&, int index, float value) {
    // Vowel points A, E, I, O, U: x then y.
    const int point = (index - FORMANT_A_X) / 2;
    if ((index - FORMANT_A_X) % 2 == 0)
      d.link_.engine().setFormantPointX(point, value);
    else
      d.link_.engine().setFormantPointY(point, value);
  }
  static void formantLfoRate(ParameterDispatch& d, ProgramRecord&, int, float value) {
    d.link_.engine().setFormantLfoRate(value);
  }
  static void formantLfoOn(ParameterDispatch& d, ProgramRecord&, int, float value) { d.link_.engine().setFormantLfoOn(value); }
  static void formantOn(ParameterDispatch& d, ProgramRecord&, int, float value) {
    d.link_.engine().setFormantOn(wholeNumber(value, 0));
  }
  static void motionRecorderOn(ParameterDispatch& d, ProgramRecord&, int, float value) {
    d.link_.engine().setMotionRecorderOn(value);
  }

  // Route order does not matter, because the routes must be disjoint and are expanded into a table
  // indexed by id. An id in no route gets a null handler, and its change sends nothing. Both
  // checks over these routes run at compile time, so an id at or beyond kParameterIndexLimit fails
  // the build instead of reaching the table.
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
      {LEVEL_OSC1, LEVEL_OSC3, mixerLevel},
      {LEVEL_NOISE, LEVEL_EXT, mixerLevel},
      {WIDTH_OSC1, WIDTH_OSC3, pulseWidth},
      {CUT_OFF, EMPHASIS, filterVoices},
      {AMOUNT, AMOUNT, filterAmount},  // the filter envelope's amount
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
    // Counts how often each index is covered; the first index covered twice returns false, and the
    // static_assert in convertParameter then fails.
    std::array<int, kParameterIndexLimit> routesOf{};
    for (const Route& route : kRoutes)
      for (int index = route.first; index <= route.last; ++index)
        if (++routesOf[static_cast<std::size_t>(index)] > 1) return false;
    return true;
  }

  static constexpr std::array<Handler, kParameterIndexLimit> byIndex() {
    // Value-initialised, so every index no route covers keeps a null handler.
    std::array<Handler, kParameterIndexLimit> table{};
    for (const Route& route : kRoutes)
      for (int index = route.first; index <= route.last; ++index) table[static_cast<std::size_t>(index)] = route.handler;
    return table;
  }
};

// Holds both references only: the link and the listener must outlive the dispatch.
ParameterDispatch::ParameterDispatch(EngineLink& link, PresetPositionListener& positions)
    : link_(link), positions_(positions) {}

// A negative index, or one at or past the limit, returns before the table is read. Unrouted
// indices reach a null entry and are passed over.
void ParameterDispatch::convertParameter(ProgramRecord& record, int index, float value) {
  if (index < 0 || index >= kParameterIndexLimit) return;
  static_assert(Handlers::routesAreDisjoint(), "a parameter has two routes");
  // The handler of every parameter index (null: the parameter sends nothing), built at compile time.
  static constexpr std::array<Handlers::Handler, kParameterIndexLimit> kParameterHandlers = Handlers::byIndex();
  // The index is passed on, so that handlers shared by a run of ids can tell which member of the
  // run changed.
  if (Handlers::Handler handler = kParameterHandlers[static_cast<std::size_t>(index)])
    handler(*this, record, index, value);
}

}  // namespace lumo::plugin
