#!/usr/bin/env bash
# The layout check on small trees: each case is one file including one
# header; the check must pass or fail as the table says.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layout.sh"
failures=0

# file | include | expected (pass or fail); gadgets/ and plugin/gadgets/ stand
# for source folders the table does not know
cases='
presets/A.cpp|plugin/model/ProgramRecord.h|pass
presets/A.cpp|plugin/LumoBrakV.h|fail
plugin/model/A.cpp|engine/core/EngineMessage.h|fail
plugin/model/A.cpp|presets/BankLibrary.h|fail
plugin/api/A.h|plugin/model/ParameterIds.h|pass
plugin/api/A.h|presets/PresetTreeListener.h|pass
plugin/api/A.h|presets/BankLibrary.h|fail
plugin/api/A.h|plugin/LumoBrakV.h|fail
editor/A.cpp|plugin/api/VstInstInterface.h|pass
editor/A.cpp|widgets/AKnob.h|pass
editor/A.cpp|plugin/LumoBrakV.h|fail
editor/A.cpp|soundmap/PresetId.h|fail
soundmap/A.cpp|plugin/soundmapsupport/LiveSoundMapSupport.h|fail
soundmap/A.cpp|editor/LumoBrakVEdit.h|fail
widgets/A.cpp|editor/LumoBrakVEdit.h|fail
engine/core/A.cpp|engine/units/filter/LadderFilter.h|pass
engine/units/filter/A.cpp|engine/dsp/SignalPort.h|pass
engine/units/filter/A.cpp|engine/units/mixer/SourceMixer.h|fail
engine/units/filter/A.cpp|engine/core/EngineMessage.h|fail
engine/dsp/A.h|engine/core/CLumo.h|fail
engine/core/A.cpp|plugin/model/ParameterIds.h|fail
engine/core/A.cpp|platform/vst2/VstInterface.h|fail
plugin/A.cpp|engine/core/CLumo.h|pass
plugin/A.cpp|soundmap/PresetId.h|pass
plugin/A.cpp|plugin/midi/MidiInput.h|pass
plugin/vendor/A.cpp|plugin/LumoBrakV.h|fail
plugin/midi/A.cpp|plugin/sound/LiveProgram.h|pass
plugin/sound/A.cpp|plugin/midi/MidiInput.h|fail
plugin/controlmaps/A.cpp|plugin/midi/MidiInput.h|fail
plugin/presetsession/A.cpp|plugin/midi/MidiPresetSelection.h|pass
plugin/presetsession/A.cpp|plugin/midi/MidiInput.h|fail
plugin/soundmapsupport/sub/A.cpp|../../presetsession/PresetSession.h|pass
plugin/gadgets/A.cpp|plugin/model/ParameterIds.h|fail
platform/juce/A.cpp|plugin/LumoBrakV.h|fail
torvalin/src/A.cpp|platform/vst2/VstInterface.h|pass
torvalin/src/A.cpp|plugin/LumoBrakV.h|fail
tests/plugin/A.cpp|plugin/LumoBrakV.h|pass
tests/plugin/A.cpp|../../plugin/LumoBrakV.h|pass
plugin/model/sub/A.cpp|../../../engine/core/CLumo.h|fail
engine/units/noise/A.cpp|Local.h|pass
gadgets/A.cpp|plugin/model/ParameterIds.h|fail
tests/editor/A.cpp|tools/testhost/XvfbDisplay.h|fail
tests/support/TestDisplay.h|tools/testhost/XvfbDisplay.h|pass
tools/artwork/A.cpp|tools/testhost/XvfbDisplay.h|pass
'
while IFS='|' read -r file include expected; do
  [[ -n "$file" ]] || continue
  tree="$(mktemp -d)"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include <vector>\n#include "%s"\n' "$include" > "$tree/$file"
  if "$check" "$tree" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [[ "$got" != "$expected" ]]; then
    echo "FAILED: $file including \"$include\": expected $expected, got $got"
    failures=$((failures + 1))
  fi
  rm -rf "$tree"
done <<<"$cases"

[[ $failures -eq 0 ]] && echo "check-layout-test: all cases as expected"
exit $((failures > 0))
