/*
 * Starts and stops JUCE's GUI side for the browser. It keeps the look and the tooltip window in
 * one function-static state, whose initialised flag makes a repeated call of either function do
 * nothing.
 */
#include "soundmap/BrowserGui.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {
struct BrowserGuiState {
  std::unique_ptr<juce::LookAndFeel_V4> look;
  std::unique_ptr<juce::TooltipWindow> tooltips;
  bool initialised = false;
};

BrowserGuiState& state() {
  static BrowserGuiState s;
  return s;
}
}  // namespace

void initialiseBrowserGui() {
  auto& s = state();
  if (s.initialised) return;
  juce::initialiseJuce_GUI();
  s.look = std::make_unique<juce::LookAndFeel_V4>(juce::LookAndFeel_V4::getDarkColourScheme());
  juce::LookAndFeel::setDefaultLookAndFeel(s.look.get());
  s.tooltips = std::make_unique<juce::TooltipWindow>(nullptr, 300);
  s.initialised = true;
}

void shutdownBrowserGui() {
  auto& s = state();
  if (!s.initialised) return;
  s.tooltips.reset();
  // Any window the browser left open would otherwise outlive the GUI runtime.
  auto& desktop = juce::Desktop::getInstance();
  // Walks from the last index down, since removing a window from the desktop shifts the later
  // ones.
  for (int i = desktop.getNumComponents(); --i >= 0;) {
    if (auto* c = desktop.getComponent(i)) c->removeFromDesktop();
  }
  // The default look is cleared before the look object is destroyed, so nothing is left pointing
  // at it.
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  s.look.reset();
  juce::shutdownJuce_GUI();
  s.initialised = false;
}

bool isBrowserGuiInitialised() { return state().initialised; }
