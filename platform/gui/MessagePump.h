#pragma once
// JUCE's message loop, run by the host's GUI thread: the editor idle calls
// pumpMessages(), which dispatches what is waiting (window events, repaints,
// timers, async calls) and returns. No thread of ours runs a loop. With the
// toolkit shut down (no window of ours open) it does nothing: a host idling a
// closed editor brings no GUI back.

namespace lumo::gui {

// Dispatches at most maxMessages waiting messages when JUCE's message
// manager exists and this thread is its message thread; returns how many ran.
int pumpMessages(int maxMessages = 64);

}  // namespace lumo::gui
