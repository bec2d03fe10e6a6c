#include "platform/juce/WindowManagerAtoms.h"

#include <cstdlib>
#include <iterator>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace lumo::platform {

namespace {
// Every atom JUCE's window code looks up only if it exists.
const char* const kAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};
}  // namespace

bool ensureWindowManagerAtoms() {
#if JUCE_LINUX
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') name = ":0.0";
  auto* x = juce::X11Symbols::getInstance();
  // The toolkit loads Xlib's functions when its window system starts; here
  // that is still to come.
  if (!x->loadAllSymbols()) return false;
  ::Display* display = x->xOpenDisplay(name);
  if (display == nullptr) return false;
  for (const char* atom : kAtoms) x->xInternAtom(display, atom, False);
  x->xSync(display, False);
  x->xCloseDisplay(display);
  return true;
#else
  return true;
#endif
}

const char* const* windowManagerAtomNames(int& count) {
  count = static_cast<int>(std::size(kAtoms));
  return kAtoms;
}

}  // namespace lumo::platform
