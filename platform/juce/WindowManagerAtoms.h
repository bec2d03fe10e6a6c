#pragma once
// JUCE's X11 windows name window-manager properties (protocols, window
// type and state, decorations, allowed actions) by atoms it only looks up,
// never creates. On a server where no window manager ever ran (a bare X
// server, a headless render machine, a kiosk session) those atoms do not
// exist, and JUCE then sends requests with atom 0, which the server answers
// with BadAtom errors; a host that keeps Xlib's default error handler exits
// on the first one. So before the toolkit opens its display (and before
// the wrapper lets a hosted module open its editor), the atoms are created on
// a short connection of our own; the server keeps them as long as it runs.

namespace lumo::platform {

// Creates the atoms on the display JUCE will use ($DISPLAY, else ":0.0").
// False when no X server answers (the toolkit will find none either).
bool ensureWindowManagerAtoms();

// The names created, for tests.
const char* const* windowManagerAtomNames(int& count);

}  // namespace lumo::platform
