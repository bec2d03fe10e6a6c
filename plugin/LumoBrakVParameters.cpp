// setParameter: the one road by which any parameter change reaches the sound.
// The value is stored in the program record, the editor is told, the motion
// recorder is offered host-parameter changes, and the record's values are
// turned into engine messages, engine calls and modulation connections.

#include <algorithm>
#include <cstring>

#include "plugin/model/BandDecoders.h"
#include "plugin/model/DisplayTexts.h"
#include "plugin/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueCurves.h"

using namespace lumo::plugin;
using namespace lumo::plugin::curves;

namespace {

// Engine connection ids.
constexpr int kOscillatorSource[3] = {0, 2, 3};
constexpr int kOscillatorMixerInput[3] = {19, 20, 21};
constexpr int kNoiseSource = 4;
constexpr int kNoiseMixerInput = 22;
constexpr int kExternalMixerInput = 23;
constexpr int kExternalSourceOfState[3] = {-1, 28, 27};  // state 0 off, 1, 2
constexpr int kFirstRowSource = 19;
constexpr int kFirstRowInput = 46;
constexpr int kFirstTrackSource = 32;

// Matrix-row output and motion-track destinations, by the record's choice 0-35.
constexpr int kDestinationOfChoice[36] = {2,  3,  26, 7,  6,  27, 12, 11, 28, 29, 30, 16,
                                          17, 40, 42, 38, 44, 41, 43, 39, 45, 54, 55, 56,
                                          33, 34, 35, 57, 59, 58, 60, 61, -1, 62, 67, 68};
// Matrix-row input sources, by the record's choice 0-15 (12 = none).
constexpr int kSourceOfChoice[16] = {3, 7, 8, 16, 13, 15, 17, 14, 18, 11, 28, 27, -1, 29, 30, 31};
constexpr float kNoSourceChoice = 12.0f;

constexpr int kCurveIndexStride = COURBE2_RECORDER - COURBE1_RECORDER;  // 12

bool isOn(float value) { return value >= 0.5f; }

// Three positions of a switch: below 1/3, from 1/3 to below 2/3, above.
int thirdOf(float value) {
  if (value < bands::kThird) return 0;
  if (value < bands::kTwoThirds) return 1;
  return 2;
}

// Five steps at 0.2, 0.4, 0.6 and 0.8, compared in double as the editor shows them.
int fifthOf(float value) {
  const double d = value;
  return d < 0.2 ? 0 : d < 0.4 ? 1 : d < 0.6 ? 2 : d < 0.8 ? 3 : 4;
}

// NBR_VOIES holds 0-9: value + 1 voices below 8, 16 for 8, 32 for 9. Anything
// else, negative values and not-a-number included, gives one voice.
int voicesOf(float value) {
  if (!(value >= 0.0f)) return 1;
  if (value < 8.0f) return wholeNumber(value + 1.0f, 1);
  if (value == 8.0f) return 16;
  if (value == 9.0f) return 32;
  return 1;
}

// CANAL_MIDI holds 0 (all) or 1-16; anything else receives every channel
// rather than a channel no message can carry.
int channelOf(float value) {
  const int channel = wholeNumber(value, 0);
  return channel >= 0 && channel <= 16 ? channel : 0;
}

int quantizeStepsOf(float value) {
  static constexpr int kSteps[8] = {0, 16, 12, 8, 6, 4, 3, 2};
  const int choice = wholeNumber(value, 0);
  return choice >= 1 && choice <= 7 ? kSteps[choice] : 0;
}

float markerOf(float value) {
  if (!(value >= -1.0f)) return -1.0f;
  return value > 1.0f ? 1.0f : value;
}

// The engine fields of a decoded band; each fills exactly what its band sets.
void takeWaveOsc12(const bands::WaveBand& band, EngineMessage& m) {
  m.pulseWidth = band.pulseWidth;
  for (int f = 0; f < 4; ++f) m.waveFlags[f] = band.waveFlags[f];
}

void takeWaveOsc3(const bands::WaveBand& band, EngineMessage& m) {
  m.pulseWidth = band.pulseWidth;
  for (int f = 0; f < 3; ++f) m.waveFlags[f] = band.waveFlags[f];
  m.on = band.invertedSaw;
}

void takeRange(const bands::RangeBand& band, EngineMessage& m) {
  m.range = band.range;
  m.semitones = band.semitones;
  m.on = band.lowMono;
}

// Tempo-synchronised settings: free-running times use 120 BPM and ratio 1.
void fillSync(EngineMessage& m, bool syncOn, double tempo, float ratio) {
  m.syncOn = syncOn ? 1 : 0;
  m.tempo = syncOn ? float(tempo) : 120.0f;
  m.syncRatio = syncOn ? ratio : 1.0f;
}

}  // namespace

