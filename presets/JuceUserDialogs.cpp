#include "presets/JuceUserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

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

namespace {
std::mutex waitingLock;
std::vector<std::pair<juce::String, juce::String>> waitingWarnings;

// callAsync may be called from any thread; the box opens on the message
// thread, without a modal loop.
void showFromTheMessageLoop(const juce::String& title, const juce::String& message) {
  juce::MessageManager::callAsync([title, message] {
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
  });
}
}  // namespace

void JuceUserDialogs::postWarning(const juce::String& title, const juce::String& message) {
  if (!hasDisplay()) {
    logUnshownBox(title, message);
    return;
  }
  if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
    const std::lock_guard<std::mutex> guard(waitingLock);
    waitingWarnings.emplace_back(title, message);
    return;
  }
  showFromTheMessageLoop(title, message);
}

void JuceUserDialogs::showWaitingWarnings() {
  if (!hasDisplay() || juce::MessageManager::getInstanceWithoutCreating() == nullptr) return;
  std::vector<std::pair<juce::String, juce::String>> shown;
  {
    const std::lock_guard<std::mutex> guard(waitingLock);
    shown.swap(waitingWarnings);
  }
  for (const auto& [title, message] : shown) showFromTheMessageLoop(title, message);
}

}  // namespace lumo::presets
