/*
 * Stands in for the user dialogs. Each call appends what it was asked to show to a list that tests
 * read, and choosers and questions return the answers set in the public fields.
 */
#include "presets/RecordingUserDialogs.h"

namespace lumo::presets {

// The start folder is ignored; only the title and filter are kept.
std::optional<juce::File> RecordingUserDialogs::chooseFileToOpen(const juce::String& title,
                                                                 const juce::File&,
                                                                 const juce::String& filter) {
  shown_.push_back({Kind::OpenChooser, title, filter, {}});
  return fileToOpen;
}

std::optional<juce::File> RecordingUserDialogs::chooseFileToSave(const juce::String& title,
                                                                 const juce::File&,
                                                                 const juce::String& filter) {
  shown_.push_back({Kind::SaveChooser, title, filter, {}});
  return fileToSave;
}

// Both button labels are joined into one string, confirm first, with "|" between them.
bool RecordingUserDialogs::askQuestion(const juce::String& title, const juce::String& message,
                                       const juce::String& confirmButton,
                                       const juce::String& cancelButton) {
  shown_.push_back({Kind::Question, title, message, confirmButton + "|" + cancelButton});
  return confirmQuestions;
}

// Warnings only record their title and message; nothing is shown.
void RecordingUserDialogs::showWarning(const juce::String& title, const juce::String& message) {
  shown_.push_back({Kind::Warning, title, message, {}});
}

void RecordingUserDialogs::postWarning(const juce::String& title, const juce::String& message) {
  shown_.push_back({Kind::PostedWarning, title, message, {}});
}

}  // namespace lumo::presets
