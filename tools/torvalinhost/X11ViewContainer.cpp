/*
 * Owns one X display connection and one top-level window for the test host. open connects and maps
 * the window, GetPtr hands its id to the editor, and SetViewSize resizes it on the editor's
 * request. windowSize, childCount and sizeRequests let the caller check what the editor did. pump
 * drains queued events, and close, which the destructor also runs, tears both down.
 */
#include "tools/torvalinhost/X11ViewContainer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumo::torvalinhost {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

X11ViewContainer::~X11ViewContainer() { close(); }

bool X11ViewContainer::open(const char* displayName, int width, int height, std::string& error) {
  // Closing first means a second open replaces the earlier window and connection instead of
  // leaking them.
  close();
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) {
    error = "cannot open the X display";
    return false;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                            BlackPixel(display, screen), BlackPixel(display, screen));
  XSelectInput(display, window, StructureNotifyMask | SubstructureNotifyMask);
  XStoreName(display, window, "torvalinhost");
  XMapWindow(display, window);
  // Waits for the server to create and map the window, so its id is valid for an editor that
  // reparents into it at once.
  XSync(display, False);
  mDisplay = display;
  mWindow = window;
  return true;
}

void X11ViewContainer::close() {
  if (mDisplay == nullptr) return;
  XDestroyWindow(AsDisplay(mDisplay), mWindow);
  XCloseDisplay(AsDisplay(mDisplay));
  mDisplay = nullptr;
  mWindow = 0;
}

// The window id itself travels as the pointer; it is 0 before open and after close.
void* X11ViewContainer::GetPtr() { return reinterpret_cast<void*>(mWindow); }

AAX_Result X11ViewContainer::SetViewSize(AAX_Point& size) {
  if (mDisplay == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Sizes are truncated, so 640.7 by 480.2 becomes 640 by 480; anything under one pixel is refused
  // and not counted.
  if (size.horz < 1.0f || size.vert < 1.0f) return AAX_ERROR_INVALID_ARGUMENT;
  ++mSizeRequests;
  XResizeWindow(AsDisplay(mDisplay), mWindow, static_cast<unsigned>(size.horz), static_cast<unsigned>(size.vert));
  XSync(AsDisplay(mDisplay), False);
  return AAX_SUCCESS;
}

bool X11ViewContainer::windowSize(int& width, int& height) const {
  if (mDisplay == nullptr) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(AsDisplay(mDisplay), mWindow, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

int X11ViewContainer::childCount() const {
  if (mDisplay == nullptr) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(AsDisplay(mDisplay), mWindow, &root, &parent, &children, &count) == 0) return 0;
  // XQueryTree allocates the child list; only the count is kept.
  if (children != nullptr) XFree(children);
  return static_cast<int>(count);
}

void X11ViewContainer::pump() {
  if (mDisplay == nullptr) return;
  // Events are discarded; the selected structure notifications would otherwise pile up in the
  // queue.
  while (XPending(AsDisplay(mDisplay)) > 0) {
    XEvent event;
    XNextEvent(AsDisplay(mDisplay), &event);
  }
}

}  // namespace lumo::torvalinhost
