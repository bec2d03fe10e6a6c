// setParameter: the one road by which any parameter change reaches the sound.
// The value is stored in the program record, the editor is told, the motion
// recorder is offered host-parameter changes, and the record's values are
// turned into engine messages, engine calls and modulation connections: the
// parameter dispatch (plugin/sound/ParameterDispatch.h) picks, per parameter, what it sends.

#include <algorithm>
#include <cstring>
#include <optional>

#include "plugin/sound/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/DisplayTexts.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ValueRanges.h"
#include "presets/LibraryLock.h"

using namespace lumo::plugin;
using lumo::plugin::RecordLock;

void LumoBrakV::setParameter(VstInt32 index, float value) { live_.setParameter(index, value); }

void LumoBrakV::setParameterAutomated(VstInt32 index, float value) {
  if (index >= 0 && index < kHostParameterCount)
    AudioEffectX::setParameterAutomated(index, value);
  else
    setParameter(index, value);
}

// ---- Preset position ----

void LumoBrakV::onPresetPositionParameter(int index, float value) {
  if (onRealTimeThreadOf(this)) {
    // Loading a preset reads files: never on the audio thread.
    presetWorker_.request(index);
    return;
  }
  applyPresetPosition(index, value);
  presetPositionsDirect_.fetch_add(1, std::memory_order_relaxed);
}

void LumoBrakV::performPresetPosition(int index) {
  // The load reads the library's lists and records: no synchronisation may
  // replace them meanwhile.
  const lumo::presets::LibraryLock libraryLock;
  applyPresetPosition(index, getParameter(index));
  presetPositionsDeferred_.fetch_add(1, std::memory_order_relaxed);
}
