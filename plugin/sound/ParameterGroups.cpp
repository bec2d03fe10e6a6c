// The groups of the parameter dispatch: each re-sends one part of the sound
// (the filter, an envelope, an oscillator, the chorus...) from the program
// record, and the modulation matrix and motion tracks are wired from it.

#include <algorithm>

#include "engine/core/EngineMessage.h"
#include "plugin/model/BandDecoders.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueCurves.h"
#include "plugin/sound/BandMessages.h"
#include "plugin/sound/ParameterDispatch.h"

namespace lumo::plugin {

using namespace lumo::plugin::curves;

namespace {

using namespace lumo::engine;

// Engine connections of the sources the switches turn on and off: the three
// oscillators, noise and the external input into the first five mixer channels.
constexpr int kOscillatorSource[3] = {SRC_VCO1, SRC_VCO2, SRC_VCO3};
// Oscillator n feeds mixer channel n, and sendOscillator indexes this array and kOscillatorSource
// with the same n.
constexpr int kOscillatorMixerInput[3] = {DST_MIXER_FIRST + 0, DST_MIXER_FIRST + 1, DST_MIXER_FIRST + 2};
// Noise and external input take channels 3 and 4. This is the same order as the levels array in
// sendMixerLevel.
constexpr int kNoiseMixerInput = DST_MIXER_FIRST + 3;
constexpr int kExternalMixerInput = DST_MIXER_FIRST + 4;
// The external-input switch: off, the host input, or the voice's own output.
constexpr int kExternalSourceOfState[3] = {-1, SRC_EXTERNAL_INPUT, SRC_AMP_VCA_OUT};

// Matrix-row output and motion-track destinations, by the record's choice 0-35.
constexpr int kDestinationOfChoice[36] = {
    DST_VCO1_FM,           DST_VCO1_PWM,          DST_MIXER_AM_FIRST + 0, DST_VCO2_FM,
    DST_VCO2_PWM,          DST_MIXER_AM_FIRST + 1, DST_VCO3_FM,           DST_VCO3_PWM,
    DST_MIXER_AM_FIRST + 2, DST_MIXER_AM_FIRST + 3, DST_MIXER_AM_FIRST + 4, DST_FILTER_CUTOFF,
    DST_FILTER_EMPHASIS,   DST_FILTER_ENV_ATTACK, DST_FILTER_ENV_DECAY,  DST_FILTER_ENV_SUSTAIN,
    DST_FILTER_ENV_LEVEL,  DST_AMP_ENV_ATTACK,    DST_AMP_ENV_DECAY,     DST_AMP_ENV_SUSTAIN,
    DST_AMP_ENV_LEVEL,     DST_GLIDE_TIME,        DST_MIX_BALANCE,       DST_WHEEL_DEPTH,
    DST_AMP_AM,            DST_LFO_RATE,          DST_LFO_AMOUNT,        DST_VCO12_FM,
    DST_VCO123_FM,         DST_VCO12_PWM,         DST_VCO123_PWM,        DST_VCO12_AM,
    -1,                    DST_PAN,               DST_FORMANT_X,         DST_FORMANT_Y};
// Matrix-row input sources, by the record's choice 0-15 (12 = none).
constexpr int kSourceOfChoice[16] = {SRC_VCO3,          SRC_FILTER_ENVELOPE, SRC_AMP_ENVELOPE, SRC_PITCH_WHEEL,
                                     SRC_MOD_WHEEL,     SRC_PRESSURE,        SRC_EXPRESSION,   SRC_VELOCITY,
                                     SRC_LFO,           SRC_KEYBOARD,        SRC_EXTERNAL_INPUT, SRC_AMP_VCA_OUT,
                                     -1,                SRC_VOICE_NUMBER,    SRC_RANDOM_1,     SRC_RANDOM_2};
// Choice 12 maps to -1 in kSourceOfChoice. wireRowInput writes this value back into a record whose
// source is out of range.
constexpr float kNoSourceChoice = 12.0f;

// Three positions of a switch: below 1/3, from 1/3 to below 2/3, above.
int thirdOf(float value) {
  // For example, 0.5 lies between the two bounds and gives position 1.
  if (value < bands::kThird) return 0;
  if (value < bands::kTwoThirds) return 1;
  return 2;
}

// Five steps at 0.2, 0.4, 0.6 and 0.8, compared in double as the editor shows them.
int fifthOf(float value) {
  const double d = value;
  // The float 0.2f widens to slightly more than 0.2 as a double, so a stored 0.2f already counts
  // as step 1.
  return d < 0.2 ? 0 : d < 0.4 ? 1 : d < 0.6 ? 2 : d < 0.8 ? 3 : 4;
}

// NBR_VOIES holds 0-9: value + 1 voices below 8, 16 for 8, 32 for 9. Anything
// else, negative values and not-a-number included, gives one voice.
int voicesOf(float value) {
  // Written as a negated comparison so that not-a-number fails it too and falls back to one voice.
  if (!(value >= 0.0f)) return 1;
  // For example, 3 gives 4 voices.
  if (value < 8.0f) return wholeNumber(value + 1.0f, 1);
  if (value == 8.0f) return 16;
  if (value == 9.0f) return 32;
  return 1;
}

// CANAL_MIDI holds 0 (all) or 1-16; anything else receives every channel
// rather than a channel no message can carry.
int channelOf(float value) {
  // For example, 17 or -3 both give 0, meaning all channels.
  const int channel = wholeNumber(value, 0);
  return channel >= 0 && channel <= 16 ? channel : 0;
}

int quantizeStepsOf(float value) {
  // Choices 1-7 select a step count, so choice 3 gives 8. Choice 0 and anything out of range give
  // 0.
  static constexpr int kSteps[8] = {0, 16, 12, 8, 6, 4, 3, 2};
  const int choice = wholeNumber(value, 0);
  return choice >= 1 && choice <= 7 ? kSteps[choice] : 0;
}

float markerOf(float value) {
  // Clamps to -1..1. A not-a-number value fails the first test and becomes -1.
  if (!(value >= -1.0f)) return -1.0f;
  return value > 1.0f ? 1.0f : value;
}

// Tempo-synchronised settings: free-running times use 120 BPM and ratio 1.
void fillSync(EngineMessage& m, bool syncOn, double tempo, float ratio) {
  m.syncOn = syncOn ? 1 : 0;
  // Free-running values still carry a fixed tempo and ratio, so the engine never sees stale sync
  // figures.
  m.tempo = syncOn ? float(tempo) : 120.0f;
  m.syncRatio = syncOn ? ratio : 1.0f;
}

}  // namespace

// Detune and drift are derived from one knob and sent in one of three ways. With d = 0.5: poly
// sends detune 0.6, then drift 0.51. Unison sends drift 1.1 first, then detune 0.51. Otherwise
// detune is 0.1, then drift 1.01.
void ParameterDispatch::sendVoiceDetune(const ProgramRecord& r) {
  const float d = r.voiceDetune;
  EngineMessage first{};
  EngineMessage second{};
  int32_t firstType = MSG_VOICE_DETUNE;
  int32_t secondType = MSG_DRIFT;
  if (isOn(r.polyOn)) {
    first.value = d + 0.1f;
    second.value = d + 0.01f;
  } else if (isOn(r.unisonOn)) {
    firstType = MSG_DRIFT;
    first.value = 2.0f * d + 0.1f;
    secondType = MSG_VOICE_DETUNE;
    second.value = d + 0.01f;
  } else {
    first.value = 0.1f;
    second.value = 2.0f * d + 0.01f;
  }
  // The first message goes first. In unison mode, drift is therefore sent before detune.
  link_.sendToEngine(first, firstType);
  link_.sendToEngine(second, secondType);
}

void ParameterDispatch::sendFilterVoices(const ProgramRecord& r) {
  EngineMessage m{};
  m.cutoff = cutoffHz(r.cutoff);
  m.emphasis = emphasis(r.emphasis);
  link_.sendPerVoice(m, MSG_FILTER_VOICE);
}

void ParameterDispatch::sendFilterAmount(const ProgramRecord& r) {
  EngineMessage m{};
  m.amount = r.contourAmount;
  link_.sendPerVoice(m, MSG_FILTER_AMOUNT);
}

// which 0 builds the filter envelope and any other value builds the amp envelope. Both copy the
// decay into slots 1 and 2, and fix slot 3 at 0 and slot 4 at 1.
void ParameterDispatch::sendEnvelope(const ProgramRecord& r, int which) {
  EngineMessage m{};
  m.index = which;
  if (which == 0) {
    const float decay = filterDecayMs(r.filterDecay);
    m.envelope[0] = filterAttackMs(r.filterAttack);
    m.envelope[1] = decay;
    m.envelope[2] = decay;
    m.envelope[5] = sustainLevel(r.filterSustain);
  } else {
    const float decay = ampDecayMs(r.ampDecay);
    m.envelope[0] = ampAttackMs(r.ampAttack);
    m.envelope[1] = decay;
    m.envelope[2] = r.ampDecay == 1.0f ? -decay : decay;  // negative: the note holds
    m.envelope[5] = sustainLevel(r.ampSustain);
  }
  m.envelope[3] = 0.0f;
  m.envelope[4] = 1.0f;
  link_.sendPerVoice(m, MSG_ENVELOPE);
}

void ParameterDispatch::sendChorus(const ProgramRecord& r) {
  EngineMessage m{};
  m.on = isOn(r.chorusOn) ? 1 : 0;
  // Chorus type is a three-position switch, so its shape is 0, 1 or 2.
  m.shape = thirdOf(r.chorusType);
  m.rate = chorusSpeedHz(r.chorusSpeed);
  m.amount = r.chorusDepth;
  m.mix = r.chorusDryWet;
  link_.sendToEngine(m, MSG_CHORUS);
}

void ParameterDispatch::sendDelaySide(const ProgramRecord& r, bool left) {
  // One knob per side sets both the free time and the sync ratio, so the two stay consistent.
  const float time = left ? r.delayTimeLeft : r.delayTimeRight;
  EngineMessage m{};
  m.on = isOn(r.delayOn) ? 1 : 0;
  m.timeMs = delayTimeMs(time);
  fillSync(m, isOn(r.delaySync), tempo(), delayLfoRatio(time));
  m.level = left ? r.delayFeedbackLeft : r.delayFeedbackRight;
  link_.sendToEngine(m, left ? MSG_DELAY_LEFT : MSG_DELAY_RIGHT);
}

void ParameterDispatch::sendDelayWet(const ProgramRecord& r) {
  EngineMessage m{};
  m.on = isOn(r.delayOn) ? 1 : 0;
  m.amount = r.delayWet;
  link_.sendToEngine(m, MSG_DELAY);
}

void ParameterDispatch::sendLfo(const ProgramRecord& r) {
  EngineMessage m{};
  // Only the shape is taken from the decoded extended wave value.
  m.shape = bands::decodeLfoWave(r.lfoWaveExt).shape;
  m.rate = lfoRateHz(r.lfoRate);
  fillSync(m, isOn(r.lfoSync), tempo(), delayLfoRatio(r.lfoRate));
  link_.sendToEngine(m, MSG_LFO);
}

void ParameterDispatch::sendArpeggiator(const ProgramRecord& r) {
  // The middle third of the hold switch gives 2 and the top third gives 1.
  static constexpr int kHoldOfThird[3] = {0, 2, 1};
  EngineMessage m{};
  m.arpOn = isOn(r.arpPlay) ? 1 : 0;
  m.arpHold = kHoldOfThird[thirdOf(r.arpHold)];
  // The mode runs reversed: a knob at 0.1 gives mode 4, and one at 0.9 gives 0.
  m.arpMode = 4 - fifthOf(r.arpMode);
  // Octaves and repeats each run from 1 to 5.
  m.arpOctaves = 1 + fifthOf(r.arpOctave);
  m.arpRepeats = 1 + fifthOf(r.arpRepeat);
  const float step = 1.0f - r.arpSpeed;  // the knob runs from slow to fast
  m.timeMs = delayTimeMs(step);
  fillSync(m, isOn(r.arpSync), tempo(), arpeggiatorRatio(step));
  link_.sendToEngine(m, MSG_ARPEGGIATOR);
}

void ParameterDispatch::sendVoiceSwitches(const ProgramRecord& r) {
  EngineMessage m{};
  m.oscModulation = isOn(r.oscModulation) ? 1 : 0;
  // The filter-modulation switch travels in the generic code field.
  m.code = isOn(r.filterModulation) ? 1 : 0;
  m.vco3Keyboard = isOn(r.osc3Keyboard) ? 1 : 0;
  m.vco2Keyboard = isOn(r.osc2Keyboard) ? 1 : 0;
  m.mixModulation = r.mixModulation;
  link_.sendToEngine(m, MSG_VOICE_SWITCHES);
}

void ParameterDispatch::sendMixerLevel(const ProgramRecord& r, int channel) {
  // channel must be 0..kMixerSourceChannels-1. The order here defines which record level drives
  // each mixer channel.
  const float levels[kMixerSourceChannels] = {r.osc1Level, r.osc2Level, r.osc3Level, r.noiseLevel, r.externalLevel};
  EngineMessage m{};
  m.index = channel;
  // The soft-clip setting shapes every channel's gain.
  m.level = levelGain(levels[channel], r.softClip);
  link_.sendPerVoice(m, MSG_MIXER_LEVEL);
}

void ParameterDispatch::sendMixerLevels(const ProgramRecord& r) {
  for (int channel = 0; channel < kMixerSourceChannels; ++channel) sendMixerLevel(r, channel);
}

// The record is non-const because the wave decoders receive pointers to the widths and may rewrite
// them.
void ParameterDispatch::sendOscillator(ProgramRecord& r, int n) {
  const float onSwitch[3] = {r.osc1On, r.osc2On, r.osc3On};
  // Connections change only when the switch disagrees with oscConnected_, so a repeated call never
  // wires an oscillator twice. Note that disconnect takes destination first and source second.
  if (isOn(onSwitch[n]) && !oscConnected_[n]) {
    link_.connectAllVoices(kOscillatorSource[n], kOscillatorMixerInput[n]);
    oscConnected_[n] = 1;
  } else if (!isOn(onSwitch[n]) && oscConnected_[n]) {
    link_.disconnectAllVoices(kOscillatorMixerInput[n], kOscillatorSource[n]);
    oscConnected_[n] = 0;
  }

  EngineMessage range{};
  EngineMessage wave{};
  const float waves[3] = {r.osc1Wave, r.osc2Wave, r.osc3Wave};
  float* widths[3] = {&r.osc1Width, &r.osc2Width, &r.osc3Width};
  // While a whole program is re-sent, the record's widths are the program's
  // own: the wave counts as unchanged, so no band default replaces them.
  const float previousWave = repushing_ ? waves[n] : lastWave_[n];
  int32_t rangeType = MSG_VCO1_RANGE;
  int32_t waveType = MSG_VCO1_WAVE;
  if (n == 0) {
    // The record holds no coarse value for oscillator 1, so a fixed 0.5 is passed.
    takeRange(bands::decodeRangeOsc12(r.osc1Range, 0.5f), range);
    takeWaveOsc12(bands::decodeWaveOsc12(waves[0], widths[0], true, previousWave), wave);
  } else if (n == 1) {
    takeRange(bands::decodeRangeOsc12(r.osc2Range, r.osc2Coarse), range);
    takeWaveOsc12(bands::decodeWaveOsc12(waves[1], widths[1], true, previousWave), wave);
    rangeType = MSG_VCO2_RANGE;
    waveType = MSG_VCO2_WAVE;
  } else {
    takeRange(bands::decodeRangeOsc3(r.osc3Range, r.osc3Coarse), range);
    takeWaveOsc3(bands::decodeWaveOsc3(waves[2], widths[2], true, previousWave), wave);
    rangeType = MSG_VCO3_RANGE;
    waveType = MSG_VCO3_WAVE;
  }
  link_.sendPerVoice(range, rangeType);
  link_.sendPerVoice(wave, waveType);
  // Recorded after sending, so the next call compares the new wave against this one.
  lastWave_[n] = waves[n];
}

void ParameterDispatch::sendNoise(const ProgramRecord& r) {
  // This uses the same connect-on-change scheme as the oscillators, tracked in noiseConnected_.
  if (isOn(r.noiseOn) && !noiseConnected_) {
    link_.connectAllVoices(SRC_NOISE, kNoiseMixerInput);
    noiseConnected_ = 1;
  } else if (!isOn(r.noiseOn) && noiseConnected_) {
    link_.disconnectAllVoices(kNoiseMixerInput, SRC_NOISE);
    noiseConnected_ = 0;
  }
  EngineMessage m{};
  m.code = isOn(r.pinkNoise) ? CNoiseGenerator::kColourPink : CNoiseGenerator::kColourWhite;
  link_.sendToEngine(m, MSG_NOISE_COLOUR);
}

void ParameterDispatch::sendExternalInput(const ProgramRecord& r) {
  static constexpr int kStateOfThird[3] = {0, 2, 1};
  // Lowest third is off, the middle third selects the voice's own output (state 2), and the top
  // third selects the host input (state 1).
  const int state = kStateOfThird[thirdOf(r.externalOn)];
  // Unchanged state means no rewiring.
  if (state == externalInputState_) return;
  // A stored state outside 0-2 is treated as off. For off, the disconnect uses source -1.
  const int previous = externalInputState_ >= 0 && externalInputState_ <= 2 ? externalInputState_ : 0;
  link_.disconnectAllVoices(kExternalMixerInput, kExternalSourceOfState[previous]);
  link_.connectAllVoices(kExternalSourceOfState[state], kExternalMixerInput);
  externalInputState_ = state;
}

void ParameterDispatch::sendKeyboardFollow(const ProgramRecord& r) {
  EngineMessage m{};
  if (isOn(r.keyboardFollow1)) {
    // Switch 1 alone gives 4, switch 2 alone gives 8, and both give 12. With neither, the zeroed
    // message goes out with amount 0 and code 0.
    m.amount = isOn(r.keyboardFollow2) ? 12.0f : 4.0f;
    m.code = 1;
  } else if (isOn(r.keyboardFollow2)) {
    m.amount = 8.0f;
    m.code = 1;
  }
  link_.sendToEngine(m, MSG_KEYBOARD_FOLLOW);
}

void ParameterDispatch::sendKeyboardMode(const ProgramRecord& r) {
  static constexpr int kLegatoOfThird[3] = {0, 2, 1};
  EngineMessage mode{};
  EngineMessage count{};
  mode.legatoMode = kLegatoOfThird[thirdOf(r.legatoMode)];
  if (isOn(r.polyOn)) {
    mode.keyboardMode = 1;
    count.voiceCount = voicesOf(r.voiceCount);
  } else {
    // Outside poly, note priority 0 gives mode 4, 1 gives 5 and any other value gives 6.
    mode.keyboardMode = r.notePriority == 0.0f ? 4 : r.notePriority == 1.0f ? 5 : 6;
    // Mono without unison always plays one voice, whatever the voice count says.
    count.voiceCount = isOn(r.unisonOn) ? voicesOf(r.voiceCount) : 1;
  }
  // Detune depends on the same poly and unison switches, so it is re-sent whenever the mode is.
  sendVoiceDetune(r);
  link_.sendToEngine(count, MSG_VOICE_COUNT);
  link_.sendToEngine(mode, MSG_KEYBOARD_MODE);
  // The channel is kept locally to filter incoming MIDI and is never sent to the engine.
  midiChannelFilter_ = channelOf(r.midiChannel);
}

// ---- Modulation matrix and motion tracks ----

void ParameterDispatch::wireRowOutput(const ProgramRecord& r, int row) {
  const int choice = wholeNumber(r.modulation[row].destination, -1);
  // An out-of-range choice leaves the row's existing wiring in place. Choice 32 is in range but
  // maps to -1.
  if (choice < 0 || choice > 35) return;  // not a destination: nothing changes
  const int source = SRC_ROW_FIRST + row;
  // The previous target is disconnected before the new one is connected, so a row never drives two
  // destinations.
  link_.disconnectAllVoices(rowOutputTarget_[row], source);
  const int destination = kDestinationOfChoice[choice];
  link_.connectAllVoices(source, destination);
  rowOutputTarget_[row] = destination;
}

void ParameterDispatch::wireRowInput(ProgramRecord& r, int row) {
  ModulationSlot& slot = r.modulation[row];
  // Unlike outputs, an invalid source is corrected in the record to "none" and is still rewired.
  int choice = wholeNumber(slot.source, -1);
  if (choice < 0 || choice > 15) {
    slot.source = kNoSourceChoice;
    choice = int(kNoSourceChoice);
  }
  const int input = DST_ROW_FIRST + row;
  // rowInputSource_ must name what is currently wired, or the old source stays connected alongside
  // the new one.
  link_.disconnectAllVoices(input, rowInputSource_[row]);
  const int source = kSourceOfChoice[choice];
  link_.connectAllVoices(source, input);
  rowInputSource_[row] = source;
}

// Opening wires every row from the record. Closing disconnects every row and resets the trackers
// to -1, so a later open has nothing stale to remove.
void ParameterDispatch::setModulationMatrixOpen(ProgramRecord& r) {
  if (isOn(r.modulationMatrixOpen)) {
    for (int row = 0; row < kMatrixRows; ++row) {
      wireRowOutput(r, row);
      wireRowInput(r, row);
    }
    return;
  }
  for (int row = 0; row < kMatrixRows; ++row) {
    link_.disconnectAllVoices(rowOutputTarget_[row], SRC_ROW_FIRST + row);
    link_.disconnectAllVoices(DST_ROW_FIRST + row, rowInputSource_[row]);
    rowOutputTarget_[row] = -1;
    rowInputSource_[row] = -1;
  }
}

void ParameterDispatch::wireCurveTarget(const ProgramRecord& r, int track) {
  // Motion tracks use the same destination table and the same keep-on-invalid rule as matrix rows.
  const int choice = wholeNumber(r.curves[track].destination, -1);
  if (choice < 0 || choice > 35) return;
  const int source = SRC_TRACK_FIRST + track;
  link_.disconnectAllVoices(curveTarget_[track], source);
  const int destination = kDestinationOfChoice[choice];
  link_.connectAllVoices(source, destination);
  curveTarget_[track] = destination;
}

void ParameterDispatch::setMotionTrackParameter(const ProgramRecord& r, int index, float value) {
  // Every track's block of ids is kCurveIndexStride wide. For example, COURBE1_RECORDER + 2·stride
  // + k gives track 2, and the switch value COURBE1_RECORDER + k selects the case as if it were
  // track 1.
  const int track = (index - COURBE1_RECORDER) / kCurveIndexStride;
  switch ((index - COURBE1_RECORDER) % kCurveIndexStride + COURBE1_RECORDER) {
    case COURBE1_DEST: wireCurveTarget(r, track); break;
    case COURBE1_START:
      link_.engine().setMotionMarker(track, 0, value);
      // The engine receives the raw value, while the stored marker is clamped.
      motionMarkers_[track] = markerOf(value);
      break;
    case COURBE1_STOP:
      link_.engine().setMotionMarker(track, 1, value);
      // Stop markers are stored after the kMotionTracks start markers in the same array.
      motionMarkers_[kMotionTracks + track] = markerOf(value);
      break;
    case COURBE1_LOOP: link_.engine().setMotionLoop(track, value); break;
    // The engine receives a step count, not the record's choice; for example, choice 1 gives 16
    // steps.
    case COURBE1_QUANT: link_.engine().setMotionQuantize(track, quantizeStepsOf(value)); break;
    case COURBE1_SPEED: link_.engine().setMotionSpeed(track, value); break;
    case COURBE1_READ: link_.engine().setMotionRead(track, value); break;
    case COURBE1_RECORD_ARM:
      // The arming reaches the engine outside the hand-over queue, so no
      // overflow loses it; a catch-up re-sending it would end a pass in progress.
      if (!catchingUp_) link_.engine().setMotionRecordArm(track, value);
      break;
    case COURBE1_AMOUNT: link_.engine().setMotionAmount(track, value); break;
    default: break;  // the curve itself and the two settings without effect
  }
}

}  // namespace lumo::plugin
