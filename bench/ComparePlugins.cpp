// CPU of two or more VST 2.4 plug-ins on the same held notes, rendered in one
// process in alternating short turns.
//
//   compare_plugins [options] PLUGIN[:CHUNK] PLUGIN[:CHUNK] [...]
//
// Each turn renders every plug-in for the same number of frames, one after
// the other, and times each render with the thread's CPU clock. The order
// rotates by one every turn; a round is as many turns as there are plug-ins,
// so each takes every place once. A plug-in's CPU in a round, divided by the
// first plug-in's in the same round, compares renders milliseconds apart that
// saw the same state of the core: the cores of this machine change speed by up
// to half within minutes, which makes whole renders in separate processes,
// minutes apart, scatter by several per cent. The median of these per-round
// ratios is the figure to read. Single turns are no good for it: a render
// that follows another plug-in finds the caches cold, one that follows its
// own last turn (with two plug-ins, every other turn) finds them warm, and
// the ratios of such turns fall to either side of the truth (by about 5 %
// for ours against a copy of itself).
//
// A tool, not a timed test: run it pinned to one core (taskset), or through
// bench/compare-builds.sh, which runs it on every core at once.

#include "tools/lumohost/ChunkFile.h"
#include "tools/lumohost/HeldNotes.h"
#include "tools/lumohost/NumberArguments.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/VstHostedPlugin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumo::host::AudioChannels;
using lumo::host::VstHostedPlugin;

constexpr double kSampleRate = 44100.0;

const char* const kUsage =
    "usage: compare_plugins [options] PLUGIN[:CHUNK] PLUGIN[:CHUNK] [...]\n"
    "  Renders the plug-ins in one process in alternating turns on the same held\n"
    "  notes and prints each one's CPU per turn and its ratio to the first, per round\n"
    "  (as many turns as plug-ins: each plug-in takes every place in the order once).\n"
    "  CHUNK: a state chunk file handed to that plug-in before rendering.\n"
    "  The same shared object at one path loads only once (one library for both\n"
    "  entries): to compare a build with itself, give a copy at a second path.\n"
    "  Plug-ins may write settings: give them a throw-away HOME (and LUMO_DATA_DIR).\n"
    "options:\n"
    "  --notes N          held notes, struck together at the start (32)\n"
    "  --turn FRAMES      frames each plug-in renders per turn (4410, 0.1 s)\n"
    "  --turns N          timed turns, rounded up to whole rounds (300)\n"
    "  --block FRAMES     host block size (64)\n"
    "  --warm-up SECONDS  rendered by each plug-in before the timed turns (0.5)\n";

struct Entry {
  std::string pluginPath;
  std::string chunkPath;  // empty: the plug-in keeps its own state
};

struct Options {
  std::vector<Entry> entries;
  int notes = 32;
  int turnFrames = 4410;
  int turns = 300;
  int blockFrames = 64;
  double warmUpSeconds = 0.5;
};

// PATH[:CHUNK]. A whole argument naming an existing file is a plug-in alone,
// so a plug-in path holding ':' still works without a chunk.
Entry parseEntry(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || fs::is_regular_file(text)) return {text, {}};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      options.entries.push_back(parseEntry(arg));
      continue;
    }
    if (i + 1 >= argc) {
      error = arg + " wants a value";
      return false;
    }
    const std::string value = argv[++i];
    bool ok = true;
    if (arg == "--notes") {
      ok = lumo::host::parseWholeNumber(value, 0, lumo::host::kMaxHeldNotes, options.notes);
      if (!ok) error = "--notes wants a whole number from 0 to " + std::to_string(lumo::host::kMaxHeldNotes);
    } else if (arg == "--turn") {
      ok = lumo::host::parseWholeNumber(value, 1, 441000, options.turnFrames);
      if (!ok) error = "--turn wants a whole number of frames from 1 to 441000";
    } else if (arg == "--turns") {
      ok = lumo::host::parseWholeNumber(value, 1, 1000000, options.turns);
      if (!ok) error = "--turns wants a whole number from 1 to 1000000";
    } else if (arg == "--block") {
      ok = lumo::host::parseBlockSizeOption(value, options.blockFrames, error);
    } else if (arg == "--warm-up") {
      ok = lumo::host::parseNumber(value, 0.0, 60.0, options.warmUpSeconds);
      if (!ok) error = "--warm-up wants seconds from 0 to 60";
    } else {
      error = "unknown option " + arg;
      return false;
    }
    if (!ok) {
      error += ", got \"" + value + "\"";
      return false;
    }
  }
  if (options.entries.size() < 2) {
    error = "give two plug-ins or more";
    return false;
  }
  return true;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1.0e-9 * static_cast<double>(now.tv_nsec);
}

