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

ScopedUserDialogs::ScopedUserDialogs(IUserDialogs& dialogs) : previous_(installed.exchange(&dialogs)) {}

ScopedUserDialogs::~ScopedUserDialogs() { installed.store(previous_); }

}  // namespace lumo::presets
