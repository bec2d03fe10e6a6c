/*
 * Pins the program record to its byte layout and keeps its fields consistent. The static_asserts
 * fix each field at its byte in the state-chunk format, so any change to the struct that moves a
 * field stops the build. setDefaults fills the sound fields for a fresh program. normalizeSwitches
 * snaps switches to their positions and then ties each sound source's switch to its level.
 * upgradeLfoWave fills the extended LFO field from the older one when it is unset. The text
 * helpers read and write the fixed name and path fields with bounded lengths, so a field without a
 * terminator is never overread. composeLibraryPath and splitLibraryPath pack three names into one
 * slash-separated path and back.
 */
#include "plugin/model/ProgramRecord.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace lumo::plugin {

// The layout is the state-chunk format: every field at its byte.
#define LUMO_CHECK_OFFSET(field, byte) static_assert(offsetof(ProgramRecord, field) == (byte), #field)
LUMO_CHECK_OFFSET(osc1Range, 0);
LUMO_CHECK_OFFSET(osc2Range, 4);
LUMO_CHECK_OFFSET(osc3Range, 8);
LUMO_CHECK_OFFSET(osc1Wave, 12);
LUMO_CHECK_OFFSET(osc2Wave, 16);
LUMO_CHECK_OFFSET(osc3Wave, 20);
LUMO_CHECK_OFFSET(osc1Width, 24);
LUMO_CHECK_OFFSET(osc2Width, 28);
LUMO_CHECK_OFFSET(osc3Width, 32);
LUMO_CHECK_OFFSET(osc2Coarse, 36);
LUMO_CHECK_OFFSET(osc3Coarse, 40);
LUMO_CHECK_OFFSET(osc3Keyboard, 44);
LUMO_CHECK_OFFSET(oscModulation, 48);
LUMO_CHECK_OFFSET(osc1Sync, 52);
LUMO_CHECK_OFFSET(osc1On, 56);
LUMO_CHECK_OFFSET(osc2On, 60);
LUMO_CHECK_OFFSET(osc3On, 64);
LUMO_CHECK_OFFSET(noiseOn, 68);
LUMO_CHECK_OFFSET(externalOn, 72);
LUMO_CHECK_OFFSET(pinkNoise, 76);
LUMO_CHECK_OFFSET(filterModulation, 80);
LUMO_CHECK_OFFSET(keyboardFollow1, 84);
LUMO_CHECK_OFFSET(keyboardFollow2, 88);
LUMO_CHECK_OFFSET(notePriority, 92);
LUMO_CHECK_OFFSET(midiChannel, 96);
LUMO_CHECK_OFFSET(legatoMode, 100);
LUMO_CHECK_OFFSET(polyOn, 104);
LUMO_CHECK_OFFSET(unisonOn, 108);
LUMO_CHECK_OFFSET(voiceCount, 112);
LUMO_CHECK_OFFSET(softClip, 116);
LUMO_CHECK_OFFSET(reserved120, 120);
LUMO_CHECK_OFFSET(mixModulation, 124);
LUMO_CHECK_OFFSET(osc2Fine, 128);
LUMO_CHECK_OFFSET(osc3Fine, 132);
LUMO_CHECK_OFFSET(osc1Level, 136);
LUMO_CHECK_OFFSET(osc2Level, 140);
LUMO_CHECK_OFFSET(osc3Level, 144);
LUMO_CHECK_OFFSET(noiseLevel, 148);
LUMO_CHECK_OFFSET(externalLevel, 152);
LUMO_CHECK_OFFSET(cutoff, 156);
LUMO_CHECK_OFFSET(emphasis, 160);
LUMO_CHECK_OFFSET(contourAmount, 164);
LUMO_CHECK_OFFSET(filterAttack, 168);
LUMO_CHECK_OFFSET(filterDecay, 172);
LUMO_CHECK_OFFSET(filterSustain, 176);
LUMO_CHECK_OFFSET(ampAttack, 180);
LUMO_CHECK_OFFSET(ampDecay, 184);
LUMO_CHECK_OFFSET(ampSustain, 188);
// The modulation slots fill bytes 192 up to 432, where lfoRate begins.
LUMO_CHECK_OFFSET(modulation, 192);
LUMO_CHECK_OFFSET(lfoRate, 432);
LUMO_CHECK_OFFSET(lfoWave, 436);
LUMO_CHECK_OFFSET(lfoSync, 440);
LUMO_CHECK_OFFSET(volume, 444);
LUMO_CHECK_OFFSET(glideTime, 448);
LUMO_CHECK_OFFSET(tune, 452);
LUMO_CHECK_OFFSET(voiceDetune, 456);
LUMO_CHECK_OFFSET(glideOn, 460);
LUMO_CHECK_OFFSET(releaseOn, 464);
LUMO_CHECK_OFFSET(pedalGlide, 468);
LUMO_CHECK_OFFSET(pedalRelease, 472);
LUMO_CHECK_OFFSET(chorusSpeed, 476);
LUMO_CHECK_OFFSET(chorusDepth, 480);
LUMO_CHECK_OFFSET(chorusDryWet, 484);
LUMO_CHECK_OFFSET(chorusOn, 488);
LUMO_CHECK_OFFSET(chorusType, 492);
LUMO_CHECK_OFFSET(delayTimeLeft, 496);
LUMO_CHECK_OFFSET(delayFeedbackLeft, 500);
LUMO_CHECK_OFFSET(delayTimeRight, 504);
LUMO_CHECK_OFFSET(delayFeedbackRight, 508);
LUMO_CHECK_OFFSET(delayWet, 512);
LUMO_CHECK_OFFSET(delayOn, 516);
LUMO_CHECK_OFFSET(delaySync, 520);
LUMO_CHECK_OFFSET(pitchWheel, 524);
LUMO_CHECK_OFFSET(modulationWheel, 528);
LUMO_CHECK_OFFSET(expressionPedal, 532);
LUMO_CHECK_OFFSET(arpMode, 536);
LUMO_CHECK_OFFSET(arpSpeed, 540);
LUMO_CHECK_OFFSET(arpSync, 544);
LUMO_CHECK_OFFSET(arpHold, 548);
LUMO_CHECK_OFFSET(arpOctave, 552);
LUMO_CHECK_OFFSET(arpPlay, 556);
LUMO_CHECK_OFFSET(arpRepeat, 560);
LUMO_CHECK_OFFSET(modulationMatrixOpen, 564);
LUMO_CHECK_OFFSET(pitchBendRange, 568);
LUMO_CHECK_OFFSET(pitchBendActive, 572);
LUMO_CHECK_OFFSET(bankPosition, 576);
LUMO_CHECK_OFFSET(subBankPosition, 580);
LUMO_CHECK_OFFSET(presetPosition, 584);
LUMO_CHECK_OFFSET(testTone, 588);
// The two text fields begin at 592 and 690, and the floats resume at 740 with osc2Keyboard.
LUMO_CHECK_OFFSET(libraryPath, 592);
LUMO_CHECK_OFFSET(programName, 690);
LUMO_CHECK_OFFSET(osc2Keyboard, 740);
LUMO_CHECK_OFFSET(reservedSwitch744, 744);
LUMO_CHECK_OFFSET(formantDryWet, 748);
LUMO_CHECK_OFFSET(formantQ, 752);
LUMO_CHECK_OFFSET(formantX, 756);
LUMO_CHECK_OFFSET(formantY, 760);
LUMO_CHECK_OFFSET(formantAX, 764);
LUMO_CHECK_OFFSET(formantAY, 768);
LUMO_CHECK_OFFSET(formantEX, 772);
LUMO_CHECK_OFFSET(formantEY, 776);
LUMO_CHECK_OFFSET(formantIX, 780);
LUMO_CHECK_OFFSET(formantIY, 784);
LUMO_CHECK_OFFSET(formantOX, 788);
LUMO_CHECK_OFFSET(formantOY, 792);
LUMO_CHECK_OFFSET(formantUX, 796);
LUMO_CHECK_OFFSET(formantUY, 800);
LUMO_CHECK_OFFSET(formantFilterOn, 804);
LUMO_CHECK_OFFSET(formantLfoRate, 808);
LUMO_CHECK_OFFSET(formantLfoOn, 812);
LUMO_CHECK_OFFSET(motionRecorderOn, 816);
// Each curve takes 1580 bytes (2400 - 820), and the four follow each other with no gap up to
// soundAttributes at 7140.
LUMO_CHECK_OFFSET(curves, 820);
LUMO_CHECK_OFFSET(curves[1], 2400);
LUMO_CHECK_OFFSET(curves[2], 3980);
LUMO_CHECK_OFFSET(curves[3], 5560);
LUMO_CHECK_OFFSET(soundAttributes, 7140);
LUMO_CHECK_OFFSET(controlMapId, 7180);
LUMO_CHECK_OFFSET(lfoWaveExt, 7184);
#undef LUMO_CHECK_OFFSET

