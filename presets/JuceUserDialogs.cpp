#include "presets/JuceUserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace lumo::presets {
namespace {

// Modal boxes need JUCE's message thread and a display to show on.
bool hasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

bool canShowModalBoxes() {
  auto* manager = juce::MessageManager::getInstanceWithoutCreating();
  return hasDisplay() && manager != nullptr && manager->isThisTheMessageThread();
}

void logUnshownBox(const juce::String& title, const juce::String& message) {
  juce::Logger::writeToLog(title + ": " + message);
}

}  // namespace

std::optional<juce::File> JuceUserDialogs::chooseFileToOpen(const juce::String& title,
                                                            const juce::File& startFolder,
                                                            const juce::String& filter) {
  if (!canShowModalBoxes()) return std::nullopt;
  juce::FileChooser chooser(title, startFolder, filter, true);
  if (!chooser.browseForFileToOpen()) return std::nullopt;
  return chooser.getResult();
}

std::optional<juce::File> JuceUserDialogs::chooseFileToSave(const juce::String& title,
                                                            const juce::File& startFolder,
                                                            const juce::String& filter) {
  if (!canShowModalBoxes()) return std::nullopt;
  juce::FileChooser chooser(title, startFolder, filter, true);
  if (!chooser.browseForFileToSave(false)) return std::nullopt;
  return chooser.getResult();
}

bool JuceUserDialogs::askQuestion(const juce::String& title, const juce::String& message,
                                  const juce::String& confirmButton, const juce::String& cancelButton) {
  if (!canShowModalBoxes()) {
    logUnshownBox(title, message);
    return false;
  }
  return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, title, message,
                                            confirmButton, cancelButton, nullptr, nullptr);
}

void JuceUserDialogs::showWarning(const juce::String& title, const juce::String& message) {
  if (!canShowModalBoxes()) {
    logUnshownBox(title, message);
    return;
  }
  juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, title, message);
}

void JuceUserDialogs::postWarning(const juce::String& title, const juce::String& message) {
  if (!hasDisplay() || juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
    logUnshownBox(title, message);
    return;
  }
  // callAsync may be called from any thread; the box opens on the message
  // thread, without a modal loop.
  juce::MessageManager::callAsync([title, message] {
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
  });
}

}  // namespace lumo::presets
