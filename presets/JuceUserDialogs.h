#pragma once
// The dialogs as native JUCE file choosers and alert windows. They run
// modally on JUCE's message thread; anywhere else, or without a display, a
// chooser answers "cancelled" and a box writes its text to the JUCE log
// instead of blocking. A posted warning is an alert window that opens from
// the message loop and holds nothing up; one posted while no window of ours
// runs JUCE's message loop (while a plug-in instance is built, or with every
// editor closed) waits for the next editor to open.

#include "presets/UserDialogs.h"

namespace lumo::presets {

class JuceUserDialogs : public IUserDialogs {
 public:
  std::optional<juce::File> chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                             const juce::String& filter) override;
  std::optional<juce::File> chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                             const juce::String& filter) override;
  bool askQuestion(const juce::String& title, const juce::String& message,
                   const juce::String& confirmButton, const juce::String& cancelButton) override;
  void showWarning(const juce::String& title, const juce::String& message) override;
  void postWarning(const juce::String& title, const juce::String& message) override;
  void showWaitingWarnings() override;
};

}  // namespace lumo::presets