void LumoBrakV::setParameter(VstInt32 index, float value) {
  if (!programRecords_ || index < 0 || index >= kParameterIndexLimit) return;
  parameterTable_.setValue(index, value, *programRecords_);
  if (ILumoBrakVEdit* edit = getEditorInterface()) edit->setParameter(index, value);
  if (index < kHostParameterCount && index != FORMANT_LISTENER_X && index != FORMANT_LISTENER_Y && !catchingUp_)
    engine_.recordParameterChange(index, value);
  convertParameter(index, value);
}

void LumoBrakV::setParameterAutomated(VstInt32 index, float value) {
  if (index >= 0 && index < kHostParameterCount)
    AudioEffectX::setParameterAutomated(index, value);
  else
    setParameter(index, value);
}

const char* LumoBrakV::formatParameterValue(int index) {
  displayText_[0] = '\0';
  if (programRecords_) formatDisplayText(parameterTable_, index, *programRecords_, displayText_, sizeof displayText_);
  return displayText_;
}

void LumoBrakV::convertParameter(int index, float value) {
  ProgramRecord& r = *programRecords_;
  EngineMessage m{};
  switch (index) {
    case VOLUME:
      m.level = levelGain(r.volume, 0.0f);
      sendPerVoice(m, MSG_VOLUME);
      break;
    case PORTAMENTO:
      m.glideTime = glideTime(r.glideTime);
      m.on = 0;
      m.code = isOn(r.glideOn) ? 1 : 0;
      sendToEngine(m, MSG_GLIDE);
      break;
    case TUNE:
      m.value = tuneFactor(r.tune);
      sendToEngine(m, MSG_TUNE);
      break;
    case DETUNE_VOIES: sendVoiceDetune(); break;
    case SPEED_CHORUS:
    case DEPTH_CHORUS:
    case DRY_WET_CHORUS:
    case ON_CHORUS:
    case TYPE_CHORUS: sendChorus(); break;
    case SPEED_DELAI_LEFT:
    case DEPTH_DELAI_LEFT: sendDelaySide(true); break;
    case SPEED_DELAI_RIGHT:
    case DEPTH_DELAI_RIGHT: sendDelaySide(false); break;
    case DRY_WET_DELAI: sendDelayWet(); break;
    case ON_DELAI:
    case SYNC_DELAI:
      sendDelaySide(true);
      sendDelaySide(false);
      sendDelayWet();
      break;
    case PITCH_WHEEL_CONTROL:
      m.pitchWheel = 2.0f * value - 1.0f;
      sendToEngine(m, MSG_PITCH_WHEEL);
      break;
    case MODULATION_WHEEL_CONTROL:
      m.modWheel = value;
      sendToEngine(m, MSG_MOD_WHEEL);
      break;
    case FOOT_WHEEL_CONTROL:
      m.modWheel = value;
      sendToEngine(m, MSG_EXPRESSION_PEDAL);
      break;
    case MIXE_MODULATION:
    case KEYB_OSC3:
    case MODUL_OSC:
    case MODUL_FILTRE:
    case KEYB_OSC2: sendVoiceSwitches(); break;
    case FINE_OSC2:
    case FINE_OSC3:
      m.value = fineFactor(index == FINE_OSC2 ? r.osc2Fine : r.osc3Fine);
      sendPerVoice(m, index == FINE_OSC2 ? MSG_VCO2_FINE : MSG_VCO3_FINE);
      break;
    case LEVEL_OSC1:
    case LEVEL_OSC2:
    case LEVEL_OSC3:
    case LEVEL_NOISE:
    case LEVEL_EXT: sendMixerLevels(); break;
    case WIDTH_OSC1:
      takeWaveOsc12(bands::decodeWaveOsc12(r.osc1Wave, &r.osc1Width, false, 0.0f), m);
      sendPerVoice(m, MSG_VCO1_WAVE);
      break;
    case WIDTH_OSC2:
      takeWaveOsc12(bands::decodeWaveOsc12(r.osc2Wave, &r.osc2Width, false, 0.0f), m);
      sendPerVoice(m, MSG_VCO2_WAVE);
      break;
    case WIDTH_OSC3:
      takeWaveOsc3(bands::decodeWaveOsc3(r.osc3Wave, &r.osc3Width, false, 0.0f), m);
      sendPerVoice(m, MSG_VCO3_WAVE);
      break;
    case CUT_OFF:
    case EMPHASIS:
    case AMOUNT: sendFilter(); break;
    case TEMPS_ATTAQUE_VCF:
    case TEMPS_DECAY_VCF:
    case LEVEL_SUSTAIN_VCF: sendEnvelope(0); break;
    case TEMPS_ATTAQUE_VCA:
    case TEMPS_DECAY_VCA:
    case LEVEL_SUSTAIN_VCA: sendEnvelope(1); break;
    case LFO_RATE:
    case LFO_WAVE:
    case LFO_SYNC:
    case LFO_WAVE_EXT: sendLfo(); break;
    case MODULATION01_AMOUNT:
    case MODULATION02_AMOUNT:
    case MODULATION03_AMOUNT:
    case MODULATION04_AMOUNT:
    case MODULATION05_AMOUNT:
    case MODULATION06_AMOUNT:
    case MODULATION07_AMOUNT:
    case MODULATION08_AMOUNT: {
      const int row = index - MODULATION01_AMOUNT;
      m.index = row;
      m.level = modulationAmount(r.modulation[row].amount);
      sendPerVoice(m, MSG_MOD_AMOUNT);
      break;
    }
    case FORMANT_LISTENER_X: engine_.setFormantPointX(5, value); break;
    case FORMANT_LISTENER_Y: engine_.setFormantPointY(5, value); break;
    case FORMANT_DRY_WET: engine_.setFormantMix(value); break;
    case FORMANT_Q: engine_.setFormantResonance(value); break;
    case ON_GLIDE:
    case PEDAL_GLIDE:
      m.code = isOn(r.glideOn) ? 1 : 0;
      m.on = isOn(r.pedalGlide) ? 1 : 0;
      sendToEngine(m, MSG_PEDAL_GLIDE);
      break;
    case ON_RELEASE:
    case PEDAL_RELEASE:
      m.code = isOn(r.releaseOn) ? 1 : 0;
      m.on = isOn(r.pedalRelease) ? 1 : 0;
      sendToEngine(m, MSG_PEDAL_RELEASE);
      break;
    case ON_A440:
      m.code = isOn(r.testTone) ? 1 : 0;
      sendToEngine(m, MSG_TEST_TONE);
      break;
    case ARP_MODE:
    case ARP_SPEED:
    case ARP_SYNC:
    case ARP_HOLD:
    case ARP_OCTAVE:
    case ARP_PLAY:
    case ARP_REPEAT: sendArpeggiator(); break;
    case PITCH_BEND_COARSE:
    case PITCH_BEND_ACTIF:
      m.code = isOn(r.pitchBendActive) ? 1 : 0;
      m.pitchWheel = r.pitchBendRange;
      sendToEngine(m, MSG_PITCH_BEND);
      break;
    case TRAPPE_MODUL: setModulationMatrixOpen(); break;
    case BANK_POSITION:
    case SUB_BANK_POSITION:
    case PRESET_POSITION: onPresetPositionParameter(index, value); break;
    case RANGE_OSC1:
    case WAVE_OSC1:
    case ON_OSC1: sendOscillator(0); break;
    case RANGE_OSC2:
    case WAVE_OSC2:
    case ACCORD_OSC2:
    case ON_OSC2: sendOscillator(1); break;
    case RANGE_OSC3:
    case WAVE_OSC3:
    case ACCORD_OSC3:
    case ON_OSC3: sendOscillator(2); break;
    case SYNCHRO_OSC1:
      m.vco2Sync = isOn(r.osc1Sync) ? 1 : 0;
      sendPerVoice(m, MSG_VCO2_SYNC);
      break;
    case ON_NOISE:
    case ON_ROSE: sendNoise(); break;
    case ON_EXT: sendExternalInput(); break;
    case KEYB_FOLLOW1_ON:
    case KEYB_FOLLOW2_ON: sendKeyboardFollow(); break;
    case MODE_ZONE:
    case MODE_LEGATO:
    case POLY_ON:
    case UNISSON_ON:
    case NBR_VOIES:
    case CANAL_MIDI: sendKeyboardMode(); break;
    case SOFT_DIST:
      m.on = isOn(r.softClip) ? 1 : 0;
      for (int channel = 0; channel < 5; ++channel) {
        m.index = channel;
        sendToEngine(m, MSG_SOFT_CLIP);
      }
      sendMixerLevels();
      break;
    case FORMANT_A_X:
    case FORMANT_A_Y:
    case FORMANT_E_X:
    case FORMANT_E_Y:
    case FORMANT_I_X:
    case FORMANT_I_Y:
    case FORMANT_O_X:
    case FORMANT_O_Y:
    case FORMANT_U_X:
    case FORMANT_U_Y: {
      const int point = (index - FORMANT_A_X) / 2;
      if ((index - FORMANT_A_X) % 2 == 0)
        engine_.setFormantPointX(point, value);
      else
        engine_.setFormantPointY(point, value);
      break;
    }
    case FORMANT_LFO_RATE: engine_.setFormantLfoRate(value); break;
    case FORMANT_LFO_ON: engine_.setFormantLfoOn(value); break;
    case ON_FORMANT_FILTER: engine_.setFormantOn(wholeNumber(value, 0)); break;
    case ON_MOTION_RECORDER: engine_.setMotionRecorderOn(value); break;
    default:
      if (index >= MODULATION01_OUTPUT && index <= MODULATION08_INPUT) {
        // Rows are wired only while the matrix is open.
        if (!isOn(r.modulationMatrixOpen)) break;
        const int row = (index - MODULATION01_OUTPUT) / 2;
        if ((index - MODULATION01_OUTPUT) % 2 == 0)
          wireRowOutput(row);
        else
          wireRowInput(row);
      } else if (index >= COURBE1_RECORDER && index <= COURBE4_AMOUNT) {
        setMotionTrackParameter(index, value);
      }
      break;
  }
}

