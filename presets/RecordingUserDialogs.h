#pragma once
// Dialogs that never block: they answer from a script set up beforehand and
// record the title and text of every box and chooser they were asked to show.
// For tests and for hosts that run without a display.

#include "presets/UserDialogs.h"

#include <vector>

namespace lumo::presets {

class RecordingUserDialogs : public IUserDialogs {
 public:
  enum class Kind { OpenChooser, SaveChooser, Question, Warning, PostedWarning };
  struct Shown {
    Kind kind;
    juce::String title;
    juce::String text;     // the message of a box, the filter of a chooser
    juce::String buttons;  // a question's buttons as "confirm|cancel"
  };

  // What the next choosers and questions answer (nothing: cancelled).
  std::optional<juce::File> fileToOpen;
  std::optional<juce::File> fileToSave;
  bool confirmQuestions = false;

  const std::vector<Shown>& shown() const { return shown_; }
  void forget() { shown_.clear(); }

  std::optional<juce::File> chooseFileToOpen(const juce::String& title, const juce::File& startFolder,
                                             const juce::String& filter) override;
  std::optional<juce::File> chooseFileToSave(const juce::String& title, const juce::File& startFolder,
                                             const juce::String& filter) override;
  bool askQuestion(const juce::String& title, const juce::String& message,
                   const juce::String& confirmButton, const juce::String& cancelButton) override;
  void showWarning(const juce::String& title, const juce::String& message) override;
  void postWarning(const juce::String& title, const juce::String& message) override;

 private:
  std::vector<Shown> shown_;
};

}  // namespace lumo::presets
