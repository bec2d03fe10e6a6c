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
// Every posted warning waits here until a box shows it: a message the
// toolkit's shutdown drops (the last window closed first) loses none.
std::mutex waitingLock;
std::vector<std::pair<juce::String, juce::String>> waitingWarnings;

// On the message thread: opens a box for each waiting warning, without a
// modal loop.
void showWaitingNow() {
  std::vector<std::pair<juce::String, juce::String>> shown;
  {
    const std::lock_guard<std::mutex> guard(waitingLock);
    shown.swap(waitingWarnings);
  }
  for (const auto& [title, message] : shown) {
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
  }
}

// callAsync may be called from any thread; without a message loop the
// warnings wait for the next window's start (showWaitingWarnings).
void showFromTheMessageLoop() {
  if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) return;
  juce::MessageManager::callAsync([] { showWaitingNow(); });
}
}  // namespace

void JuceUserDialogs::postWarning(const juce::String& title, const juce::String& message) {
  if (!hasDisplay()) {
    logUnshownBox(title, message);
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(waitingLock);
    waitingWarnings.emplace_back(title, message);
  }
  showFromTheMessageLoop();
}

void JuceUserDialogs::showWaitingWarnings() {
  if (!hasDisplay()) return;
  {
    const std::lock_guard<std::mutex> guard(waitingLock);
    if (waitingWarnings.empty()) return;
  }
  showFromTheMessageLoop();
}

}  // namespace lumo::presets