// The value below which the given fraction of the values lie, interpolated
// between the two nearest; sorts the values.
double quantile(std::vector<double>& values, double fraction) {
  std::sort(values.begin(), values.end());
  const double position = fraction * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (position - static_cast<double>(below)) * (values[above] - values[below]);
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return in ? one + " " + five + " " + fifteen : "unknown";
}

// Loads, opens and sets up one plug-in with its chunk and the held notes.
std::unique_ptr<VstHostedPlugin> start(const Entry& entry, const Options& options, std::string& error) {
  if (!fs::is_regular_file(entry.pluginPath)) {
    error = "no plug-in file " + entry.pluginPath;
    return nullptr;
  }
  std::vector<std::uint8_t> chunk;
  if (!entry.chunkPath.empty() && !lumo::host::readChunkFile(entry.chunkPath, chunk, error)) return nullptr;
  lumo::host::HostSettings settings;
  settings.sampleRate = kSampleRate;
  settings.blockSize = options.blockFrames;
  auto plugin = std::make_unique<VstHostedPlugin>(settings);
  if (!plugin->load(entry.pluginPath)) {
    error = plugin->error();
    return nullptr;
  }
  plugin->open();
  if (!entry.chunkPath.empty()) plugin->setChunk(chunk);
  plugin->scheduleMidi(lumo::host::heldNotes(options.notes));
  return plugin;
}

// Entries whose plug-ins are one file: dlopen hands both the same library.
void warnOfSharedLibraries(const std::vector<Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      std::error_code ignored;
      if (fs::equivalent(entries[i].pluginPath, entries[j].pluginPath, ignored))
        std::fprintf(stderr,
                     "compare_plugins: #%zu and #%zu are one file and share one loaded library; "
                     "to compare a build with itself, copy it to a second path\n",
                     i + 1, j + 1);
    }
}

// Renders every plug-in for the given frames, in an order rotated by turn;
// with times, stores each render's thread CPU seconds at times[plug-in][turn].
void renderTurn(std::vector<std::unique_ptr<VstHostedPlugin>>& plugins, std::vector<AudioChannels>& outputs,
                int turn, int frames, std::vector<std::vector<double>>* times) {
  const std::size_t count = plugins.size();
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t i = (step + static_cast<std::size_t>(turn)) % count;
    for (auto& channel : outputs[i]) channel.clear();  // the capacity stays: no allocation while timed
    const double begin = threadCpuSeconds();
    plugins[i]->render(frames, outputs[i]);
    const double seconds = threadCpuSeconds() - begin;
    if (times != nullptr) (*times)[i][static_cast<std::size_t>(turn)] = seconds;
  }
}

bool isSilent(const AudioChannels& output) {
  return std::all_of(output.begin(), output.end(),
                     [](const std::vector<float>& channel) { return lumo::host::measure(channel).peak == 0.0; });
}

