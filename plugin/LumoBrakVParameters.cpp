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