// ---- Groups of the conversion ----

void LumoBrakV::sendVoiceDetune() {
  if (!programRecords_) return;
  const ProgramRecord& r = *programRecords_;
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
  sendToEngine(first, firstType);
  sendToEngine(second, secondType);
}

void LumoBrakV::sendFilter() {
  const ProgramRecord& r = *programRecords_;
  EngineMessage voiceMessage{};
  voiceMessage.cutoff = cutoffHz(r.cutoff);
  voiceMessage.emphasis = emphasis(r.emphasis);
  EngineMessage amountMessage{};
  amountMessage.amount = r.contourAmount;
  for (int voice = 0; voice < kVoices; ++voice) {
    voiceMessage.voice = voice;
    sendToEngine(voiceMessage, MSG_FILTER_VOICE);
    amountMessage.voice = voice;
    sendToEngine(amountMessage, MSG_FILTER_AMOUNT);
  }
}

void LumoBrakV::sendEnvelope(int which) {
  const ProgramRecord& r = *programRecords_;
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
  sendPerVoice(m, MSG_ENVELOPE);
}

void LumoBrakV::sendChorus() {
  const ProgramRecord& r = *programRecords_;
  EngineMessage m{};
  m.on = isOn(r.chorusOn) ? 1 : 0;
  m.shape = thirdOf(r.chorusType);
  m.rate = chorusSpeedHz(r.chorusSpeed);
  m.amount = r.chorusDepth;
  m.mix = r.chorusDryWet;
  sendToEngine(m, MSG_CHORUS);
}

