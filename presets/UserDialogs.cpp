#include "presets/UserDialogs.h"

#include "presets/JuceUserDialogs.h"
#include "presets/LibraryLock.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lumo::presets {
namespace {
std::atomic<IUserDialogs*> installed{nullptr};

// Boxes asked for while their thread held the library lock, shown once it
// lets go: a box waits for the user, and the library must not wait with it
// (a preset asked for by MIDI, on the preset worker, needs it).
struct HeldBackBox {
  std::thread::id thread;
  juce::String title;
  juce::String message;
};
std::mutex heldBackLock;
std::vector<HeldBackBox>& heldBackBoxes() {
  static std::vector<HeldBackBox> boxes;
  return boxes;
}

// This thread's held-back boxes, in the order they were asked for.
void showHeldBackBoxes(void*) {
  std::vector<HeldBackBox> mine;
  {
    const std::lock_guard<std::mutex> guard(heldBackLock);
    std::vector<HeldBackBox>& boxes = heldBackBoxes();
    std::vector<HeldBackBox> others;
    for (HeldBackBox& box : boxes) (box.thread == std::this_thread::get_id() ? mine : others).push_back(std::move(box));
    boxes.swap(others);
  }
  for (const HeldBackBox& box : mine) userDialogs().showWarning(box.title, box.message);
}
}  // namespace

IUserDialogs& userDialogs() {
  if (IUserDialogs* dialogs = installed.load()) return *dialogs;
  static JuceUserDialogs juceDialogs;
  return juceDialogs;
}

void installUserDialogs(IUserDialogs* dialogs) { installed.store(dialogs); }

void warnUser(WarningDelivery delivery, const juce::String& title, const juce::String& message) {
  if (delivery == WarningDelivery::WithoutWaiting) {
    userDialogs().postWarning(title, message);
    return;
  }
  if (!LibraryLock::heldByThisThread()) {
    userDialogs().showWarning(title, message);
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(heldBackLock);
    heldBackBoxes().push_back(HeldBackBox{std::this_thread::get_id(), title, message});
  }
  // No room to put it off: shown now, with any before it.
  if (!LibraryLock::runWhenReleased(&showHeldBackBoxes, nullptr)) showHeldBackBoxes(nullptr);
}

ScopedUserDialogs::ScopedUserDialogs(IUserDialogs& dialogs) : previous_(installed.exchange(&dialogs)) {}

ScopedUserDialogs::~ScopedUserDialogs() { installed.store(previous_); }

}  // namespace lumo::presets
