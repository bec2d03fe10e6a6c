// What an instance of "Lumo V2.so" costs a host: the resident memory each
// extra instance adds (its first sound, as a new instance starts, one block
// rendered), and the start-up time of the first and a second instance of a
// process: from loading and creating it to its first rendered block of 512
// frames. Each start runs in a child process of its own, so its first
// instance is really the process's first. Reported as counters:
// resident_kb_per_instance; first_instance_ms and second_instance_ms with an
// empty library in a data folder an earlier process has used;
// first_ever_start_ms in a data folder that does not exist yet (it is made
// and its first files written); first_instance_1000_presets_ms and
// second_instance_1000_presets_ms on a library of 1000 presets whose name
// snapshot the earlier process left.

#include "tools/testhost/VstHostedPlugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumo::host::VstHostedPlugin;

constexpr int kExtraInstances = 8;

// Resident set of this process in kB, from /proc/self/statm.
double residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

class Environment {
 public:
  Environment() {
    std::string pattern = (fs::temp_directory_path() / "lumo-footprint-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    ::setenv("HOME", root_.c_str(), 1);
    useDataFolder("data");
  }
  ~Environment() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path useDataFolder(const std::string& name) {
    ::setenv("LUMO_DATA_DIR", (root_ / name).c_str(), 1);
    return root_ / name;
  }

 private:
  fs::path root_;
};

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// 4 banks of 5 sub-banks of 50 presets in the library's folder tree.
void writeLibraryOf1000Presets(const fs::path& dataFolder) {
  const fs::path save = dataFolder / "save";
  for (int b = 0; b < 4; ++b) {
    const fs::path bank = save / ("P" + std::to_string(b));
    writeText(bank / "NomPreset", "Bank" + std::to_string(b));
    for (int s = 0; s < 5; ++s) {
      const fs::path sub = bank / ("B" + std::to_string(s));
      writeText(sub / "NomBanque", "Sub" + std::to_string(s));
      for (int i = 0; i < 50; ++i) {
        const fs::path preset = sub / ("I" + std::to_string(i));
        writeText(preset / "NomInstrument", "Preset" + std::to_string(1000 + i));
        writeText(preset / "Parametres", "VOLUME 0.5\n");
      }
    }
  }
}

// Loaded, created, opened and one block rendered.
std::unique_ptr<VstHostedPlugin> openInstance() {
  auto host = std::make_unique<VstHostedPlugin>();
  if (!host->load(LUMO_INSTRUMENT_PLUGIN)) return nullptr;
  host->open();
  lumo::host::AudioChannels output;
  host->render(host->settings().blockSize, output);
  return host;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct StartTimes {
  double first = -1.0;
  double second = -1.0;
};

// A process of its own starts a first and a second instance, times them,
// closes both (leaving the data folder as a clean session does) and ends.
StartTimes startInChildProcess() {
  StartTimes times;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return times;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    StartTimes measured;
    auto start = std::chrono::steady_clock::now();
    auto first = openInstance();
    measured.first = millisecondsSince(start);
    start = std::chrono::steady_clock::now();
    auto second = openInstance();
    measured.second = millisecondsSince(start);
    if (!first || !second) measured = StartTimes{};
    second.reset();
    first.reset();
    const bool sent = ::write(pipeEnds[1], &measured, sizeof(measured)) == sizeof(measured);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  if (child > 0) {
    if (::read(pipeEnds[0], &times, sizeof(times)) != sizeof(times)) times = StartTimes{};
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(pipeEnds[0]);
  return times;
}

void BM_InstanceFootprint(benchmark::State& state) {
  Environment environment;
  double perInstance = 0.0;
  StartTimes firstEver, empty, presets;
  for (auto _ : state) {
    // Before this process loads the plug-in itself.
    firstEver = startInChildProcess();
    empty = startInChildProcess();
    writeLibraryOf1000Presets(environment.useDataFolder("data-1000"));
    startInChildProcess();  // walks the tree, leaves the snapshot
    presets = startInChildProcess();
    environment.useDataFolder("data");
    if (firstEver.first < 0.0 || empty.first < 0.0 || presets.first < 0.0) {
      state.SkipWithError("the plug-in does not start");
      return;
    }

    std::vector<std::unique_ptr<VstHostedPlugin>> instances;
    for (int i = 0; i < 2; ++i) instances.push_back(openInstance());
    const double before = residentKb();
    for (int i = 0; i < kExtraInstances; ++i) instances.push_back(openInstance());
    perInstance = (residentKb() - before) / kExtraInstances;
  }
  state.counters["resident_kb_per_instance"] = perInstance;
  state.counters["first_ever_start_ms"] = firstEver.first;
  state.counters["first_instance_ms"] = empty.first;
  state.counters["second_instance_ms"] = empty.second;
  state.counters["first_instance_1000_presets_ms"] = presets.first;
  state.counters["second_instance_1000_presets_ms"] = presets.second;
}
// One iteration: the starts are made by child processes, the resident memory in this one.
BENCHMARK(BM_InstanceFootprint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
