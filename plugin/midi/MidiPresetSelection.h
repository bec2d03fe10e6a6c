#pragma once
// What MIDI's program change and bank select need of the preset library:
// the counts at the current position as last looked up (read on the audio
// thread, so without the library lock), a program change marked as waiting,
// which the next change of the preset position then loads, and how far the
// preset worker has come with the position changes handed to it.

#include <cstdint>

namespace lumo::plugin {

// Requests for a new sound made so far, and how many of them have landed
// (the sound is in place); every count only grows.
struct SoundRequests {
  uint64_t asked = 0;
  uint64_t landed = 0;
  bool pending() const { return landed < asked; }
};

class MidiPresetSelection {
 public:
  virtual int32_t cachedBankCount() const = 0;
  virtual int32_t cachedSubBankCount() const = 0;
  virtual int32_t cachedPresetCount() const = 0;
  virtual void markProgramChangePending() = 0;
  // The position changes handed to the preset worker (a program change's
  // load among them) and those it has carried out. Any thread, lock-free.
  virtual SoundRequests positionRequests() const = 0;

 protected:
  ~MidiPresetSelection() = default;
};

}  // namespace lumo::plugin
