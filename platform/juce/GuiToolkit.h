#pragma once
// JUCE's GUI side for the whole process, shared by every plug-in instance and
// every window of ours (editor, sound map, alert boxes): its message
// manager and desktop, its X connection, the default look and the tooltip
// window.
//
// Starting it is not free: JUCE's desktop queries the session's settings
// (which may run a helper program and write under the user's cache folder).
// So nothing starts it while a plug-in merely loads; the first window that
// needs it does. It holds about 2 MB of heap (its windowing system, cached
// text layouts with their fonts) and keeps libraries' pages in use, so it
// goes again when the last window of ours has closed (releaseGuiToolkit), and
// at the latest with the last plug-in instance.

#include <memory>

namespace juce {
class Component;
}

namespace lumo::platform {

// Starts the toolkit on the calling thread (the host's GUI thread) when it is
// not running yet: creates the window-manager atoms JUCE's windows need
// (WindowManagerAtoms.h), initialises JUCE's GUI side, installs the dark default
// look and creates the tooltip window (300 ms delay), then runs the start
// hook. Cheap when running; cancels a shutdown releaseGuiToolkit left waiting.
void ensureGuiToolkitStarted();

// Runs the hook before shutdown, deletes the tooltip window and any window
// still on the desktop, clears the default look, shuts JUCE's GUI side down
// and runs the hook after it. Nothing when not running.
void shutdownGuiToolkit();

// The last editor has closed: shuts the toolkit down when no other window of
// ours is left (open menus are dismissed first). While a window of ours is
// still up (an alert box, whose modal state counts) or JUCE's loop is running
// below this call, the shutdown waits: the message pump does it once those
// have gone (see ToolkitDispatch). GUI thread only.
void releaseGuiToolkit();

bool isGuiToolkitStarted();
// True while releaseGuiToolkit's shutdown waits for a window or a loop.
bool isGuiToolkitReleasePending();

// Work of other layers tied to the toolkit's life (stores whose timers run on
// its message loop, memory its shutdown leaves free): `afterStart` runs once
// it started, `beforeShutdown` before it goes and `afterShutdown` once it has
// gone, all on the GUI thread. Null for none.
void setGuiToolkitHooks(void (*afterStart)(), void (*beforeShutdown)(), void (*afterShutdown)());

// Marks JUCE's message loop as running on this thread for its lifetime (the
// message pump uses it around its dispatching): no shutdown happens beneath
// it, and the outermost one does a shutdown releaseGuiToolkit left waiting.
class ToolkitDispatch {
 public:
  ToolkitDispatch();
  ~ToolkitDispatch();
  ToolkitDispatch(const ToolkitDispatch&) = delete;
  ToolkitDispatch& operator=(const ToolkitDispatch&) = delete;
};

// Gives back the typefaces the toolkit keeps and the glyphs it rendered;
// texts drawn later load them again. For the last window's close; any thread.
void releaseFontCaches();

// For a window whose deletion may be asked for from inside its own
// callbacks: hides it at once, and deletes it
// from the message loop once the callbacks have returned, or at the latest
// when the toolkit shuts down. GUI thread only.
void deleteSoon(std::unique_ptr<juce::Component> component);

}  // namespace lumo::platform
