// What an instance of "Lumo V2.so" costs a host: the resident memory each
// extra instance adds, and the start-up time of the first and a second
// instance of a process: from loading and creating it to its first rendered
// block of 512 frames. Each measurement runs in a child process of its own,
// so its first instance is really the process's first and no memory freed
// before is reused. Reported as counters:
// resident_kb_per_instance with the first sound, as a new instance starts
// (one block rendered); resident_kb_per_instance_effects_44k and _48k with
// the reference patch of bench/compare-cpu.sh, chorus and delay on, at 44.1
// and 48 kHz (set as a state chunk, a few blocks rendered);
// first_instance_ms and second_instance_ms with an empty library in a data
// folder an earlier process has used; first_ever_start_ms in a data folder
// that does not exist yet (it is made and its first files written);
// first_instance_1000_presets_ms and second_instance_1000_presets_ms on a
// library of 1000 presets whose name snapshot the earlier process left;
// second_instance_1000_effects_presets_ms the same with the chorus and the
// delay of the reference patch on in every preset (the start-up sound's
// effects need their lines).
// The starts in a used data folder are the medians of kStartRuns processes
// (a single start of a few milliseconds on a busy machine says little);
// second_instance_cpu_ms and second_instance_1000_presets_cpu_ms are the
// CPU time of the thread that started the second instance (not counting the
// time other processes had the core).
//
// LUMO_FOOTPRINT_PLUGIN names another build of the plug-in to measure (an
// older one, interleaved with this one).

#include "bench/ProcessMemory.h"
#include "tools/testhost/VstHostedPlugin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumo::bench::residentKb;
using lumo::host::VstHostedPlugin;

constexpr int kExtraInstances = 8;
constexpr int kStartRuns = 7;

const char* pluginPath() {
  const char* other = std::getenv("LUMO_FOOTPRINT_PLUGIN");
  return other != nullptr && *other != '\0' ? other : LUMO_INSTRUMENT_PLUGIN;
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

// The values of each preset file of a library.
constexpr const char* kVolumeOnly = "VOLUME 0.5\n";
// With the effects of the reference patch (kReferencePatch below).
constexpr const char* kWithEffects =
    "VOLUME 0.5\nSPEED_CHORUS 0.15\nDEPTH_CHORUS 0.3\nDRY_WET_CHORUS 0.33\nON_CHORUS 1\n"
    "SPEED_DELAI_LEFT 0.3\nDEPTH_DELAI_LEFT 0.35\nSPEED_DELAI_RIGHT 0.4\nDEPTH_DELAI_RIGHT 0.35\n"
    "DRY_WET_DELAI 0.3\nON_DELAI 1\nSYNC_DELAI 0\n";

// 4 banks of 5 sub-banks of 50 presets in the library's folder tree.
void writeLibraryOf1000Presets(const fs::path& dataFolder, const char* values) {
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
        writeText(preset / "Parametres", values);
      }
    }
  }
}

// The reference patch of bench/compare-cpu.sh with its effects on, as
// (byte offset, value) of the program record: three detuned saws, a resonant
// filter swept by its envelope, 32 voices; a chorus with two taps at depth
// 0.3 and a stereo delay of 300 and 400 ms, feedback 0.35, wet level 0.3.
constexpr std::pair<int, float> kReferencePatch[] = {
    {12, 0.4f},   {16, 0.4f},   {20, 0.4f},  {56, 1.0f},   {60, 1.0f},   {64, 1.0f},   {128, 0.52f}, {132, 0.48f},
    {104, 1.0f},  {112, 9.0f},  {116, 0.0f}, {156, 0.3f},  {160, 0.6f},  {164, 0.6f},  {168, 0.05f}, {172, 0.6f},
    {176, 0.2f},  {188, 1.0f},  {476, 0.15f}, {480, 0.3f}, {484, 0.33f}, {488, 1.0f},  {492, 0.5f},  {496, 0.3f},
    {500, 0.35f}, {504, 0.4f},  {508, 0.35f}, {512, 0.3f}, {516, 1.0f},  {520, 0.0f}};

std::vector<std::uint8_t> referencePatchChunk(VstHostedPlugin& host) {
  std::vector<std::uint8_t> chunk = host.getChunk();
  for (const auto& [offset, value] : kReferencePatch) {
    if (std::size_t(offset) + sizeof(float) > chunk.size()) return {};
    std::memcpy(chunk.data() + offset, &value, sizeof(float));
  }
  return chunk;
}

// Loaded, created, opened and one block rendered.
std::unique_ptr<VstHostedPlugin> openInstance(const lumo::host::HostSettings& settings = {}) {
  auto host = std::make_unique<VstHostedPlugin>(settings);
  if (!host->load(pluginPath())) return nullptr;
  host->open();
  lumo::host::AudioChannels output;
  host->render(host->settings().blockSize, output);
  return host;
}

// Runs `measure` in a process of its own; its result, or `failed`.
template <class Result>
Result inChildProcess(const std::function<Result()>& measure, Result failed) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return failed;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const Result result = measure();
    const bool sent = ::write(pipeEnds[1], &result, sizeof(result)) == sizeof(result);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  Result result = failed;
  if (child > 0) {
    if (::read(pipeEnds[0], &result, sizeof(result)) != sizeof(result)) result = failed;
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(pipeEnds[0]);
  return result;
}

