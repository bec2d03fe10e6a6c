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
  bool releasePending = false;
  void (*afterStart)() = nullptr;
  void (*beforeShutdown)() = nullptr;
  void (*afterShutdown)() = nullptr;
  std::vector<std::unique_ptr<juce::Component>> leaving;  // waiting for deleteSoon's deletion
};

GuiToolkitState& state() {
  static GuiToolkitState s;
  return s;
}

// How deep the GUI thread is in JUCE's message loop (ToolkitDispatch).
thread_local int dispatchDepth = 0;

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

// A window of ours the user may still see or answer: a modal box (an
// alert, a file chooser) or any shown window on the desktop besides the
// tooltip window.
bool windowStillUp() {
  if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating()) {
    if (modal->getNumModalComponents() > 0) return true;
  }
  auto& desktop = juce::Desktop::getInstance();
  juce::Component* tooltips = nullptr;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    tooltips = state().tooltips.get();
  }
  for (int i = 0; i < desktop.getNumComponents(); ++i) {
    juce::Component* c = desktop.getComponent(i);
    if (c != nullptr && c != tooltips && c->isVisible()) return true;
  }
  return false;
}

// The waiting shutdown, when nothing keeps the toolkit any more. Only outside
// JUCE's loop: the shutdown deletes its message manager.
void shutdownIfReleased() {
  if (dispatchDepth != 0 || !isGuiToolkitReleasePending()) return;
  deleteLeavingComponents();
  // The menus of a closed editor go with it.
  juce::PopupMenu::dismissAllActiveMenus();
  if (windowStillUp()) return;
  shutdownGuiToolkit();
}

}  // namespace

void ensureGuiToolkitStarted() {
  auto& s = state();
  void (*afterStart)() = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.releasePending = false;
    if (s.started) return;
    // Made again at every start: an X server resets itself (and forgets the
    // atoms) when its last client has gone, as the toolkit's connection did
    // at its shutdown.
    ensureWindowManagerAtoms();
    juce::initialiseJuce_GUI();
    s.look = std::make_unique<juce::LookAndFeel_V4>(juce::LookAndFeel_V4::getDarkColourScheme());
    juce::LookAndFeel::setDefaultLookAndFeel(s.look.get());
    s.tooltips = std::make_unique<juce::TooltipWindow>(nullptr, 300);
    s.started = true;
    afterStart = s.afterStart;
  }
  if (afterStart != nullptr) afterStart();
}

void shutdownGuiToolkit() {
  auto& s = state();
  void (*beforeShutdown)() = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.started) return;
    beforeShutdown = s.beforeShutdown;
  }
  if (beforeShutdown != nullptr) beforeShutdown();
  deleteLeavingComponents();
  std::unique_lock<std::mutex> guard(s.lock);
  if (!s.started) return;
  s.tooltips.reset();
  // A window left open would otherwise outlive the GUI runtime.
  auto& desktop = juce::Desktop::getInstance();
  for (int i = desktop.getNumComponents(); --i >= 0;) {
    if (auto* c = desktop.getComponent(i)) c->removeFromDesktop();
  }
  juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  s.look.reset();
  // Deletes every toolkit singleton (desktop, windowing system with its X
  // connection, timer thread, cached text layouts, typefaces), then the
  // message manager; messages still queued are dropped.
  juce::shutdownJuce_GUI();
  s.started = false;
  s.releasePending = false;
  void (*afterShutdown)() = s.afterShutdown;
  guard.unlock();
  if (afterShutdown != nullptr) afterShutdown();
}

void releaseGuiToolkit() {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!state().started) return;
    state().releasePending = true;
  }
  shutdownIfReleased();
}

bool isGuiToolkitStarted() {
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.started;
}

bool isGuiToolkitReleasePending() {
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.started && s.releasePending;
}

void setGuiToolkitHooks(void (*afterStart)(), void (*beforeShutdown)(), void (*afterShutdown)()) {
  auto& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.afterStart = afterStart;
  s.beforeShutdown = beforeShutdown;
  s.afterShutdown = afterShutdown;
}

ToolkitDispatch::ToolkitDispatch() { ++dispatchDepth; }

ToolkitDispatch::~ToolkitDispatch() {
  if (--dispatchDepth == 0) shutdownIfReleased();
}

void releaseFontCaches() {
  // The typefaces the toolkit keeps for its fonts and the glyphs it rendered.
  // The layouts of the last texts drawn stay while the toolkit runs (up to
  // 128 of each way of drawing text, with their fonts; the toolkit has no
  // call to drop them but its shutdown), and with them the typefaces they use.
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
