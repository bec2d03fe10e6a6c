#include "platform/juce/GuiToolkit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

namespace lumo::platform {
namespace {

struct GuiToolkitState {
  std::mutex lock;
  std::unique_ptr<juce::LookAndFeel_V4> look;
  std::unique_ptr<juce::TooltipWindow> tooltips;
  bool started = false;
};

GuiToolkitState& state() {
  static GuiToolkitState s;
  return s;
}

}  // namespace

void ensureGuiToolkitStarted() {
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.started) return;
  juce::initialiseJuce_GUI();
  s.look = std::make_unique<juce::LookAndFeel_V4>(juce::LookAndFeel_V4::getDarkColourScheme());
  juce::LookAndFeel::setDefaultLookAndFeel(s.look.get());
  s.tooltips = std::make_unique<juce::TooltipWindow>(nullptr, 300);
  s.started = true;
}

void shutdownGuiToolkit() {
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

}  // namespace lumo::platform
