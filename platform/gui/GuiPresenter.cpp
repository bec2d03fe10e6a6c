/*
 * Keeps one process-wide presenter pointer in a function-local static. presenter() falls back to a
 * JUCE presenter built on first use. ScopedPresenter saves and restores the pointer, so scopes
 * must end in reverse order.
 */
#include "platform/gui/GuiPresenter.h"

#include "platform/gui/JuceGuiPresenter.h"

namespace lumo::gui {

namespace {
IGuiPresenter*& installed() {
  static IGuiPresenter* current = nullptr;
  return current;
}
}  // namespace

IGuiPresenter& presenter() {
  if (installed() != nullptr) return *installed();
  static JuceGuiPresenter juce;
  return juce;
}

void installPresenter(IGuiPresenter* p) { installed() = p; }

ScopedPresenter::ScopedPresenter(IGuiPresenter& p) : previous_(installed()) { installed() = &p; }

ScopedPresenter::~ScopedPresenter() { installed() = previous_; }

}  // namespace lumo::gui
