#include "plugin/model/ValueRanges.h"

#include "plugin/model/ParameterIds.h"

namespace lumo::plugin {
namespace {

constexpr int kCurveStride = COURBE2_RECORDER - COURBE1_RECORDER;

// Position of an index inside its motion curve's block of settings, or -1.
int curveSettingOf(int index) {
  if (index < COURBE1_RECORDER || index >= COURBE1_RECORDER + 4 * kCurveStride) return -1;
  return (index - COURBE1_RECORDER) % kCurveStride + COURBE1_RECORDER;
}

bool isMatrixChoice(int index) {
  return index >= MODULATION01_OUTPUT && index <= MODULATION08_INPUT;
}

}  // namespace

ValueRange valueRangeOf(int index) {
  if (index < 0 || index >= kParameterIndexLimit) return {0.0f, 0.0f, false};
  if (isMatrixChoice(index)) return {0.0f, 0.0f, false};
  switch (index) {
    case MODE_ZONE:
    case NBR_VOIES:
    case CANAL_MIDI: return {0.0f, 0.0f, false};
    case LFO_WAVE_EXT: return {-1.0f, 1.0f, true};  // negative: derived from LFO_WAVE
    default: break;
  }
  switch (curveSettingOf(index)) {
    case -1: return {};
    case COURBE1_START:
    case COURBE1_STOP: return {-1.0f, 1.0f, true};
    case COURBE1_LOOP:
    case COURBE1_SPEED:
    case COURBE1_READ:
    case COURBE1_RECORD_ARM:
    case COURBE1_AMOUNT: return {};
    default: return {0.0f, 0.0f, false};  // the curve itself, its destination, quantisation, unused settings
  }
}

}  // namespace lumo::plugin
