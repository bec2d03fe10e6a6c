#include "platform/gui/MessagePump.h"

// The X11 side of JUCE is needed to flush its display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce {
// Defined by juce_events for every platform, without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace lumo::gui {

namespace {
// JUCE writes repaints to its X connection without flushing it; in an
// application the next X event flushes them, in a host window nothing might
// arrive for a while (a change from automation with the mouse elsewhere).
void flushWindowSystem() {
#if JUCE_LINUX
  if (auto* windows = juce::XWindowSystem::getInstanceWithoutCreating()) {
    if (auto* display = windows->getDisplay()) {
      juce::XWindowSystemUtilities::ScopedXLock lock;
      juce::X11Symbols::getInstance()->xFlush(display);
    }
  }
#endif
}
}  // namespace

int pumpMessages(int maxMessages) {
  auto* messages = juce::MessageManager::getInstanceWithoutCreating();
  if (messages == nullptr || !messages->isThisTheMessageThread()) return 0;
  int dispatched = 0;
  while (dispatched < maxMessages && juce::dispatchNextMessageOnSystemQueue(true)) ++dispatched;
  flushWindowSystem();
  return dispatched;
}

}  // namespace lumo::gui