void LumoBrakV::sendDelaySide(bool left) {
  const ProgramRecord& r = *programRecords_;
  const float time = left ? r.delayTimeLeft : r.delayTimeRight;
  EngineMessage m{};
  m.on = isOn(r.delayOn) ? 1 : 0;
  m.timeMs = delayTimeMs(time);
  fillSync(m, isOn(r.delaySync), tempo_.load(std::memory_order_relaxed), delayLfoRatio(time));
  m.level = left ? r.delayFeedbackLeft : r.delayFeedbackRight;
  sendToEngine(m, left ? MSG_DELAY_LEFT : MSG_DELAY_RIGHT);
}

void LumoBrakV::sendDelayWet() {
  const ProgramRecord& r = *programRecords_;
  EngineMessage m{};
  m.on = isOn(r.delayOn) ? 1 : 0;
  m.amount = r.delayWet;
  sendToEngine(m, MSG_DELAY);
}

void LumoBrakV::sendLfo() {
  const ProgramRecord& r = *programRecords_;
  EngineMessage m{};
  m.shape = bands::decodeLfoWave(r.lfoWaveExt).shape;
  m.rate = lfoRateHz(r.lfoRate);
  fillSync(m, isOn(r.lfoSync), tempo_.load(std::memory_order_relaxed), delayLfoRatio(r.lfoRate));
  sendToEngine(m, MSG_LFO);
}

