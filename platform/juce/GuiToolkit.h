#pragma once
// JUCE's GUI side for the whole process, shared by every plug-in instance and
// every window of ours (editor, sound map, alert boxes): its message
// manager and desktop, the default look and the tooltip window.
//
// Starting it is not free: JUCE's desktop queries the session's settings
// (which may run a helper program and write under the user's cache folder).
// So nothing starts it while a plug-in merely loads; the first window that
// needs it does, and the last plug-in instance shuts it down.

#include <memory>

namespace juce {
class Component;
}

namespace lumo::platform {

// Starts the toolkit on the calling thread (the host's GUI thread) when it is
// not running yet: creates the window-manager atoms JUCE's windows need
// (WindowManagerAtoms.h), initialises JUCE's GUI side, installs the dark default
// look and creates the tooltip window (300 ms delay). Cheap when running.
void ensureGuiToolkitStarted();

// Deletes the tooltip window and any window still on the desktop, clears the
// default look and shuts JUCE's GUI side down. Nothing when not running.
void shutdownGuiToolkit();

bool isGuiToolkitStarted();

// Gives back the typefaces the toolkit keeps and the glyphs it rendered;
// texts drawn later load them again. For the last window's close; any thread.
void releaseFontCaches();

// For a window whose deletion may be asked for from inside its own
// callbacks: hides it at once, and deletes it
// from the message loop once the callbacks have returned, or at the latest
// when the toolkit shuts down. GUI thread only.
void deleteSoon(std::unique_ptr<juce::Component> component);

}  // namespace lumo::platform
