#include "platform/juce/GuiToolkit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/juce/WindowManagerAtoms.h"

#include <memory>
#include <mutex>
#include <vector>

namespace lumo::platform {
namespace {

struct GuiToolkitState {
  std::mutex lock;
  std::unique_ptr<juce::LookAndFeel_V4> look;
  std::unique_ptr<juce::TooltipWindow> tooltips;
  bool started = false;
  std::vector<std::unique_ptr<juce::Component>> leaving;  // waiting for deleteSoon's deletion
};

GuiToolkitState& state() {
  static GuiToolkitState s;
  return s;
}

// Deletes the components deleteSoon took, outside the lock (their
// destructors may call back into the toolkit).
void deleteLeavingComponents() {
  std::vector<std::unique_ptr<juce::Component>> leaving;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    leaving.swap(state().leaving);
  }
  leaving.clear();
}

}  // namespace

void ensureGuiToolkitStarted() {
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.started) return;
  ensureWindowManagerAtoms();
  juce::initialiseJuce_GUI();
  s.look = std::make_unique<juce::LookAndFeel_V4>(juce::LookAndFeel_V4::getDarkColourScheme());
  juce::LookAndFeel::setDefaultLookAndFeel(s.look.get());
  s.tooltips = std::make_unique<juce::TooltipWindow>(nullptr, 300);
  s.started = true;
}

void shutdownGuiToolkit() {
  deleteLeavingComponents();
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started) return;
  s.tooltips.reset();
  // A window left open would otherwise outlive the GUI runtime.
  auto& desktop = juce::Desktop::getInstance();
  for (int i = desktop.getNumComponents(); --i >= 0;) {
    if (auto* c = desktop.getComponent(i)) c->removeFromDesktop();
  }
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  s.look.reset();
  juce::shutdownJuce_GUI();
  s.started = false;
}

bool isGuiToolkitStarted() {
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.started;
}

void releaseFontCaches() {
  // The typefaces the toolkit keeps for its fonts and the glyphs it rendered.
  // The layouts of the last texts drawn stay (up to 128 of each way of
  // drawing text, with their fonts; the toolkit has no call to drop them),
  // and with them the typefaces they use.
  juce::Typeface::clearTypefaceCache();
}

void deleteSoon(std::unique_ptr<juce::Component> component) {
  if (component == nullptr) return;
  // Only hidden here: its native window may be the one whose event is being
  // handled; it leaves the desktop with its deletion.
  component->setVisible(false);
  {
    std::lock_guard<std::mutex> guard(state().lock);
    state().leaving.push_back(std::move(component));
  }
  // A message dropped at shutdown deletes nothing: the shutdown does.
  juce::MessageManager::callAsync([] { deleteLeavingComponents(); });
}

}  // namespace lumo::platform
