// What the editor costs a host in a real X11 window: a private Xvfb
// display (1280 x 1024), the built plug-in in this process, its editor
// opened in a host window and idled 30 times a second, as hosts do.
//
// For each state (closed page, open page; nothing moving, or the host
// automating the cutoff 30 times a second) it prints the CPU of this
// process (the host's: plug-in, toolkit and host together) and of the X
// server, in % of one core, and the pixels the window received per second
// (the X damage extension, reported by the server). Then the resident
// memory before the first opening and what the first opening added, what
// stayed after closing it (at once, and after idle calls to the closed
// editor, which some hosts send) and after more openings and closings; each also
// as the process's own (anonymous) pages, without the pages of the
// libraries and fonts it mapped.
//
//   bench_editor_window [--seconds S] [--cycles N] [--memory-detail] [--plugin PATH]
//
// --plugin measures another build of the plug-in (to interleave runs of an
// older and a newer one). --memory-detail also prints where the first
// opening's memory went and what stayed after closing: by mapping, the
// process's own pages (anonymous) apart from pages of files (libraries,
// fonts).
//
// A tool, not a timed test: run it pinned to one core (taskset) and
// compare medians of a few runs on a machine that is not busy.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/ProcessMemory.h"
#include "plugin/model/ParameterIds.h"
#include "tools/testhost/VstHostedPlugin.h"
#include "tools/testhost/XvfbDisplay.h"

namespace {

namespace fs = std::filesystem;
using lumo::host::VstHostedPlugin;
using lumo::host::XvfbDisplay;
using Clock = std::chrono::steady_clock;

constexpr int kIdlesPerSecond = 30;

double ownCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// User and system time of another process, from /proc/<pid>/stat.
double processCpuSeconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0.0;
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!read) return 0.0;
  // Fields after the command's closing parenthesis: state is the 3rd field,
  // utime the 14th and stime the 15th.
  const char* p = std::strrchr(line, ')');
  if (p == nullptr) return 0.0;
  unsigned long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0.0;
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Counts the pixels drawn into one window, as the X server reports them.
class DamageCounter {
 public:
  DamageCounter(::Display* display, unsigned long window) : display_(display) {
    int error = 0;
    if (!XDamageQueryExtension(display_, &eventBase_, &error)) return;
    damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    XSync(display_, False);
  }
  ~DamageCounter() {
    if (damage_ != 0) XDamageDestroy(display_, damage_);
  }
  bool available() const { return damage_ != 0; }
  // Pixels reported since the last call.
  long long take() {
    XSync(display_, False);
    long long pixels = 0;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == eventBase_ + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        pixels += static_cast<long long>(notify.area.width) * notify.area.height;
      }
    }
    return pixels;
  }

 private:
  ::Display* display_;
  int eventBase_ = 0;
  Damage damage_ = 0;
};

// The host's idle loop: 30 idles a second for `seconds`, calling `each`
// before every idle.
template <typename Each>
void idleFor(VstHostedPlugin& plugin, double seconds, Each each) {
  const auto period = std::chrono::microseconds(1000000 / kIdlesPerSecond);
  auto next = Clock::now();
  const int idles = static_cast<int>(seconds * kIdlesPerSecond);
  for (int i = 0; i < idles; ++i) {
    each(i);
    plugin.idleEditor();
    next += period;
    std::this_thread::sleep_until(next);
  }
}

void idleFor(VstHostedPlugin& plugin, double seconds) {
  idleFor(plugin, seconds, [](int) {});
}

struct Cost {
  double hostPercent = 0.0;
  double serverPercent = 0.0;
  double pixelsPerSecond = 0.0;
};

template <typename Each>
Cost measure(VstHostedPlugin& plugin, XvfbDisplay& display, DamageCounter& damage, double seconds, Each each) {
  damage.take();
  const double own0 = ownCpuSeconds();
  const double server0 = processCpuSeconds(display.serverPid());
  const auto start = Clock::now();
  idleFor(plugin, seconds, each);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  Cost cost;
  cost.hostPercent = 100.0 * (ownCpuSeconds() - own0) / wall;
  cost.serverPercent = 100.0 * (processCpuSeconds(display.serverPid()) - server0) / wall;
  cost.pixelsPerSecond = double(damage.take()) / wall;
  return cost;
}

void print(const char* what, const Cost& cost) {
  std::printf("%-34s host %6.2f %%   X server %6.2f %%   %10.0f pixels/s\n", what, cost.hostPercent,
              cost.serverPercent, cost.pixelsPerSecond);
}

