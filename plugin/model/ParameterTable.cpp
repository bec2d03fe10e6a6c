/*
 * Builds the parameter table from the static rows and answers every lookup on it. build copies
 * each row into the fixed descriptor array and records the row's position in the flat index table.
 * It then lays the flag lists and the sound-map weights over the defaults, so it must run before
 * any lookup; until then find returns null for every index. Value access always goes find, then
 * valueAddress (descriptor to a bounds-checked byte offset in the record), then a memcpy of one
 * float. setValue holds the value to its range first. Name lookups and the preset-file describer
 * scan or map onto the same descriptors.
 */
#include "plugin/model/ParameterTable.h"

#include <cstdio>
#include <cstring>

#include "plugin/model/ParameterDescriptors.h"
#include "plugin/model/ValueRanges.h"

namespace lumo::plugin {
namespace {

// The build's flag rules, applied over the defaults of every row
// (learnable when labelled, blended when morphing, neither curve nor encoded).
constexpr int16_t kCurveParameters[] = {COURBE1_RECORDER, COURBE2_RECORDER, COURBE3_RECORDER,
                                        COURBE4_RECORDER};

// Labelled, yet not offered to MIDI learn (wheels, pedal switches, test tone, ...).
constexpr int16_t kNotLearnable[] = {PITCH_WHEEL_CONTROL, MODULATION_WHEEL_CONTROL,
                                     FOOT_WHEEL_CONTROL,  PEDAL_GLIDE,
                                     PEDAL_RELEASE,       ON_A440,
                                     TYPE_CHORUS,         PITCH_BEND_COARSE,
                                     MODE_ZONE,           NBR_VOIES,
                                     CANAL_MIDI};

// The oscillators' fine and coarse tunings: morphing switches them over, it does not blend them.
constexpr int16_t kNotBlended[] = {FINE_OSC2, FINE_OSC3, ACCORD_OSC2, ACCORD_OSC3};

// Both ends are inclusive, since the loops over a range run with <=.
struct IndexRange {
  int16_t first;
  int16_t last;
};

// Written as four integers in the text preset files.
constexpr IndexRange kEncodedRanges[] = {
    {MODULATION07_AMOUNT, FORMANT_Q}, {KEYB_OSC2, KEYB_OSC2},
    {FORMANT_LFO_RATE, FORMANT_LFO_RATE}, {MODULATION07_OUTPUT, MODULATION08_INPUT},
    {COURBE1_DEST, COURBE1_STOP}, {COURBE2_DEST, COURBE2_STOP},
    {COURBE3_DEST, COURBE3_STOP}, {COURBE4_DEST, COURBE4_STOP},
};

// Assignments are applied in list order, so a later one covering the same index overwrites an
// earlier weight.
struct WeightAssignment {
  IndexRange range;
  float weight;
};

// Sound-map weights, 81 assignments; every other descriptor keeps 0.
constexpr WeightAssignment kSoundMapWeights[] = {
    {{PORTAMENTO, PORTAMENTO}, 6.0f},
    {{TUNE, TUNE}, 0.0f},
    {{DETUNE_VOIES, DRY_WET_DELAI}, 2.0f},
    {{MIXE_MODULATION, MIXE_MODULATION}, 6.0f},
    {{FINE_OSC2, LEVEL_NOISE}, 10.0f},
    {{LEVEL_EXT, LEVEL_EXT}, 2.0f},
    {{CUT_OFF, TEMPS_ATTAQUE_VCF}, 10.0f},
    {{TEMPS_DECAY_VCF, LEVEL_SUSTAIN_VCF}, 6.0f},
    {{TEMPS_ATTAQUE_VCA, TEMPS_ATTAQUE_VCA}, 10.0f},
    {{TEMPS_DECAY_VCA, LFO_RATE}, 6.0f},
    {{ON_GLIDE, ON_A440}, 0.0f},
    {{ARP_MODE, ARP_MODE}, 6.0f},
    {{ARP_SPEED, ARP_HOLD}, 2.0f},
    {{ARP_OCTAVE, ARP_OCTAVE}, 6.0f},
    {{ARP_PLAY, ARP_PLAY}, 10.0f},
    {{ARP_REPEAT, ARP_REPEAT}, 2.0f},
    {{ON_CHORUS, SYNC_DELAI}, 2.0f},
    {{PITCH_BEND_COARSE, PITCH_BEND_ACTIF}, 0.0f},
    {{RANGE_OSC1, ACCORD_OSC3}, 10.0f},
    {{KEYB_OSC3, KEYB_OSC3}, 6.0f},
    {{KEYB_OSC2, KEYB_OSC2}, 6.0f},
    {{MODUL_OSC, SYNCHRO_OSC1}, 6.0f},
    {{ON_OSC1, ON_ROSE}, 0.0f},
    {{MODUL_FILTRE, KEYB_FOLLOW2_ON}, 6.0f},
    {{MODE_ZONE, MODE_ZONE}, 0.0f},
    {{MODE_LEGATO, MODE_LEGATO}, 6.0f},
    {{POLY_ON, POLY_ON}, 0.0f},
    {{UNISSON_ON, UNISSON_ON}, 6.0f},
    {{NBR_VOIES, NBR_VOIES}, 0.6666667f},
    {{CANAL_MIDI, CANAL_MIDI}, 0.0f},
    {{SOFT_DIST, LFO_WAVE}, 6.0f},
    {{LFO_WAVE_EXT, LFO_WAVE_EXT}, 6.0f},
    {{LFO_SYNC, LFO_SYNC}, 0.0f},
};

// Curve numbers run from 1 to kMotionCurveCount, so slot 0 or a negative slot never counts as a
// curve.
bool isCurveNumber(int16_t slot) { return slot >= 1 && slot <= kMotionCurveCount; }

}  // namespace

// Resetting count_ and the positions first lets a second build start over instead of writing past
// the end of descriptors_. Each descriptor is reset to its defaults before the row is copied in.
// learnable starts as "has a label" and morphBlend starts as true, and the lists below then narrow
// both.
void ParameterTable::build() {
  count_ = 0;
  positionOfIndex_ = emptyPositions();
  for (const ParameterTableRow& row : kParameterTableRows) {
    ParameterDescriptor& d = descriptors_[count_];
    d = ParameterDescriptor{};
    d.index = static_cast<int16_t>(row.index);
    d.idName = row.idName;
    d.label = row.label;
    d.recordOffset = row.location.recordOffset;
    d.presetKey = row.presetKey;
    d.slot = row.location.slot;
    d.slotOffset = row.location.slotOffset;
    d.maxValue = row.maxValue;
    d.learnable = row.label != nullptr;
    d.morphBlend = true;
    // find uses this to jump from index to descriptor. If two rows share an index, the later row's
    // position wins.
    positionOfIndex_[row.index] = static_cast<int16_t>(count_);
    ++count_;
  }

  // The result is dereferenced unchecked, so each index in these three lists must have a row.
  for (int16_t index : kCurveParameters) findMutable(index)->curveData = true;
  for (int16_t index : kNotLearnable) findMutable(index)->learnable = false;
  for (int16_t index : kNotBlended) findMutable(index)->morphBlend = false;
  // Encoded ranges may span indices without a descriptor; the null check skips those.
  for (const IndexRange& range : kEncodedRanges)
    for (int index = range.first; index <= range.last; ++index)
      if (ParameterDescriptor* d = findMutable(index)) d->encoded = true;
  // Weights come last, after every descriptor exists. Entries with weight 0 only restate the
  // default.
  setSoundMapWeights();
}

void ParameterTable::setSoundMapWeights() {
  for (const WeightAssignment& assignment : kSoundMapWeights)
    for (int index = assignment.range.first; index <= assignment.range.last; ++index)
      if (ParameterDescriptor* d = findMutable(index)) d->soundMapWeight = assignment.weight;
}

// A negative position means no descriptor. Before build every position is -1, so any index gives
// null.
const ParameterDescriptor* ParameterTable::find(int index) const {
  if (index < 0 || index >= kParameterIndexLimit) return nullptr;
  const int position = positionOfIndex_[static_cast<std::size_t>(index)];
  return position < 0 ? nullptr : &descriptors_[static_cast<std::size_t>(position)];
}

// Undoing the const is sound because this member is non-const and the descriptors belong to this
// table.
ParameterDescriptor* ParameterTable::findMutable(int index) {
  return const_cast<ParameterDescriptor*>(find(index));
}

// Address of the descriptor's float in the record, or null for a curve or a
// location that would not lie wholly inside the record.
const unsigned char* ParameterTable::valueAddress(const ParameterDescriptor& d,
                                                  const ProgramRecord& record) {
  // This check must come first. Curve numbers 1-4 lie inside the modulation-slot range, so without
  // it a curve would be read as a modulation slot.
  if (d.curveData) return nullptr;
  // -1 stays when the slot is out of range or has no slot offset, and the bounds check below then
  // rejects it. For a slot, the offset is the start of the modulation array plus slot times the
  // slot size plus the byte in the slot.
  long offset = -1;
  if (d.slot < 0)
    offset = d.recordOffset;
  else if (d.slot < kModulationSlotCount && d.slotOffset >= 0)
    offset = static_cast<long>(offsetof(ProgramRecord, modulation)) +
             static_cast<long>(sizeof(ModulationSlot)) * d.slot + d.slotOffset;
  // All four bytes of the float must lie inside the record, so an offset within three bytes of its
  // end is refused too.
  if (offset < 0 || offset + static_cast<long>(sizeof(float)) > static_cast<long>(sizeof(record)))
    return nullptr;
  return reinterpret_cast<const unsigned char*>(&record) + offset;
}

// memcpy reads the float without relying on the byte offset's alignment. A missing descriptor or
// an unresolved location gives 0, the same as a stored 0.
float ParameterTable::getValue(int index, const ProgramRecord& record) const {
  const ParameterDescriptor* d = find(index);
  if (d == nullptr) return 0.0f;
  const unsigned char* address = valueAddress(*d, record);
  if (address == nullptr) return 0.0f;
  float value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

// valueAddress depends only on the descriptor and the record's size, never its contents, so one
// default record built once serves every call.
bool ParameterTable::storesValue(int index) const {
  const ParameterDescriptor* d = find(index);
  static const ProgramRecord kAnyRecord{};
  return d != nullptr && valueAddress(*d, kAnyRecord) != nullptr;
}

void ParameterTable::setValue(int index, float value, ProgramRecord& record) const {
  const ParameterDescriptor* d = find(index);
  if (d == nullptr) return;
  const unsigned char* address = valueAddress(*d, record);
  if (address == nullptr) return;
  // Every road into the record passes here, so the value is held to its range here.
  const float held = holdToRange(index, value);
  // The address points into `record`, which the caller handed us writable.
  std::memcpy(const_cast<unsigned char*>(address), &held, sizeof held);
}

// The scan runs in increasing index and the first exact match wins. For a curve the code is -1
// minus the curve number, so curve 3 gives -4, and index is left untouched. A curve descriptor
// whose slot is not 1..kMotionCurveCount falls through and is reported as plain or encoded with
// its index.
int ParameterTable::findByName(const char* idName, int& index) const {
  if (idName == nullptr) return kNameUnknown;
  for (const ParameterDescriptor& d : *this) {
    if (d.idName == nullptr || std::strcmp(d.idName, idName) != 0) continue;
    if (d.curveData && isCurveNumber(d.slot)) return -1 - d.slot;
    index = d.index;
    return d.encoded ? kNameEncoded : kNamePlain;
  }
  return kNameUnknown;
}

// Codes -2..-5 (curves) and kNameUnknown fall outside both tests, so nothing is written.
void ParameterTable::setValueByName(const char* idName, float value, ProgramRecord& record) const {
  int index = -1;
  const int code = findByName(idName, index);
  if (code == kNamePlain || code == kNameEncoded) setValue(index, value, record);
}

int ParameterTable::describeForPresetFile(int index, bool hostIndex, const ProgramRecord& record,
                                          int freqEcoutValue, const char*& idName,
                                          float& value) const {
  // With hostIndex clear, index 5 becomes 105. The sum is done in long so a large int cannot
  // overflow.
  const long fullIndex = hostIndex ? index : 100L + index;
  // Checked before the table lookup, so this line's value always comes from freqEcoutValue, not
  // from the record.
  if (fullIndex == PARAM_FREQ_ECOUT) {
    idName = "PARAM_FREQ_ECOUT";
    value = static_cast<float>(freqEcoutValue);
    return kPresetLinePlain;
  }
  // The range is checked on the long value before narrowing to int.
  const ParameterDescriptor* d =
      (fullIndex >= 0 && fullIndex < kParameterIndexLimit) ? find(static_cast<int>(fullIndex)) : nullptr;
  // The empty id name tells the writer to skip the line; value is left as the caller had it.
  if (d == nullptr) {
    idName = "";
    return kPresetLinePlain;
  }
  idName = d->idName != nullptr ? d->idName : "";
  // A curve line carries its curve number as the value, not any record data.
  if (d->curveData) {
    value = static_cast<float>(d->slot);
    return kPresetLineCurve;
  }
  value = getValue(d->index, record);
  return d->encoded ? kPresetLineEncoded : kPresetLinePlain;
}

const char* ParameterTable::getLabel(int index) const {
  const ParameterDescriptor* d = find(index);
  return d != nullptr && d->label != nullptr ? d->label : "";
}

// A null or zero-size buffer is left untouched. snprintf cuts a long key to size - 1 characters
// and always terminates.
void ParameterTable::getPresetKey(int index, char* text, std::size_t size) const {
  if (text == nullptr || size == 0) return;
  const ParameterDescriptor* d = find(index);
  if (d == nullptr)
    text[0] = '\0';
  else if (d->presetKey != nullptr)
    std::snprintf(text, size, "%s", d->presetKey);
  else
    std::snprintf(text, size, "param %d", d->index);
}

bool ParameterTable::isLearnable(int index) const {
  const ParameterDescriptor* d = find(index);
  return d != nullptr && d->learnable;
}

// Indices at or above kFirstInternalParameter go to group 3 with that base, so
// kFirstInternalParameter + 7 gives local index 7. Smaller ones, negatives included, go to group 2
// with base 0 and keep their value.
void splitParameterIndex(int index, int& localIndex, int& group, int& base) {
  if (index >= kFirstInternalParameter) {
    group = 3;
    base = kFirstInternalParameter;
  } else {
    group = 2;
    base = 0;
  }
  localIndex = index - base;
}

}  // namespace lumo::plugin
