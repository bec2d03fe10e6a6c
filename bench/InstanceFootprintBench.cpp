// What an instance of "Lumo V2.so" costs a host: the resident memory each
// extra instance adds (its first sound, as a new instance starts, one block
// rendered), and the start-up time of the first and a second instance: from
// loading and creating it to its first rendered block of 512 frames (empty
// library in a throw-away data folder). Reported as counters:
// resident_kb_per_instance, first_instance_ms, second_instance_ms.

#include "tools/testhost/VstHostedPlugin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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
    ::setenv("LUMO_DATA_DIR", (root_ / "data").c_str(), 1);
  }
  ~Environment() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  fs::path root_;
};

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

void BM_InstanceFootprint(benchmark::State& state) {
  Environment environment;
  double first = 0.0, second = 0.0, perInstance = 0.0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<VstHostedPlugin>> instances;
    auto start = std::chrono::steady_clock::now();
    instances.push_back(openInstance());
    first = millisecondsSince(start);
    start = std::chrono::steady_clock::now();
    instances.push_back(openInstance());
    second = millisecondsSince(start);
    if (!instances[0] || !instances[1]) {
      state.SkipWithError("the plug-in does not load");
      return;
    }
    const double before = residentKb();
    for (int i = 0; i < kExtraInstances; ++i) instances.push_back(openInstance());
    perInstance = (residentKb() - before) / kExtraInstances;
  }
  state.counters["resident_kb_per_instance"] = perInstance;
  state.counters["first_instance_ms"] = first;
  state.counters["second_instance_ms"] = second;
}
// One iteration: the first instance is only first once per process.
BENCHMARK(BM_InstanceFootprint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
