#pragma once
// What the user is told of an operation on an entry that a restored state's
// names did not single out when the state was set (PresetSessionRestoring.cpp):
// they named nothing there, or could not be told to name one entry.

#include <juce_core/juce_core.h>

#include "plugin/presetsession/SessionHelpers.h"

namespace lumo::plugin::session {

// "The preset this sound's state names ...": `level` is the entry acted on.
inline juce::String unknownSinceRestored(EntryLevel level, bool uncertain) {
  const juce::String word(levelWord(level));
  if (!uncertain) return "The " + word + " this sound's state names was not in the library when the state was restored.";
  return "When this sound's state was restored, the " + word +
         " its names name could not be told for certain: another program was changing the library, or the names "
         "fit more than one entry.";
}

}  // namespace lumo::plugin::session