double numberAfter(int& i, int argc, char** argv) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "%s needs a number\n", argv[i]);
    std::exit(2);
  }
  return std::atof(argv[++i]);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5.0;
  int cycles = 5;
  bool memoryDetail = false;
  std::string pluginPath = LUMO_INSTRUMENT_PLUGIN;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = numberAfter(i, argc, argv);
    else if (std::strcmp(argv[i], "--cycles") == 0) cycles = static_cast<int>(numberAfter(i, argc, argv));
    else if (std::strcmp(argv[i], "--memory-detail") == 0) memoryDetail = true;
    else if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) pluginPath = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--cycles N] [--memory-detail] [--plugin PATH]\n", argv[0]);
      return 2;
    }
  }

  XvfbDisplay display(1280, 1024);
  if (!display.running()) {
    std::fprintf(stderr, "%s\n", display.error().c_str());
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "lumo-editor-cost-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("LUMO_DATA_DIR", (root / "data").c_str(), 1);

  int status = 0;
  {
    VstHostedPlugin plugin;
    if (!plugin.load(pluginPath)) {
      std::fprintf(stderr, "%s\n", plugin.error().c_str());
      return 1;
    }
    plugin.open();
    int width = 0, height = 0;
    plugin.editorSize(width, height);
    const unsigned long window = display.createWindow(width, height);
    DamageCounter damage(display.connection(), window);
    if (!damage.available()) std::printf("(no damage extension: pixel counts are 0)\n");

    const int cutoff = lumo::plugin::CUT_OFF;
    auto automate = [&](int i) { plugin.setParameter(cutoff, (i & 1) != 0 ? 0.3f : 0.7f); };
    // The engine's own memory, which the automation below fills with or
    // without an editor (its record of parameter changes), is filled before
    // the first figure: the memory figures are the editor's.
    for (int i = 0; i < 2 * static_cast<int>(seconds * kIdlesPerSecond); ++i) automate(i);
    lumo::host::AudioChannels audio;
    plugin.render(4096, audio);

    using lumo::bench::MemoryMap;
    using lumo::bench::readMemoryMap;
    const MemoryMap beforeOpen = readMemoryMap();
    plugin.openEditor(reinterpret_cast<void*>(window));
    idleFor(plugin, 2.0);
    const MemoryMap firstOpen = readMemoryMap();
    if (memoryDetail) lumo::bench::printMemoryGrowth("first opening", beforeOpen, firstOpen);

    print("closed page, idle", measure(plugin, display, damage, seconds, [](int) {}));
    print("closed page, automation 30/s", measure(plugin, display, damage, seconds, automate));

    // The page strip: a click flips to the open page; the flip takes about a second.
    display.click(window, 500, 31 + 160);
    print("page flip (2 s)", measure(plugin, display, damage, 2.0, [](int) {}));
    print("open page, idle", measure(plugin, display, damage, seconds, [](int) {}));
    print("open page, automation 30/s", measure(plugin, display, damage, seconds, automate));
    // Back to the closed page, as the next opening starts where this one ended.
    display.click(window, 500, 31 + 160);
    idleFor(plugin, 2.0);

    plugin.closeEditor();
    // Hosts send no idle to a closed editor. Some do all the same: the
    // toolkit's message loop then runs, and its code comes back into memory.
    const MemoryMap afterClose = readMemoryMap();
    if (memoryDetail) lumo::bench::printMemoryGrowth("after closing", beforeOpen, afterClose);
    idleFor(plugin, 0.5);
    const MemoryMap afterCloseIdled = readMemoryMap();
    if (memoryDetail) lumo::bench::printMemoryGrowth("after closing and 0.5 s of idle calls", beforeOpen, afterCloseIdled);
    MemoryMap afterCycles = afterCloseIdled;
    long largestOpenKb = firstOpen.total.rssKb;
    for (int c = 0; c < cycles; ++c) {
      plugin.openEditor(reinterpret_cast<void*>(window));
      idleFor(plugin, 1.0);
      largestOpenKb = std::max(largestOpenKb, static_cast<long>(lumo::bench::residentKb()));
      plugin.closeEditor();
      idleFor(plugin, 0.3);
    }
    if (cycles > 0) afterCycles = readMemoryMap();
    if (memoryDetail && cycles > 0) lumo::bench::printMemoryGrowth("after more openings", beforeOpen, afterCycles);
    const auto growth = [&](const MemoryMap& m) {
      char text[96];
      std::snprintf(text, sizeof text, "+%.1f (anonymous +%.1f)", double(m.total.rssKb - beforeOpen.total.rssKb) / 1024.0,
                    double(m.total.anonymousKb - beforeOpen.total.anonymousKb) / 1024.0);
      return std::string(text);
    };
    std::printf("resident MB: before opening %.1f; first opening %s; after closing %s, and after 0.5 s of idle calls "
                "%s; after %d more openings %s; largest while open %.1f\n",
                double(beforeOpen.total.rssKb) / 1024.0, growth(firstOpen).c_str(), growth(afterClose).c_str(),
                growth(afterCloseIdled).c_str(), cycles, growth(afterCycles).c_str(), double(largestOpenKb) / 1024.0);
    std::printf("X errors: %d\n", XvfbDisplay::errorCount());
    status = XvfbDisplay::errorCount() == 0 ? 0 : 1;
    display.destroyWindow(window);
    plugin.close();
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}
