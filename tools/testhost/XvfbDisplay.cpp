/*
 * Runs a private Xvfb server for the object's lifetime and drives it over one Xlib connection. The
 * constructor installs a process-wide error handler that appends formatted X errors to a static
 * list. It then spawns servers on display numbers from 50 upward until one reports back, points
 * DISPLAY at it and opens the connection; the destructor closes the connection, stops the server
 * and restores DISPLAY. The window, pixel and input helpers call XSync so the server has handled
 * this connection's requests before a result is read or returned. Input goes through the XTest
 * extension, so it comes from the server's own pointer and keyboard.
 */
#include "tools/testhost/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

// Handed to posix_spawnp so the server inherits this process's environment.
extern char** environ;

namespace lumo::host {

namespace {

// The handler is process-wide, so this list and its lock are shared by every XvfbDisplay; the
// handler writes from whichever thread read the error, and the static queries read from the test
// thread.
std::mutex errorsLock;
std::vector<std::string> errors;

// Xlib calls it on the thread that read the error, with the connection
// unlocked (its own default handler reads these texts there too).
int recordError(::Display* display, XErrorEvent* event) {
  // Xlib writes at most the buffer size given, so longer texts are cut to fit.
  char error[128] = {};
  char request[128] = {};
  XGetErrorText(display, event->error_code, error, sizeof error);
  const std::string major = std::to_string(event->request_code);
  // The major code is looked up under "XRequest" in Xlib's error database; a code it does not
  // know, such as an extension's, gets the fallback text.
  XGetErrorDatabaseText(display, "XRequest", major.c_str(), "an extension's request", request, sizeof request);
  std::ostringstream text;
  text << error << ", error code " << int(event->error_code) << ", on " << request << " (major code " << major
       << ", minor code " << int(event->minor_code) << "), resource 0x" << std::hex << event->resourceid;
  std::lock_guard<std::mutex> guard(errorsLock);
  errors.push_back(text.str());
  // Returning, rather than exiting as Xlib's default handler does, lets the process and the test
  // go on after an X error.
  return 0;
}

}  // namespace

namespace {

// Starts Xvfb on display `number`; the server's pid when it accepts
// connections, -1 when it does not come up (the number is taken).
pid_t startServer(int number, const std::string& screen) {
  // The server inherits the pipe's write end, since the child closes only the read end; -displayfd
  // makes it write its display number there.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  std::vector<std::string> args = {"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(pipeFds[1]),
                                   "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output goes to /dev/null so a server that fails to start does not print into the test output.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t server = -1;
  const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end is closed right away, so a server that exits leaves the
  // pipe at end of file instead of keeping read waiting.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return -1;
  }
  // The server writes its display number once it accepts connections; a
  // server that cannot have the number exits and closes the pipe.
  std::string written;
  // Bytes are read one at a time until a newline, end of file, a read error or 20 seconds without
  // data. Example: a server on :57 writes "57\n", so written is "57" and matches.
  pollfd wait{pipeFds[0], POLLIN, 0};
  while (poll(&wait, 1, 20000) > 0) {
    char c = 0;
    if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    written += c;
  }
  close(pipeFds[0]);
  // Anything else, including empty text after an exit or a timeout, ends and reaps the child so no
  // server is left running.
  if (written == std::to_string(number)) return server;
  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  return -1;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
  // Installed before any connection is opened; it replaces any handler already set in the process,
  // and every new display installs it again.
  XSetErrorHandler(recordError);
  // Numbers from 50 up: toolkits without a DISPLAY fall back to :0, and
  // other processes on the machine must not find this server there.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  int number = 50;
  // The increment runs after a successful start, hence the decrement below. Example: :50 taken and
  // :51 started ends the loop with number 52, which becomes 51. Displays :50 to :249 are tried.
  for (; number < 250 && server_ <= 0; ++number) server_ = startServer(number, screen);
  if (server_ <= 0) {
    server_ = -1;
    error_ = "cannot start Xvfb on any display from :50";
    return;
  }
  --number;
  name_ = ":" + std::to_string(number);
  // The old value is kept so the destructor can put it back, or unset DISPLAY when there was none.
  if (const char* old = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    previousDisplay_ = old;
  }
  setenv("DISPLAY", name_.c_str(), 1);
  // Opened after DISPLAY is set. A failure leaves the server running and running() false; the
  // destructor still stops it.
  connection_ = XOpenDisplay(name_.c_str());
  if (connection_ == nullptr) {
    error_ = "cannot connect to " + name_;
    return;
  }
}

// The connection is closed before the server gets SIGTERM, and waitpid reaps the server so no
// zombie is left.
XvfbDisplay::~XvfbDisplay() {
  if (connection_ != nullptr) XCloseDisplay(connection_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    int status = 0;
    waitpid(server_, &status, 0);
  }
  if (hadDisplay_) setenv("DISPLAY", previousDisplay_.c_str(), 1);
  else unsetenv("DISPLAY");
}

// Returns 0 without a connection. XSync makes sure the window exists and is mapped on the server
// before its id is handed to a plug-in.
unsigned long XvfbDisplay::createWindow(int width, int height) {
  if (connection_ == nullptr) return 0;
  const int screen = DefaultScreen(connection_);
  const Window window = XCreateSimpleWindow(connection_, RootWindow(connection_, screen), 0, 0,
                                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                            BlackPixel(connection_, screen), BlackPixel(connection_, screen));
  XMapWindow(connection_, window);
  XSync(connection_, False);
  return window;
}

void XvfbDisplay::destroyWindow(unsigned long window) {
  if (connection_ == nullptr || window == 0) return;
  XDestroyWindow(connection_, window);
  XSync(connection_, False);
}

// A failing query, for example on a window that no longer exists, counts as 0 children, and the X
// error goes to the recorded list.
int XvfbDisplay::childCount(unsigned long window) {
  if (connection_ == nullptr) return 0;
  XSync(connection_, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(connection_, window, &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  return static_cast<int>(count);
}

std::uint32_t XvfbDisplay::pixelAt(unsigned long window, int x, int y) {
  if (connection_ == nullptr) return 0;
  XSync(connection_, False);
  // A 1x1 image at (x, y); a null image, for instance from a point outside the window, gives 0.
  XImage* image = XGetImage(connection_, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  // Only the low 24 bits are kept, the red, green and blue of a 24-bit screen.
  return static_cast<std::uint32_t>(pixel & 0xFFFFFFu);
}

// The button calls are not checked, since their only failure, no connection, is already ruled out
// by movePointer.
bool XvfbDisplay::click(unsigned long window, int x, int y) {
  if (!movePointer(window, x, y)) return false;
  leftButton(true);
  leftButton(false);
  return true;
}

bool XvfbDisplay::movePointer(unsigned long window, int x, int y) {
  if (connection_ == nullptr) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(connection_, &event, &error, &major, &minor)) return false;
  Window child = 0;
  int rootX = 0, rootY = 0;
  // The fake motion event takes root-window coordinates, so the window-relative point is
  // translated first; -1 selects the current screen.
  XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(connection_, -1, rootX, rootY, CurrentTime);
  XSync(connection_, False);
  return true;
}

// Button 1 is the left button. The XTest extension is not queried here; callers reach it after
// movePointer, which checks it.
bool XvfbDisplay::leftButton(bool down) {
  if (connection_ == nullptr) return false;
  XTestFakeButtonEvent(connection_, 1, down ? True : False, CurrentTime);
  XSync(connection_, False);
  return true;
}

bool XvfbDisplay::tapKey(const char* keysymName) {
  if (connection_ == nullptr) return false;
  // An unknown keysym name maps to keycode 0, which returns false before any event is sent.
  const KeyCode code = XKeysymToKeycode(connection_, XStringToKeysym(keysymName));
  if (code == 0) return false;
  XTestFakeKeyEvent(connection_, code, True, CurrentTime);
  XTestFakeKeyEvent(connection_, code, False, CurrentTime);
  XSync(connection_, False);
  return true;
}

std::vector<unsigned long> XvfbDisplay::shownTopLevelWindows() {
  std::vector<unsigned long> shown;
  if (connection_ == nullptr) return shown;
  // Held while it looks, so no window goes between the list and its attributes.
  XGrabServer(connection_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // A failed query is treated as an empty list.
  if (XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count) == 0) count = 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Windows that vanish or fail the attribute query are left out, as are mapped windows under an
    // unmapped parent.
    if (XGetWindowAttributes(connection_, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
      shown.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  XUngrabServer(connection_);
  XSync(connection_, False);
  return shown;
}

// Counts errors from every display and connection in the process; a test can note this count
// before a step and pass it to errorsSince afterwards.
int XvfbDisplay::errorCount() {
  std::lock_guard<std::mutex> guard(errorsLock);
  return static_cast<int>(errors.size());
}

std::vector<std::string> XvfbDisplay::errorsSince(int first) {
  std::lock_guard<std::mutex> guard(errorsLock);
  // A negative start is treated as 0, and a start at or past the end gives an empty list. Example:
  // with 3 errors recorded, errorsSince(3) is empty until a fourth arrives.
  if (first < 0) first = 0;
  if (first >= static_cast<int>(errors.size())) return {};
  return {errors.begin() + first, errors.end()};
}

}  // namespace lumo::host
