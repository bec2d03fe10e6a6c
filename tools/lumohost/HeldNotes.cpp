/*
 * Builds the held chord: a count of 3 gives note-ons for notes 36, 37 and 38, all at frame 0 with
 * velocity 100.
 */
#include "tools/lumohost/HeldNotes.h"

#include <algorithm>
#include <cstdint>

namespace lumo::host {

std::vector<ScheduledMidi> heldNotes(int count) {
  std::vector<ScheduledMidi> messages;
  for (int i = 0; i < std::clamp(count, 0, kMaxHeldNotes); ++i)
    messages.push_back({0, {0x90, static_cast<std::uint8_t>(kHeldNotesLowest + i), 100}});
  return messages;
}

}  // namespace lumo::host
