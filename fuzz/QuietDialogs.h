#pragma once
// Dialogs for the fuzz targets: no box ever waits for a user, and nothing
// shown piles up over millions of runs.

#include "presets/RecordingUserDialogs.h"

namespace lumo::fuzz {

struct QuietDialogs : presets::RecordingUserDialogs {
  void showWarning(const juce::String&, const juce::String&) override { forget(); }
  void postWarning(const juce::String&, const juce::String&) override { forget(); }

  // Installs one set for the whole process, once.
  static void install() {
    static QuietDialogs dialogs;
    static const bool installed = (presets::installUserDialogs(&dialogs), true);
    (void)installed;
  }
};

}  // namespace lumo::fuzz
