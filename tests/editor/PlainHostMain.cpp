// A VST 2.4 host as plain as hosts come, for editor tests in real X11
// windows: it keeps Xlib's default error handler (any X error ends it with
// status 1, as it ends such a host), makes its own top-level window for the
// editor, idles the editor 30 times a second and renders audio on a thread
// of its own in real time, noting when the output starts and stops sounding.
//
//   lumo_plain_host PLUGIN
//
// The first line it writes is "window ID". Then one command per line on
// its input, each answered with one line:
//   open              opens the editor in the window         -> "opened"
//   close             closes it                               -> "closed"
//   param INDEX VALUE sets a parameter as the host's automation -> "ok"
//   sounds            how often the output started and stopped -> "sounds STARTS STOPS"
//   quit, or the end of its input: closes everything and ends with status 0.

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "tools/testhost/VstHostedPlugin.h"

namespace {

using Clock = std::chrono::steady_clock;
using lumo::host::VstHostedPlugin;

// Output peaks above this count as sound (the engine's silence is exactly 0).
constexpr float kSoundLevel = 1e-4f;

class AudioThread {
 public:
  explicit AudioThread(VstHostedPlugin& plugin) : plugin_(plugin), thread_([this] { run(); }) {}
  ~AudioThread() {
    stop_ = true;
    thread_.join();
  }
  int starts() const { return starts_.load(); }
  int stops() const { return stops_.load(); }

 private:
  void run() {
    const int frames = 128;
    const auto period = std::chrono::microseconds(static_cast<long>(1e6 * frames / plugin_.settings().sampleRate));
    lumo::host::AudioChannels output;
    auto next = Clock::now();
    bool sounding = false;
    while (!stop_) {
      output.clear();
      plugin_.render(frames, output);
      float peak = 0.0f;
      for (const auto& channel : output)
        for (float v : channel) peak = std::max(peak, std::fabs(v));
      const bool now = peak > kSoundLevel;
      if (now && !sounding) ++starts_;
      if (!now && sounding) ++stops_;
      sounding = now;
      next += period;
      std::this_thread::sleep_until(next);
    }
  }

  VstHostedPlugin& plugin_;
  std::atomic<bool> stop_{false};
  std::atomic<int> starts_{0};
  std::atomic<int> stops_{0};
  std::thread thread_;
};

// A command line from the standard input if one is waiting within `wait`.
bool readCommand(std::chrono::milliseconds wait, std::string& line, bool& ended) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, static_cast<int>(wait.count())) <= 0) return false;
  line.clear();
  char c = 0;
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got <= 0) {
      ended = true;
      return !line.empty();
    }
    if (c == '\n') return true;
    line.push_back(c);
  }
}

void answer(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
    return 2;
  }
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 3;
  VstHostedPlugin plugin;
  if (!plugin.load(argv[1])) {
    std::fprintf(stderr, "%s\n", plugin.error().c_str());
    return 4;
  }
  plugin.open();
  int width = 0, height = 0;
  plugin.editorSize(width, height);
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
  XMapWindow(display, window);
  XSync(display, False);
  answer("window " + std::to_string(window));

  bool open = false;
  {
    AudioThread audio(plugin);
    const auto period = std::chrono::microseconds(1000000 / 30);
    auto nextIdle = Clock::now();
    bool ended = false;
    while (!ended) {
      if (open && Clock::now() >= nextIdle) {
        plugin.idleEditor();
        nextIdle += period;
        if (nextIdle < Clock::now()) nextIdle = Clock::now() + period;
      }
      const auto wait = open ? std::chrono::duration_cast<std::chrono::milliseconds>(nextIdle - Clock::now())
                             : std::chrono::milliseconds(33);
      std::string line;
      if (!readCommand(std::max(wait, std::chrono::milliseconds(0)), line, ended)) continue;
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "open") {
        open = plugin.openEditor(reinterpret_cast<void*>(window));
        nextIdle = Clock::now();
        answer(open ? "opened" : "refused");
      } else if (command == "close") {
        plugin.closeEditor();
        open = false;
        answer("closed");
      } else if (command == "param") {
        int index = 0;
        float value = 0.0f;
        words >> index >> value;
        plugin.setParameter(index, value);
        answer("ok");
      } else if (command == "sounds") {
        answer("sounds " + std::to_string(audio.starts()) + " " + std::to_string(audio.stops()));
      } else if (command == "quit") {
        ended = true;
      } else {
        answer("unknown " + command);
      }
    }
    if (open) plugin.closeEditor();
  }
  plugin.close();
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