static_assert(offsetof(ModulationSlot, destination) == 0);
static_assert(offsetof(ModulationSlot, source) == 4);
static_assert(offsetof(ModulationSlot, amount) == 8);
// The points fill the first 1536 bytes. The eleven float settings follow at four-byte steps and
// end at 1580, the curve's stride.
static_assert(offsetof(MotionCurve, points) == 0);
static_assert(offsetof(MotionCurve, destination) == 1536);
static_assert(offsetof(MotionCurve, startMarker) == 1540);
static_assert(offsetof(MotionCurve, stopMarker) == 1544);
static_assert(offsetof(MotionCurve, setting4) == 1548);
static_assert(offsetof(MotionCurve, setting5) == 1552);
static_assert(offsetof(MotionCurve, loop) == 1556);
static_assert(offsetof(MotionCurve, quantisation) == 1560);
static_assert(offsetof(MotionCurve, readSpeed) == 1564);
static_assert(offsetof(MotionCurve, read) == 1568);
static_assert(offsetof(MotionCurve, recordArm) == 1572);
static_assert(offsetof(MotionCurve, amount) == 1576);

namespace {

// setDefaults gives this destination to every modulation slot and every curve, and kNoSource to
// every slot.
constexpr float kNoDestination = 32.0f;
constexpr float kNoSource = 12.0f;
constexpr char kDefaultProgramName[] = "defaut";

// A switch is on above one half; not-a-number reads as off.
void snapSwitch(float& value) { value = value > 0.5f ? 1.0f : 0.0f; }

// Three positions 0, 0.5 and 1; not-a-number reads as 0.
void snapThreePositions(float& value) {
  // NaN fails every comparison and would otherwise fall through to 0.5, so it is tested first. For
  // example, 0.2 gives 0, 0.4 gives 0.5 and 0.7 gives 1.
  if (std::isnan(value) || value < 0.3333333f)
    value = 0.0f;
  else if (value > 0.6666666f)
    value = 1.0f;
  else
    value = 0.5f;
}

// A source whose switch is off is silent, and a silent source is switched off.
void tieSourceToLevel(float& sourceSwitch, float& level) {
  // The tests are negated so NaN counts as off. The level is cleared first, so an off switch
  // always ends with both values at 0. Example: switch 1 with level 0.005 turns the switch off,
  // and switch 0.3 with level 0.8 zeroes the level and then the switch. An on switch keeps its
  // value; it is not set to 1 here.
  if (!(sourceSwitch >= 0.5f)) level = 0.0f;
  if (!(level > 0.01f)) sourceSwitch = 0.0f;  // not-a-number counts as silent
}

// Length of a text inside a fixed field that may hold no zero byte.
std::size_t boundedLength(const char* text, std::size_t limit) {
  // memchr reads at most limit bytes, so a field with no zero byte is measured as limit.
  if (text == nullptr) return 0;
  const void* zero = std::memchr(text, '\0', limit);
  return zero == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(zero) - text);
}

