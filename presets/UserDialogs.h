#pragma once
// Every file chooser, question and alert box of the preset library goes
// through this one interface, so tests and hosts without a display can put a
// non-blocking implementation in place of the JUCE one.

#include <juce_core/juce_core.h>

#include <optional>

namespace lumo::presets {

class IUserDialogs {
 public:
  virtual ~IUserDialogs() = default;

  // A file the user picked, or nothing when cancelled. `filter` is a
  // wildcard pattern such as "*.lumobank".
  virtual std::optional<juce::File> chooseFileToOpen(const juce::String& title,
                                                     const juce::File& startFolder,
                                                     const juce::String& filter) = 0;
  // A file to save to (the chooser's own overwrite warning is off), or nothing.
  virtual std::optional<juce::File> chooseFileToSave(const juce::String& title,
                                                     const juce::File& startFolder,
                                                     const juce::String& filter) = 0;
  // A question box with the question icon; true when the user confirmed.
  virtual bool askQuestion(const juce::String& title, const juce::String& message,
                           const juce::String& confirmButton, const juce::String& cancelButton) = 0;
  // A warning box with one button; returns when the user closed it.
  virtual void showWarning(const juce::String& title, const juce::String& message) = 0;
  // The same warning without waiting for anyone: shown when the message
  // loop next runs (or written to the log without a display).
  virtual void postWarning(const juce::String& title, const juce::String& message) = 0;
  // Shows the posted warnings that are still waiting for a message loop;
  // called whenever a window has started one (the first, and the first after
  // the toolkit's shutdown).
  virtual void showWaitingWarnings() {}
};

// How a warning reaches the user: in a box the caller waits on (a command
// the user gave), or one that holds nothing up (while a plug-in instance is
// being built, when a modal box could block the host).
enum class WarningDelivery { WaitForUser, WithoutWaiting };
// A box asked for while this thread holds the library lock (LibraryLock.h)
// is shown as soon as the thread lets go of it, in order: the library never
// waits for the user.
void warnUser(WarningDelivery delivery, const juce::String& title, const juce::String& message);

// The installed dialogs, or the JUCE implementation when none is installed.
IUserDialogs& userDialogs();
// Installs `dialogs` (not owned) for the whole process; null restores JUCE's.
void installUserDialogs(IUserDialogs* dialogs);

// Installs a set of dialogs for the life of the object, then restores the
// previous ones.
class ScopedUserDialogs {
 public:
  explicit ScopedUserDialogs(IUserDialogs& dialogs);
  ~ScopedUserDialogs();
  ScopedUserDialogs(const ScopedUserDialogs&) = delete;
  ScopedUserDialogs& operator=(const ScopedUserDialogs&) = delete;

 private:
  IUserDialogs* previous_;
};

}  // namespace lumo::presets