void LumoBrakV::sendArpeggiator() {
  const ProgramRecord& r = *programRecords_;
  static constexpr int kHoldOfThird[3] = {0, 2, 1};
  EngineMessage m{};
  m.arpOn = isOn(r.arpPlay) ? 1 : 0;
  m.arpHold = kHoldOfThird[thirdOf(r.arpHold)];
  m.arpMode = 4 - fifthOf(r.arpMode);
  m.arpOctaves = 1 + fifthOf(r.arpOctave);
  m.arpRepeats = 1 + fifthOf(r.arpRepeat);
  const float step = 1.0f - r.arpSpeed;  // the knob runs from slow to fast
  m.timeMs = delayTimeMs(step);
  fillSync(m, isOn(r.arpSync), tempo_.load(std::memory_order_relaxed), arpeggiatorRatio(step));
  sendToEngine(m, MSG_ARPEGGIATOR);
}

void LumoBrakV::sendVoiceSwitches() {
  const ProgramRecord& r = *programRecords_;
  EngineMessage m{};
  m.oscModulation = isOn(r.oscModulation) ? 1 : 0;
  m.code = isOn(r.filterModulation) ? 1 : 0;
  m.vco3Keyboard = isOn(r.osc3Keyboard) ? 1 : 0;
  m.vco2Keyboard = isOn(r.osc2Keyboard) ? 1 : 0;
  m.mixModulation = r.mixModulation;
  sendToEngine(m, MSG_VOICE_SWITCHES);
}

void LumoBrakV::sendMixerLevels() {
  const ProgramRecord& r = *programRecords_;
  const float levels[5] = {r.osc1Level, r.osc2Level, r.osc3Level, r.noiseLevel, r.externalLevel};
  float gains[5];
  for (int channel = 0; channel < 5; ++channel) gains[channel] = levelGain(levels[channel], r.softClip);
  EngineMessage m{};
  for (int voice = 0; voice < kVoices; ++voice) {
    m.voice = voice;
    for (int channel = 0; channel < 5; ++channel) {
      m.index = channel;
      m.level = gains[channel];
      sendToEngine(m, MSG_MIXER_LEVEL);
    }
  }
}