void copyName(char* destination, const char* text, std::size_t length) {
  if (destination == nullptr) return;
  // At most kLibraryNameSize - 1 bytes are copied plus a terminator, so destination must hold
  // kLibraryNameSize bytes. Longer names are cut.
  const std::size_t kept = length < kLibraryNameSize - 1 ? length : kLibraryNameSize - 1;
  std::memcpy(destination, text, kept);
  destination[kept] = '\0';
}

}  // namespace

// Fields not assigned here keep their previous contents. These include midiChannel, the bank,
// sub-bank and preset positions, libraryPath and soundAttributes.
void ProgramRecord::setDefaults() {
  osc1Range = osc2Range = osc3Range = 0.5f;
  osc1Wave = osc2Wave = osc3Wave = 0.5f;
  osc1Width = osc2Width = osc3Width = 0.5f;
  osc2Coarse = osc3Coarse = 0.5f;
  osc3Keyboard = oscModulation = osc1Sync = 0.0f;
  osc1On = osc2On = 1.0f;
  osc3On = noiseOn = externalOn = pinkNoise = 0.0f;
  filterModulation = keyboardFollow1 = keyboardFollow2 = 0.0f;
  notePriority = 0.0f;
  legatoMode = polyOn = unisonOn = 0.0f;
  voiceCount = 1.0f;
  softClip = 0.0f;
  mixModulation = 0.0f;
  osc2Fine = osc3Fine = 0.5f;
  osc1Level = osc2Level = osc3Level = noiseLevel = externalLevel = 0.5f;
  cutoff = 0.5f;
  emphasis = 0.0f;
  contourAmount = 0.5f;
  filterAttack = 0.0f;
  filterDecay = filterSustain = 0.5f;
  ampAttack = 0.0f;
  ampDecay = ampSustain = 0.5f;

  // Each slot gets destination kNoDestination, source kNoSource and amount 0.5.
  for (ModulationSlot& slot : modulation) slot = {kNoDestination, kNoSource, 0.5f};

  lfoRate = 0.5f;
  lfoWave = lfoSync = 0.0f;
  volume = glideTime = tune = 0.5f;
  voiceDetune = 0.0f;
  glideOn = releaseOn = pedalGlide = pedalRelease = 0.0f;
  chorusSpeed = chorusDepth = chorusDryWet = 0.5f;
  chorusOn = chorusType = 0.0f;
  delayTimeLeft = delayFeedbackLeft = delayTimeRight = delayFeedbackRight = 0.5f;
  delayWet = 0.0f;
  delayOn = 1.0f;
  delaySync = 0.0f;
  pitchWheel = 0.5f;
  modulationWheel = expressionPedal = 0.0f;
  arpMode = arpSpeed = arpSync = arpHold = arpOctave = arpPlay = arpRepeat = 0.0f;
  modulationMatrixOpen = 0.0f;
  pitchBendRange = pitchBendActive = 1.0f;
  testTone = 0.0f;

  // Only "defaut" and its terminator; the bytes after it are kept.
  std::memcpy(programName, kDefaultProgramName, sizeof kDefaultProgramName);

  osc2Keyboard = 1.0f;
  reservedSwitch744 = 0.0f;
  formantDryWet = formantQ = formantX = formantY = 0.5f;
  // Vowel points A, E, I, O, U in the formant plane.
  formantAX = 0.5f;
  formantAY = 0.1f;
  formantEX = 0.8f;
  formantEY = 0.4f;
  formantIX = 0.7f;
  formantIY = 0.7f;
  formantOX = 0.3f;
  formantOY = 0.7f;
  formantUX = 0.2f;
  formantUY = 0.4f;
  formantFilterOn = 0.0f;
  formantLfoRate = 0.0f;
  formantLfoOn = 1.0f;
  motionRecorderOn = 0.0f;

  // Every point is zeroed, so curveHasData is false for all curves afterwards.
  for (MotionCurve& curve : curves) {
    for (float& point : curve.points) point = 0.0f;
    curve.destination = kNoDestination;
    curve.startMarker = -1.0f;
    curve.stopMarker = 1.0f;
    curve.setting4 = 0.0f;
    curve.setting5 = 1.0f;
    curve.loop = 0.0f;
    curve.quantisation = 0.0f;
    curve.readSpeed = 0.5f;
    curve.read = 1.0f;
    curve.recordArm = 0.0f;
    curve.amount = 1.0f;
  }

  controlMapId = 0;
  // Negative marks the extended wave as unset, so the next upgradeLfoWave derives it from lfoWave.
  lfoWaveExt = -1.0f;
}