// Resident kB each instance after the first two adds, at `sampleRate`; with
// the reference patch's effects on when `effects` (its lines arrive with the
// blocks rendered after the chunk).
double residentKbPerInstance(double sampleRate, bool effects) {
  lumo::host::HostSettings settings;
  settings.sampleRate = sampleRate;
  std::vector<std::unique_ptr<VstHostedPlugin>> instances;
  std::vector<std::uint8_t> chunk;
  double before = 0.0;
  for (int i = 0; i < 2 + kExtraInstances; ++i) {
    if (i == 2) before = residentKb();
    auto instance = openInstance(settings);
    if (!instance) return -1.0;
    if (effects) {
      if (chunk.empty()) chunk = referencePatchChunk(*instance);
      if (chunk.empty()) return -1.0;
      instance->setChunk(chunk);
      lumo::host::AudioChannels output;
      instance->render(4 * instance->settings().blockSize, output);
    }
    instances.push_back(std::move(instance));
  }
  return (residentKb() - before) / kExtraInstances;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double threadCpuMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

struct StartTimes {
  double first = -1.0;
  double second = -1.0;
  double secondCpu = -1.0;  // CPU time of this thread during the second start
};

// A process of its own starts a first and a second instance, times them,
// closes both (leaving the data folder as a clean session does) and ends.
StartTimes startInChildProcess() {
  return inChildProcess<StartTimes>(
      [] {
        StartTimes measured;
        auto start = std::chrono::steady_clock::now();
        auto first = openInstance();
        measured.first = millisecondsSince(start);
        const double cpuBefore = threadCpuMilliseconds();
        start = std::chrono::steady_clock::now();
        auto second = openInstance();
        measured.second = millisecondsSince(start);
        measured.secondCpu = threadCpuMilliseconds() - cpuBefore;
        if (!first || !second) measured = StartTimes{};
        return measured;
      },
      StartTimes{});
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of kStartRuns starts, each in a process of its own; failed
// (negative) when any start fails.
StartTimes medianStart() {
  std::vector<double> first, second, secondCpu;
  for (int run = 0; run < kStartRuns; ++run) {
    const StartTimes times = startInChildProcess();
    if (times.first < 0.0 || times.second < 0.0) return StartTimes{};
    first.push_back(times.first);
    second.push_back(times.second);
    secondCpu.push_back(times.secondCpu);
  }
  return StartTimes{median(first), median(second), median(secondCpu)};
}

void BM_InstanceFootprint(benchmark::State& state) {
  Environment environment;
  double perInstance = 0.0, effects44 = 0.0, effects48 = 0.0;
  StartTimes firstEver, empty, presets, effectsPresets;
  for (auto _ : state) {
    // Before this process loads the plug-in itself.
    firstEver = startInChildProcess();
    empty = medianStart();
    writeLibraryOf1000Presets(environment.useDataFolder("data-1000"), kVolumeOnly);
    startInChildProcess();  // walks the tree, leaves the snapshot
    presets = medianStart();
    writeLibraryOf1000Presets(environment.useDataFolder("data-1000-effects"), kWithEffects);
    startInChildProcess();
    effectsPresets = medianStart();
    environment.useDataFolder("data");
    if (firstEver.first < 0.0 || empty.first < 0.0 || presets.first < 0.0 || effectsPresets.first < 0.0) {
      state.SkipWithError("the plug-in does not start");
      return;
    }

    perInstance = inChildProcess<double>([] { return residentKbPerInstance(44100.0, false); }, -1.0);
    effects44 = inChildProcess<double>([] { return residentKbPerInstance(44100.0, true); }, -1.0);
    effects48 = inChildProcess<double>([] { return residentKbPerInstance(48000.0, true); }, -1.0);
    if (perInstance < 0.0 || effects44 < 0.0 || effects48 < 0.0) {
      state.SkipWithError("an instance does not start or take the reference patch");
      return;
    }
  }
  state.counters["resident_kb_per_instance"] = perInstance;
  state.counters["resident_kb_per_instance_effects_44k"] = effects44;
  state.counters["resident_kb_per_instance_effects_48k"] = effects48;
  state.counters["first_ever_start_ms"] = firstEver.first;
  state.counters["first_instance_ms"] = empty.first;
  state.counters["second_instance_ms"] = empty.second;
  state.counters["second_instance_cpu_ms"] = empty.secondCpu;
  state.counters["first_instance_1000_presets_ms"] = presets.first;
  state.counters["second_instance_1000_presets_ms"] = presets.second;
  state.counters["second_instance_1000_presets_cpu_ms"] = presets.secondCpu;
  state.counters["second_instance_1000_effects_presets_ms"] = effectsPresets.second;
  state.counters["second_instance_1000_effects_presets_cpu_ms"] = effectsPresets.secondCpu;
}
// One iteration: the starts are made by child processes, the resident memory in this one.
BENCHMARK(BM_InstanceFootprint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
