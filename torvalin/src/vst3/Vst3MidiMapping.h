#pragma once
// What MIDI channel messages become for a hosted VST 3 plug-in that is not
// given MIDI itself: per channel, the parameter each controller (0-127),
// channel pressure (128) and pitch bend (129) drives, and the parameter
// program changes drive with its step count. Built from the controller on the
// main thread; read by the audio thread.

#include "pluginterfaces/vst/vsttypes.h"

namespace torvalin::vst3 {

struct Vst3MidiMapping {
  static constexpr int kChannels = 16;
  static constexpr int kEntries = 130;  // 128 controllers, channel pressure, pitch bend
  static constexpr int kChannelPressure = 128;
  static constexpr int kPitchBend = 129;

  Vst3MidiMapping() { clear(); }
  void clear() {
    mapped = false;
    for (int c = 0; c < kChannels; ++c) {
      for (auto& id : controllers[c]) id = Steinberg::Vst::kNoParamId;
      programChange[c] = Steinberg::Vst::kNoParamId;
      programSteps[c] = 0;
    }
  }

  // The controller answers MIDI-mapping queries (else no controller, pressure
  // or pitch bend reaches the plug-in).
  bool mapped;
  Steinberg::Vst::ParamID controllers[kChannels][kEntries];
  Steinberg::Vst::ParamID programChange[kChannels];
  Steinberg::int32 programSteps[kChannels];
};

}  // namespace torvalin::vst3