// Snapping runs before the ties, so tieSourceToLevel sees switches already at 0 or 1. externalOn
// keeps three positions and is not tied to externalLevel.
void ProgramRecord::normalizeSwitches() {
  snapSwitch(osc2Keyboard);
  snapSwitch(reservedSwitch744);
  for (float* value : {&osc3Keyboard, &oscModulation, &osc1Sync, &osc1On, &osc2On, &osc3On, &noiseOn})
    snapSwitch(*value);
  snapThreePositions(externalOn);
  for (float* value : {&pinkNoise, &filterModulation, &keyboardFollow1, &keyboardFollow2, &polyOn,
                       &unisonOn, &softClip, &arpPlay, &modulationMatrixOpen})
    snapSwitch(*value);
  tieSourceToLevel(osc1On, osc1Level);
  tieSourceToLevel(osc2On, osc2Level);
  tieSourceToLevel(osc3On, osc3Level);
  tieSourceToLevel(noiseOn, noiseLevel);
}

void ProgramRecord::upgradeLfoWave() {
  // Negative means "not set"; a field that is not a number is not set either.
  if (!(lfoWaveExt < 0.0f) && !std::isnan(lfoWaveExt)) return;
  // The older scale is 0..1; anything outside (or not a number) would leave
  // the field unset or invalid, so it is brought into range first.
  float older = lfoWave;
  // The negated test sends NaN and negatives to 0.
  if (!(older > 0.0f)) older = 0.0f;
  if (older > 1.0f) older = 1.0f;
  // Six waveforms land in the first six of seven bands; 1.0 stays in the sixth.
  float upgraded = older * 6.0f * 0.14285715f;
  if (upgraded >= 0.85714287f) upgraded = 0.8471429f;
  lfoWaveExt = upgraded;
}

