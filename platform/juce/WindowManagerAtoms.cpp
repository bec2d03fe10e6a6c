#include "platform/juce/WindowManagerAtoms.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iterator>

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

// Xlib is loaded at run time, as the toolkit loads it: no link-time
// dependency for modules that never open a window.
using OpenDisplay = void* (*)(const char*);
using InternAtoms = int (*)(void*, char**, int, int, unsigned long*);
using CloseDisplay = int (*)(void*);
}  // namespace

bool ensureWindowManagerAtoms() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') name = ":0.0";
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (xlib == nullptr) return false;
  const auto open = reinterpret_cast<OpenDisplay>(::dlsym(xlib, "XOpenDisplay"));
  const auto intern = reinterpret_cast<InternAtoms>(::dlsym(xlib, "XInternAtoms"));
  const auto close = reinterpret_cast<CloseDisplay>(::dlsym(xlib, "XCloseDisplay"));
  bool created = false;
  if (open != nullptr && intern != nullptr && close != nullptr) {
    if (void* display = open(name)) {
      unsigned long atoms[std::size(kAtoms)] = {};
      // only_if_exists False: created; the reply makes the call wait for them.
      intern(display, const_cast<char**>(kAtoms), static_cast<int>(std::size(kAtoms)), 0, atoms);
      close(display);
      created = true;
    }
  }
  ::dlclose(xlib);
  return created;
}

const char* const* windowManagerAtomNames(int& count) {
  count = static_cast<int>(std::size(kAtoms));
  return kAtoms;
}

}  // namespace lumo::platform