void LumoBrakV::sendOscillator(int n) {
  ProgramRecord& r = *programRecords_;
  const float onSwitch[3] = {r.osc1On, r.osc2On, r.osc3On};
  if (isOn(onSwitch[n]) && !oscConnected_[n]) {
    connectAllVoices(kOscillatorSource[n], kOscillatorMixerInput[n]);
    oscConnected_[n] = 1;
  } else if (!isOn(onSwitch[n]) && oscConnected_[n]) {
    disconnectAllVoices(kOscillatorMixerInput[n], kOscillatorSource[n]);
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
  for (int voice = 0; voice < kVoices; ++voice) {
    range.voice = voice;
    sendToEngine(range, rangeType);
    wave.voice = voice;
    sendToEngine(wave, waveType);
  }
  lastWave_[n] = waves[n];
}

void LumoBrakV::sendNoise() {
  const ProgramRecord& r = *programRecords_;
  if (isOn(r.noiseOn) && !noiseConnected_) {
    connectAllVoices(kNoiseSource, kNoiseMixerInput);
    noiseConnected_ = 1;
  } else if (!isOn(r.noiseOn) && noiseConnected_) {
    disconnectAllVoices(kNoiseMixerInput, kNoiseSource);
    noiseConnected_ = 0;
  }
  EngineMessage m{};
  m.code = isOn(r.pinkNoise) ? 5 : 3;
  sendToEngine(m, MSG_NOISE_COLOUR);
}

void LumoBrakV::sendExternalInput() {
  static constexpr int kStateOfThird[3] = {0, 2, 1};
  const int state = kStateOfThird[thirdOf(programRecords_->externalOn)];
  if (state == externalInputState_) return;
  const int previous = externalInputState_ >= 0 && externalInputState_ <= 2 ? externalInputState_ : 0;
  disconnectAllVoices(kExternalMixerInput, kExternalSourceOfState[previous]);
  connectAllVoices(kExternalSourceOfState[state], kExternalMixerInput);
  externalInputState_ = state;
}

void LumoBrakV::sendKeyboardFollow() {
  const ProgramRecord& r = *programRecords_;
  EngineMessage m{};
  if (isOn(r.keyboardFollow1)) {
    m.amount = isOn(r.keyboardFollow2) ? 12.0f : 4.0f;
    m.code = 1;
  } else if (isOn(r.keyboardFollow2)) {
    m.amount = 8.0f;
    m.code = 1;
  }
  sendToEngine(m, MSG_KEYBOARD_FOLLOW);
}

void LumoBrakV::sendKeyboardMode() {
  const ProgramRecord& r = *programRecords_;
  static constexpr int kLegatoOfThird[3] = {0, 2, 1};
  EngineMessage mode{};
  EngineMessage count{};
  mode.legatoMode = kLegatoOfThird[thirdOf(r.legatoMode)];
  if (isOn(r.polyOn)) {
    mode.keyboardMode = 1;
    count.voiceCount = voicesOf(r.voiceCount);
  } else {
    mode.keyboardMode = r.notePriority == 0.0f ? 4 : r.notePriority == 1.0f ? 5 : 6;
    count.voiceCount = isOn(r.unisonOn) ? voicesOf(r.voiceCount) : 1;
  }
  sendVoiceDetune();
  sendToEngine(count, MSG_VOICE_COUNT);
  sendToEngine(mode, MSG_KEYBOARD_MODE);
  midiChannelFilter_ = channelOf(r.midiChannel);
}

// ---- Modulation matrix and motion tracks ----

void LumoBrakV::wireRowOutput(int row) {
  const int choice = wholeNumber(programRecords_->modulation[row].destination, -1);
  if (choice < 0 || choice > 35) return;  // not a destination: nothing changes
  const int source = kFirstRowSource + row;
  disconnectAllVoices(rowOutputTarget_[row], source);
  const int destination = kDestinationOfChoice[choice];
  connectAllVoices(source, destination);
  rowOutputTarget_[row] = destination;
}

void LumoBrakV::wireRowInput(int row) {
  ModulationSlot& slot = programRecords_->modulation[row];
  int choice = wholeNumber(slot.source, -1);
  if (choice < 0 || choice > 15) {
    slot.source = kNoSourceChoice;
    choice = int(kNoSourceChoice);
  }
  const int input = kFirstRowInput + row;
  disconnectAllVoices(input, rowInputSource_[row]);
  const int source = kSourceOfChoice[choice];
  connectAllVoices(source, input);
  rowInputSource_[row] = source;
}

void LumoBrakV::setModulationMatrixOpen() {
  if (isOn(programRecords_->modulationMatrixOpen)) {
    for (int index = MODULATION01_OUTPUT; index <= MODULATION08_INPUT; ++index)
      setParameter(index, getParameter(index));
    return;
  }
  for (int row = 0; row < kMatrixRows; ++row) {
    disconnectAllVoices(rowOutputTarget_[row], kFirstRowSource + row);
    disconnectAllVoices(kFirstRowInput + row, rowInputSource_[row]);
    rowOutputTarget_[row] = -1;
    rowInputSource_[row] = -1;
  }
}

void LumoBrakV::wireCurveTarget(int track) {
  const int choice = wholeNumber(programRecords_->curves[track].destination, -1);
  if (choice < 0 || choice > 35) return;
  const int source = kFirstTrackSource + track;
  disconnectAllVoices(curveTarget_[track], source);
  const int destination = kDestinationOfChoice[choice];
  connectAllVoices(source, destination);
  curveTarget_[track] = destination;
}

void LumoBrakV::setMotionTrackParameter(int index, float value) {
  const int track = (index - COURBE1_RECORDER) / kCurveIndexStride;
  switch ((index - COURBE1_RECORDER) % kCurveIndexStride + COURBE1_RECORDER) {
    case COURBE1_DEST: wireCurveTarget(track); break;
    case COURBE1_START:
      engine_.setMotionMarker(track, 0, value);
      if (motionMarkers_ != nullptr) motionMarkers_[track] = markerOf(value);
      break;
    case COURBE1_STOP:
      engine_.setMotionMarker(track, 1, value);
      if (motionMarkers_ != nullptr) motionMarkers_[4 + track] = markerOf(value);
      break;
    case COURBE1_LOOP: engine_.setMotionLoop(track, value); break;
    case COURBE1_QUANT: engine_.setMotionQuantize(track, quantizeStepsOf(value)); break;
    case COURBE1_SPEED: engine_.setMotionSpeed(track, value); break;
    case COURBE1_READ: engine_.setMotionRead(track, value); break;
    case COURBE1_RECORD_ARM: engine_.setMotionRecordArm(track, value); break;
    case COURBE1_AMOUNT: engine_.setMotionAmount(track, value); break;
    default: break;  // the curve itself and the two settings without effect
  }
}

void LumoBrakV::setMotionCurveData(int track, const float* points) {
  if (!programRecords_ || points == nullptr) return;
  const int t = std::clamp(track, 0, kMotionTracks - 1);
  float* curve = programRecords_->curves[t].points;
  std::memcpy(curve, points, sizeof(float) * MotionCurve::kPointCount);
  if (t < 2)
    setParameter(t == 0 ? COURBE1_RECORDER : COURBE2_RECORDER, 1.0f);
  else
    engine_.setMotionCurve(t, curve);
}

void LumoBrakV::armFirstEmptyMotionTrack() {
  if (!programRecords_) return;
  for (int track = 0; track < kMotionTracks; ++track)
    if (!programRecords_->curveHasData(track)) {
      setParameter(COURBE1_RECORD_ARM + kCurveIndexStride * track, 0.75f);
      return;
    }
}

// ---- Preset position ----

void LumoBrakV::onPresetPositionParameter(int index, float value) {
  // A catch-up re-send only brings the engine in line; it loads nothing.
  if (catchingUp_) return;
  if (onRealTimeThreadOf(this)) {
    // Loading a preset reads files: never on the audio thread.
    presetWorker_.request(index);
    return;
  }
  applyPresetPosition(index, value);
  presetPositionsDirect_.fetch_add(1, std::memory_order_relaxed);
}

void LumoBrakV::performPresetPosition(int index) {
  applyPresetPosition(index, getParameter(index));
  presetPositionsDeferred_.fetch_add(1, std::memory_order_relaxed);
}