// The curve index here counts from 0, unlike the descriptors' curve numbers 1-4. An index out of
// range gives false. NaN points do not count as data, so a curve holding only zeros and NaN
// reports none.
bool ProgramRecord::curveHasData(int curve) const {
  if (curve < 0 || curve >= kMotionCurveCount) return false;
  for (float point : curves[curve].points)
    if (point != 0.0f && !std::isnan(point)) return true;
  return false;
}

// The whole field is zeroed first, so no stale bytes remain after the new name, unlike in
// setDefaults. The name is cut to kProgramNameSize - 1 characters. A null name leaves an empty
// field.
void ProgramRecord::setProgramName(const char* name) {
  const std::size_t length = boundedLength(name, kProgramNameSize - 1);
  std::memset(programName, 0, kProgramNameSize);
  if (length > 0) std::memcpy(programName, name, length);
}

// The stored name is read with a bound, so a field without a terminator stays safe. It is then cut
// to size - 1 characters; size 1 yields an empty string.
void ProgramRecord::copyProgramName(char* out, std::size_t size) const {
  if (out == nullptr || size == 0) return;
  std::size_t length = boundedLength(programName, kProgramNameSize - 1);
  if (length > size - 1) length = size - 1;
  std::memcpy(out, programName, length);
  out[length] = '\0';
}

// The slash is written even when a part is empty, so bank "A", an empty sub-bank and preset "P"
// give "A//P". Each part is cut to kLibraryNameSize - 1 characters. The final byte is forced to
// zero.
void composeLibraryPath(ProgramRecord& record, const char* bank, const char* subBank,
                        const char* preset) {
  // Three names of at most 23 characters and two "/" always fit in 97 bytes.
  std::memset(record.libraryPath, 0, kLibraryPathSize);
  std::size_t used = 0;
  const char* parts[] = {bank, subBank, preset};
  for (int part = 0; part < 3; ++part) {
    if (part > 0) record.libraryPath[used++] = '/';
    const std::size_t length = boundedLength(parts[part], kLibraryNameSize - 1);
    if (length > 0) std::memcpy(record.libraryPath + used, parts[part], length);
    used += length;
  }
  record.libraryPath[kLibraryPathSize - 1] = '\0';
}

// The path is read with a bound. Only the first two parts stop at a slash, so "A/B/C/D" splits
// into "A", "B" and "C/D". Text with no slash puts everything into bank and leaves the other two
// empty. Names too long for an output are cut by copyName.
void splitLibraryPath(const ProgramRecord& record, char bank[kLibraryNameSize],
                      char subBank[kLibraryNameSize], char preset[kLibraryNameSize]) {
  const char* text = record.libraryPath;
  const char* end = text + boundedLength(text, kLibraryPathSize - 1);
  char* names[] = {bank, subBank, preset};
  for (int part = 0; part < 3; ++part) {
    // The preset name takes the rest, further "/" included.
    const char* stop = end;
    if (part < 2) {
      const void* slash = std::memchr(text, '/', static_cast<std::size_t>(end - text));
      if (slash != nullptr) stop = static_cast<const char*>(slash);
    }
    copyName(names[part], text, static_cast<std::size_t>(stop - text));
    // A stop before end means a slash was found, and it is skipped. Otherwise text stays at end,
    // so every later part comes out empty.
    text = stop < end ? stop + 1 : end;
  }
}

}  // namespace lumo::plugin
