#include "platform/gui/MessagePump.h"

// The X11 side of JUCE is needed to flush its display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include "platform/juce/GuiToolkit.h"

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
// JUCE reads its X events when the connection's socket is readable. But any
// Xlib call that waits for a reply (a property read, a sync) also reads the
// events that arrived meanwhile into Xlib's own queue, and those wake no
// poll: a button press could wait there until the next event came (often
// its release), and the press was lost in between. So X's events are taken
// at every pump, whether the socket shows them or not.
void dispatchQueuedWindowEvents() {
#if JUCE_LINUX
  auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
  ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
  if (display == nullptr) return;
  int connection = -1;
  {
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xPending(display) == 0) return;
    connection = juce::X11Symbols::getInstance()->xConnectionNumber(display);
  }
  juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(connection);
#endif
}
}  // namespace

int pumpMessages(int maxMessages) {
  auto* messages = juce::MessageManager::getInstanceWithoutCreating();
  if (messages == nullptr || !messages->isThisTheMessageThread()) return 0;
  int dispatched = 0;
  {
    // A toolkit shutdown the last window's close left waiting happens when
    // the outermost pump ends, once its messages have run.
    lumo::platform::ToolkitDispatch dispatching;
    dispatchQueuedWindowEvents();
    while (dispatched < maxMessages && juce::dispatchNextMessageOnSystemQueue(true)) ++dispatched;
    dispatchQueuedWindowEvents();
    flushWindowSystem();
  }
  return dispatched;
}

}  // namespace lumo::gui