// Each plug-in's CPU in each round divided by the first plug-in's.
std::vector<double> roundRatios(const std::vector<double>& seconds, const std::vector<double>& firstSeconds,
                                std::size_t turnsPerRound) {
  std::vector<double> ratios;
  for (std::size_t begin = 0; begin + turnsPerRound <= seconds.size(); begin += turnsPerRound) {
    double own = 0.0, first = 0.0;
    for (std::size_t k = begin; k < begin + turnsPerRound; ++k) {
      own += seconds[k];
      first += firstSeconds[k];
    }
    ratios.push_back(first > 0.0 ? own / first : 1.0);
  }
  return ratios;
}

void report(const std::vector<std::vector<double>>& times) {
  std::printf("CPU per turn (thread clock); ratios are per round, to #1\n");
  std::printf("       median turn     total     ratio: median      q25      q75\n");
  for (std::size_t i = 0; i < times.size(); ++i) {
    std::vector<double> turnSeconds = times[i];
    double total = 0.0;
    for (const double t : turnSeconds) total += t;
    std::vector<double> ratios = roundRatios(times[i], times[0], times.size());
    const double medianRatio = quantile(ratios, 0.5);
    std::printf("  #%-3zu %9.3f ms %9.3f s %15.4f %8.4f %8.4f\n", i + 1, 1000.0 * quantile(turnSeconds, 0.5), total,
                medianRatio, quantile(ratios, 0.25), quantile(ratios, 0.75));
  }
  std::printf("load average %s\n", loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (!parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "compare_plugins: %s (--help tells the usage)\n", error.c_str());
    return 2;
  }
  warnOfSharedLibraries(options.entries);
  const int rounds = (options.turns + static_cast<int>(options.entries.size()) - 1) /
                     static_cast<int>(options.entries.size());
  const int turns = rounds * static_cast<int>(options.entries.size());

  std::vector<std::unique_ptr<VstHostedPlugin>> plugins;
  for (const Entry& entry : options.entries) {
    plugins.push_back(start(entry, options, error));
    if (plugins.back() == nullptr) {
      std::fprintf(stderr, "compare_plugins: #%zu: %s\n", plugins.size(), error.c_str());
      return 1;
    }
  }

  std::printf("%zu plug-ins, %d held notes, %d turns (%d rounds) of %d frames at %.0f Hz in host blocks of %d, "
              "after %.2f s of warm-up\n",
              plugins.size(), options.notes, turns, rounds, options.turnFrames, kSampleRate, options.blockFrames,
              options.warmUpSeconds);
  for (std::size_t i = 0; i < options.entries.size(); ++i) {
    const Entry& entry = options.entries[i];
    std::printf("  #%zu %s%s%s\n", i + 1, entry.pluginPath.c_str(), entry.chunkPath.empty() ? "" : ", chunk ",
                entry.chunkPath.c_str());
  }

  // Output buffers sized and touched once, before anything is timed.
  std::vector<AudioChannels> outputs(plugins.size());
  for (std::size_t i = 0; i < plugins.size(); ++i) plugins[i]->prepareOutput(options.turnFrames, outputs[i]);

  // The warm-up alternates too, in turns of at most the timed length.
  const auto warmUpFrames = static_cast<std::int64_t>(options.warmUpSeconds * kSampleRate);
  int warmUpTurn = 0;
  for (std::int64_t done = 0; done < warmUpFrames; done += options.turnFrames)
    renderTurn(plugins, outputs, warmUpTurn++,
               static_cast<int>(std::min<std::int64_t>(options.turnFrames, warmUpFrames - done)), nullptr);

  std::vector<std::vector<double>> times(plugins.size(), std::vector<double>(static_cast<std::size_t>(turns)));
  for (int turn = 0; turn < turns; ++turn) renderTurn(plugins, outputs, turn, options.turnFrames, &times);

  // A plug-in that played nothing measured nothing worth comparing.
  for (std::size_t i = 0; i < plugins.size(); ++i)
    if (options.notes > 0 && isSilent(outputs[i]))
      std::fprintf(stderr, "compare_plugins: #%zu rendered silence in its last turn\n", i + 1);

  report(times);
  for (auto& plugin : plugins) plugin->close();
  return 0;
}
