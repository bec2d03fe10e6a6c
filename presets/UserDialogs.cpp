#include "presets/UserDialogs.h"

#include "presets/JuceUserDialogs.h"

#include <atomic>

namespace lumo::presets {
namespace {
std::atomic<IUserDialogs*> installed{nullptr};
}

IUserDialogs& userDialogs() {
  if (IUserDialogs* dialogs = installed.load()) return *dialogs;
  static JuceUserDialogs juceDialogs;
  return juceDialogs;
}

void installUserDialogs(IUserDialogs* dialogs) { installed.store(dialogs); }

void warnUser(WarningDelivery delivery, const juce::String& title, const juce::String& message) {
  if (delivery == WarningDelivery::WithoutWaiting) userDialogs().postWarning(title, message);
  else userDialogs().showWarning(title, message);
}

ScopedUserDialogs::ScopedUserDialogs(IUserDialogs& dialogs) : previous_(installed.exchange(&dialogs)) {}

ScopedUserDialogs::~ScopedUserDialogs() { installed.store(previous_); }

}  // namespace lumo::presets
