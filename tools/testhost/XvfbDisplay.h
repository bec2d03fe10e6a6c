#pragma once
// A private X display for tests that open editors in real X11 windows: starts
// an Xvfb server on the first free display number from :50 (the servers'
// own locks keep parallel tests apart; :0 stays free, as toolkits without a
// DISPLAY fall back to it), points DISPLAY at it and keeps a connection of
// its own, on which it creates host windows, reads their pixels and moves the
// server's own pointer and keys. The server is bare, as a user's may be: no
// window manager, no atom created in advance. X errors of the whole process
// are recorded here (from the first display's start) instead of ending it;
// tests fail on them (tests/support/TestDisplay.h). The server stops with the
// object.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace lumo::host {

class XvfbDisplay {
 public:
  XvfbDisplay(int width = 1280, int height = 1024);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool running() const { return connection_ != nullptr; }
  const std::string& error() const { return error_; }
  // ":N", also put into the DISPLAY variable while the object lives.
  const std::string& name() const { return name_; }
  ::Display* connection() const { return connection_; }
  // The server's process (its CPU time is the other half of a redraw's cost).
  pid_t serverPid() const { return server_; }

  // A mapped top-level window, as a host makes for a plug-in's editor.
  unsigned long createWindow(int width, int height);
  void destroyWindow(unsigned long window);
  // How many child windows the window has now.
  int childCount(unsigned long window);
  // The pixel at (x, y) of the window as 0xRRGGBB, children included.
  std::uint32_t pixelAt(unsigned long window, int x, int y);
  // A left click at (x, y) of the window, as the server's own pointer
  // makes it (moved there, pressed, released); false without the test
  // extension.
  bool click(unsigned long window, int x, int y);
  // The server's pointer moved to (x, y) of the window; a left button
  // pressed or released where the pointer is; a key (an X keysym name such
  // as "Escape" or "Return") pressed and released. False without the test
  // extension.
  bool movePointer(unsigned long window, int x, int y);
  bool leftButton(bool down);
  bool tapKey(const char* keysymName);
  // Top-level windows shown now (mapped children of the root window).
  std::vector<unsigned long> shownTopLevelWindows();
  // X errors reported to this process since the first display started.
  static int errorCount();
  // The errors from the `first`-th on (0 is the first), each described as
  // Xlib's default handler does: the error, the request's major and minor
  // code and the resource.
  static std::vector<std::string> errorsSince(int first);

 private:
  pid_t server_ = -1;
  ::Display* connection_ = nullptr;
  std::string name_;
  std::string previousDisplay_;
  bool hadDisplay_ = false;
  std::string error_;
};

}  // namespace lumo::host
