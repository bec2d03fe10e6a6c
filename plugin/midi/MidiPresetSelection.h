#pragma once
// What MIDI's program change and bank select need of the preset library:
// the counts at the current position as last looked up (read on the audio
// thread, so without the library lock) and a program change marked as
// waiting, which the next change of the preset position then loads.

#include <cstdint>

namespace lumo::plugin {

class MidiPresetSelection {
 public:
  virtual int32_t cachedBankCount() const = 0;
  virtual int32_t cachedSubBankCount() const = 0;
  virtual int32_t cachedPresetCount() const = 0;
  virtual void markProgramChangePending() = 0;

 protected:
  ~MidiPresetSelection() = default;
};

}  // namespace lumo::plugin
