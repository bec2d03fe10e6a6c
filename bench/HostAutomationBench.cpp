// bench_host_automation: what a host's real-time audio thread meets in the
// built plug-in while the host's other threads work. The host creates the
// plug-in linked into this program through its VST 2.4 entry (--plugin: a
// shared object such as "Lumo V2.so", loaded through its entry), gives it the reference
// patch with chorus and delay on (bench/reference-chunk.sh), holds a chord,
// and plays 64-frame blocks at 48 kHz on the clock (1.33 ms each) on a
// SCHED_FIFO thread (SCHED_OTHER, said so, when the system refuses). Before
// every block it sets the cutoff, oscillator 1's level and matrix row 1's
// amount (slow sweeps) and the delay's wet level (0 and 1 in turn, 1.5 s
// each) outside processReplacing; every other block it also sets the
// emphasis from inside the plug-in's audioMasterGetTime request. Meanwhile,
// per case, other threads load presets by the vendor call 10 times a second
// from a library of 1000 (written by write_sound_library into a private
// data folder), get and set the chunk every 200 ms, read every parameter 30
// times a second, and open the editor on a private Xvfb display, idled 30
// times a second, clicking the tool bar's Next and Save every 150 ms.
//
// Per case it reports, for the audio thread's calls into the plug-in
// (setParameter, getParameter, processEvents, processReplacing):
// - waits: calls during which the thread slept (a voluntary context switch,
//   from getrusage RUSAGE_THREAD around the call: a lock, a condition, a
//   file), with the longest such call;
// - page faults inside calls after the first second (calls, faults, longest);
// - heap calls (allocations, frees) and memory-map calls (mmap, munmap,
//   mremap, madvise) the plug-in made on the audio thread inside its calls
//   (ThreadCallCounters.cpp and tests/support/ThreadMemoryMaps.cpp replace
//   them for the whole program, counting only while the audio thread is
//   inside a plug-in call);
// - lost values. A value the host set is checked with getParameter right
//   after the next rendered block (outside sets: the block that follows
//   them; sets from inside the time request: the block after theirs). It
//   holds when getParameter gives it back. It is superseded when a change
//   that replaces the sound (a preset load, a chunk, a Next click) started
//   after the set: that change may rightly have replaced it. Otherwise it
//   is lost. A change that was already under way when the value was set
//   does not excuse it (the host's later value must win over a load it came
//   after); such losses are also shown apart, "(n under way)". A Next click
//   counts as started when it is sent; the editor takes it at its next idle
//   call, so a value set in between and replaced by the load counts as lost
//   under way;
// - silent blocks: blocks of exact zeros while the host's chord sounds:
//   blocks the plug-in left out (its callback returned at once while a load
//   kept it out: its engine rendered no block). For a shared object, whose
//   engine the host cannot ask, every block of zeros from a block heard
//   (peak above -80 dB) after the chord was struck until the host strikes
//   it again, so also the blocks after a change released the chord before
//   the host heard the change was done. Also per preset load. Beside them, in the details line, the cuts: exact zeros
//   right after a heard block and the zeros that follow. A release or a
//   fade passes through quiet blocks and is not a cut (nor is the dry sound
//   leaving as the delay's wet level reaches 1, whose lines start empty); a
//   change that replaces the sound releases the notes at once, which is
//   one. The host strikes its chord again whenever such a change returns;
// - blocks over budget: the plug-in's calls of one block (the sets to the
//   end of processReplacing) longer than the block's 1.33 ms;
// - the longest call, next to the longest of the same measurement around
//   no call at all in the same loop (this machine's own noise under the
//   same load). The case "bare" runs the whole loop without the plug-in.
//
// - for the cases where the audio thread sets the sound itself (a chunk or
//   its program between two blocks, every 0.5 s, while another thread holds
//   the sound 100 ms of every 300 ms, as the editor does while it changes
//   it): those calls apart (waits, heap calls, maps, mean and longest), and
//   the silent blocks per call;
// - catch-ups: blocks that re-sent the whole record because a hand-over did
//   not fit the plug-in's queue (counted for the linked plug-in only);
// - processReplacing's mean time; for "every-parameter" also its mean in
//   the blocks after the sets and in those without, and their ratio.
//
//   bench_host_automation [--all | --cases LIST | --with LIST] [--seconds S]
//                         [--presets N] [--no-inside] [--no-realtime] [--plugin PATH]
//
// Cases (--cases, comma-separated; --all, the default, runs them in order):
//   bare          the audio thread's loop without calling the plug-in
//   alone         the audio thread alone
//   every-parameter  the audio thread alone, setting every host parameter
//                 before every block (smooth ramps) in every other 0.1 s,
//                 and nothing in between: its audio alone, on the same core
//                 in the same state
//   reads-chunks  every parameter read 30/s, the chunk got and set every 200 ms
//   loads         presets loaded by the vendor call 10/s
//   toolbar       the editor open, Next and Save clicked every 150 ms
//   all           all of these together
//   audio-chunks  the audio thread sets a chunk between two blocks every
//                 0.5 s (the reference patch and a brighter one in turn),
//                 the sound held by another thread 100 ms of every 300 ms
//   audio-programs  the same with setProgram
// (--no-realtime runs the audio thread plainly scheduled, SCHED_OTHER, as a
// host without real-time rights does.)
//
// Before the cases it prints what telling an offline render from a real-time
// one costs (HostRenderMode): per block, per query, and the thread's
// scheduling asked.
// --with names one case of the threads given: reads, chunks, loads, editor
// (open and idled), clicks (with the editor). --seconds is per case (60).
//
// A tool, not a timed test: its figures depend on the machine and its load.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/AutomatedAudioThread.h"
#include "bench/HostActivities.h"
#include "platform/vst2/VstPluginEntry.h"
#include "plugin/HostRenderMode.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "tools/testhost/VstHostedPlugin.h"
#include "tools/testhost/XvfbDisplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lumo::bench::AudioThreadReport;
using lumo::bench::AudioThreadSettings;
using lumo::bench::AutomatedAudioThread;
using lumo::bench::CallTotals;
using lumo::bench::HostActivity;

constexpr int kFourAutomated = 4;
constexpr int kEveryParameter = lumo::plugin::kHostParameterCount;

using SoundSet = AudioThreadSettings::SoundSet;

struct Case {
  std::string name;
  bool callPlugin;
  bool reads, chunks, loads, editor, clicks;
  int automatedOutside = kFourAutomated;
  // The audio thread's own chunks or programs; the sound held meanwhile by another thread.
  SoundSet soundSet = SoundSet::None;
};

// The audio thread sets the sound every 0.5 s; another thread holds it 100 ms of every 300 ms.
constexpr int kSoundEveryBlocks = 375;
constexpr auto kHoldFor = std::chrono::milliseconds(100);
constexpr auto kHoldEvery = std::chrono::milliseconds(300);

// Runs of blocks with and without the sets in the case "every-parameter".
constexpr int kAlternateBlocks = 75;

const std::vector<Case> kTableCases = {
    {"bare", false, false, false, false, false, false},
    {"alone", true, false, false, false, false, false},
    {"every-parameter", true, false, false, false, false, false, kEveryParameter},
    {"reads-chunks", true, true, true, false, false, false},
    {"loads", true, false, false, true, false, false},
    {"toolbar", true, false, false, false, true, true},
    {"all", true, true, true, true, true, true},
    {"audio-chunks", true, false, false, false, false, false, kFourAutomated, SoundSet::Chunk},
    {"audio-programs", true, false, false, false, false, false, kFourAutomated, SoundSet::Program},
};

// The plug-in linked into this program, created through the entry a host calls.
AEffect* linkedEntry(audioMasterCallback host) {
  AudioEffect* effect = createEffectInstance(host);
  return effect != nullptr ? effect->getAeffect() : nullptr;
}

struct Options {
  std::vector<Case> cases;
  double seconds = 60.0;
  int presets = 1000;
  bool inside = true;
  bool realTime = true;
  std::string plugin;  // empty: the linked plug-in
};

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> words;
  std::stringstream in(list);
  for (std::string word; std::getline(in, word, ',');)
    if (!word.empty()) words.push_back(word);
  return words;
}

void usage() {
  std::fprintf(stderr,
               "usage: bench_host_automation [--all | --cases LIST | --with LIST] [--seconds S] [--presets N]\n"
               "                             [--no-inside] [--no-realtime] [--plugin PATH]\n"
               "cases: bare, alone, every-parameter, reads-chunks, loads, toolbar, all, audio-chunks,\n"
               "       audio-programs;\n"
               "--with: reads, chunks, loads, editor, clicks\n");
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--all") {
      options.cases = kTableCases;
    } else if (a == "--cases" && hasValue) {
      for (const std::string& name : split(argv[++i])) {
        bool found = false;
        for (const Case& c : kTableCases)
          if (c.name == name) options.cases.push_back(c), found = true;
        if (!found) return std::fprintf(stderr, "unknown case %s\n", name.c_str()), false;
      }
    } else if (a == "--with" && hasValue) {
      Case c{"with " + std::string(argv[i + 1]), true, false, false, false, false, false};
      for (const std::string& name : split(argv[++i])) {
        if (name == "reads")
          c.reads = true;
        else if (name == "chunks")
          c.chunks = true;
        else if (name == "loads")
          c.loads = true;
        else if (name == "editor")
          c.editor = true;
        else if (name == "clicks")
          c.editor = c.clicks = true;
        else
          return std::fprintf(stderr, "unknown thread %s\n", name.c_str()), false;
      }
      options.cases.push_back(c);
    } else if (a == "--seconds" && hasValue) {
      options.seconds = std::atof(argv[++i]);
      if (!(options.seconds > 0.0)) return std::fprintf(stderr, "--seconds needs a positive number\n"), false;
    } else if (a == "--presets" && hasValue) {
      options.presets = std::atoi(argv[++i]);
      if (options.presets <= 0) return std::fprintf(stderr, "--presets needs a positive number\n"), false;
    } else if (a == "--no-inside") {
      options.inside = false;
    } else if (a == "--no-realtime") {
      options.realTime = false;
    } else if (a == "--plugin" && hasValue) {
      options.plugin = argv[++i];
    } else {
      return false;
    }
  }
  if (options.cases.empty()) options.cases = kTableCases;
  return true;
}

// Runs a program (its output dropped, its errors shown) and waits for it;
// true when it exits with 0.
bool runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double ms(int64_t nanoseconds) { return double(nanoseconds) * 1e-6; }

struct CaseResult {
  Case c;
  AudioThreadReport audio;
  long loads = 0;
  long catchUps = -1;  // -1: not counted (a shared object's)
  bool editorOpened = true;
  long holds = 0;  // times another thread held the sound
};

// Holds the sound as the editor does while it changes it, until the activity stops.
void holdTheSound(LumoBrakV& lumo, HostActivity& activity, long& holds) {
  using Clock = std::chrono::steady_clock;
  for (auto next = Clock::now(); !activity.stop.load(); next += kHoldEvery) {
    std::this_thread::sleep_until(next);
    const lumo::plugin::RecordLock record = lumo.liveProgram().lockRecord();
    ++holds;
    std::this_thread::sleep_for(kHoldFor);
  }
}

// What telling an offline render from a real-time one costs, on this
// thread: the median of seven runs of a million calls each.
void printClassificationCost() {
  constexpr int kCalls = 1000000, kRuns = 7;
  const auto median = [](auto&& each) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
      const int64_t start = lumo::bench::monotonicNanoseconds();
      for (int call = 0; call < kCalls; ++call) each(call);
      runs.push_back(double(lumo::bench::monotonicNanoseconds() - start) / kCalls);
    }
    std::sort(runs.begin(), runs.end());
    return runs[kRuns / 2];
  };
  lumo::plugin::HostRenderMode mode;
  mode.setSampleRate(48000.0);
  std::thread([&] {
    // Not the thread that made it: a host's audio thread.
    const double perBlock = median([&](int) {
      mode.audioCallback();
      mode.blockStarts(64);
    });
    volatile bool sink = false;
    const double perQuery = median([&](int) { sink = mode.rendersOffline(false); });
    const double perScheduling = median([&](int) { sink = lumo::plugin::EngineThreads::realTimeScheduled(); });
    const double perThreadCheck = median([&](int) { sink = mode.isHostAudioThread(); });
    std::printf("classification: %.1f ns per rendered block (its thread noted, the clock read), %.1f ns per query "
                "from what is known, %.1f ns per look at the thread's scheduling, %.1f ns per look at the host's "
                "audio threads\n",
                perBlock, perQuery, perScheduling, perThreadCheck);
  }).join();
}

double meanMicroseconds(const CallTotals& t) { return t.calls > 0 ? double(t.total) * 1e-3 / double(t.calls) : 0.0; }

std::string waitsText(const CallTotals& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%ld (%.2f ms)", t.waits, ms(t.longestWait));
  return text;
}

void printHeader() {
  std::printf("%-16s | %-16s | %-30s | %-11s | %-21s | %-17s | %-9s | %-12s | %-4s | %-8s | %s\n", "case",
              "waits (longest)", "faults: 1st s, after: calls/n", "heap/maps", "lost: outside / inside",
              "silent blocks", "catch-ups", "replacing us", "over", "longest", "noise: longest (waits)");
}

void printRow(const CaseResult& r) {
  const AudioThreadReport& a = r.audio;
  const CallTotals all = a.pluginCalls();
  char faults[64], heap[64], lost[64], silent[96], noise[64], catchUps[32];
  std::snprintf(faults, sizeof faults, "%ld, %ld/%ld (%.2f ms)", all.startFaults, all.faultingCalls, all.faults,
                ms(all.longestFaulting));
  std::snprintf(heap, sizeof heap, "%ld+%ld/%ld", all.allocations, all.frees, all.maps);
  std::snprintf(lost, sizeof lost, "%ld (%ld) / %ld (%ld)", a.outside.lost, a.outside.lostUnderWay, a.inside.lost,
                a.inside.lostUnderWay);
  if (r.loads > 0)
    std::snprintf(silent, sizeof silent, "%ld (%.2f/load)", a.silentBlocks, double(a.silentBlocks) / double(r.loads));
  else
    std::snprintf(silent, sizeof silent, "%ld", a.silentBlocks);
  std::snprintf(noise, sizeof noise, "%.2f ms (%ld)", ms(a.empty.longest), a.empty.waits);
  if (r.catchUps >= 0)
    std::snprintf(catchUps, sizeof catchUps, "%ld", r.catchUps);
  else
    std::snprintf(catchUps, sizeof catchUps, "-");
  std::printf("%-16s | %-16s | %-30s | %-11s | %-21s | %-17s | %-9s | %12.1f | %-4ld | %5.2f ms | %s\n",
              r.c.name.c_str(), waitsText(all).c_str(), faults, heap, lost, silent, catchUps,
              meanMicroseconds(a.process), a.overBudget, ms(all.longest), noise);
}

void printDetails(const CaseResult& r) {
  const AudioThreadReport& a = r.audio;
  std::printf("  %s: %s, %ld blocks, longest block %.2f ms, %ld cuts to exact zeros (%ld blocks), %ld loads%s\n",
              r.c.name.c_str(), a.scheduling.c_str(), a.blocks, ms(a.longestBlock), a.cuts, a.cutBlocks, r.loads,
              r.editorOpened ? "" : ", the editor could not be opened");
  const struct {
    const char* name;
    const CallTotals& totals;
  } kinds[] = {{"setParameter outside", a.setOutside},
               {"processEvents", a.events},
               {"processReplacing", a.process},
               {"getParameter", a.get},
               {r.c.soundSet == SoundSet::Chunk ? "setChunk" : "setProgram", a.soundSets}};
  for (const auto& k : kinds) {
    const CallTotals& t = k.totals;
    if (t.calls == 0) continue;
    std::printf(
        "    %-21s %7ld calls, mean %.1f us, waits %s, faults %ld in the 1st s, %ld/%ld after, heap %ld+%ld, "
        "maps %ld, longest %.2f ms\n",
        k.name, t.calls, meanMicroseconds(t), waitsText(t).c_str(), t.startFaults,
        t.faultingCalls, t.faults, t.allocations, t.frees, t.maps, ms(t.longest));
  }
  if (a.soundSets.calls > 0)
    std::printf("    %ld sounds set by the audio thread: %.2f silent blocks per set, the sound held %ld times\n",
                a.soundSets.calls, double(a.silentBlocks) / double(a.soundSets.calls), r.holds);
  std::printf(
      "    values set outside: %ld, held %ld, superseded %ld, lost %ld; inside: %ld, held %ld, superseded %ld, "
      "lost %ld\n",
      a.outside.set, a.outside.held, a.outside.superseded, a.outside.lost, a.inside.set, a.inside.held,
      a.inside.superseded, a.inside.lost);
  std::fflush(stdout);
}

bool runCase(const Case& c, const Options& options, const std::vector<std::uint8_t>& reference,
             lumo::host::XvfbDisplay* display, CaseResult& result) {
  result.c = c;
  HostActivity activity;
  AudioThreadSettings audioSettings;
  audioSettings.seconds = options.seconds;
  audioSettings.callPlugin = c.callPlugin;
  audioSettings.automateInside = options.inside;
  audioSettings.automatedOutside = c.automatedOutside;
  if (c.automatedOutside == kEveryParameter) audioSettings.alternateBlocks = kAlternateBlocks;
  audioSettings.realTime = options.realTime;
  audioSettings.soundSet = c.soundSet;
  if (c.soundSet != SoundSet::None) audioSettings.soundEvery = kSoundEveryBlocks;
  // The linked plug-in's engine tells which blocks it left out.
  LumoBrakV* lumo = nullptr;
  if (options.plugin.empty()) audioSettings.renderedBlocks = [&lumo] { return lumo->engine().renderedBlockCount(); };
  AutomatedAudioThread audio(audioSettings, activity);

  lumo::host::HostSettings settings;
  settings.sampleRate = audioSettings.sampleRate;
  settings.blockSize = audioSettings.blockFrames;
  settings.keepLibraryMapped = true;  // one load of the toolkit for all the cases
  settings.recordRequests = false;
  settings.onTimeRequest = &AutomatedAudioThread::onTimeRequest;
  settings.timeRequestContext = &audio;
  lumo::host::VstHostedPlugin plugin(settings);
  const bool linked = options.plugin.empty();
  if (!(linked ? plugin.loadLinked(&linkedEntry, "the linked plug-in") : plugin.load(options.plugin))) {
    std::fprintf(stderr, "%s\n", plugin.error().c_str());
    return false;
  }
  // The linked plug-in's own count of catch-ups.
  if (linked) lumo = dynamic_cast<LumoBrakV*>(static_cast<AudioEffect*>(plugin.effect()->object));
  const long catchUpsBefore = lumo != nullptr ? long(lumo->engineLink().catchUps()) : 0;
  plugin.open();
  if (c.soundSet != SoundSet::None) {
    // The reference patch and a brighter one, in the host's buffers.
    plugin.setChunk(reference);
    plugin.setParameter(lumo::plugin::CUT_OFF, 0.8f);
    audio.setChunksToSet(reference, plugin.getChunk());
  }
  plugin.setChunk(reference);
  const std::vector<int32_t> identifiers =
      c.loads ? lumo::bench::presetIdentifiers(plugin, options.presets) : std::vector<int32_t>{};
  if (c.loads && identifiers.empty()) std::fprintf(stderr, "%s: the library has no presets\n", c.name.c_str());

  std::vector<std::thread> others;
  if (c.reads) others.emplace_back([&] { lumo::bench::readEveryParameter(plugin, activity); });
  if (c.chunks) others.emplace_back([&] { lumo::bench::getAndSetChunks(plugin, activity); });
  if (c.loads) others.emplace_back([&] { lumo::bench::loadPresetsByVendorCall(plugin, identifiers, activity); });
  if (c.soundSet != SoundSet::None && lumo != nullptr)
    others.emplace_back([&] { holdTheSound(*lumo, activity, result.holds); });
  std::thread audioThread([&] {
    result.audio = audio.run(plugin.effect());
    activity.stop = true;
  });
  // The editor belongs to the thread that created the plug-in, as a host's GUI thread.
  if (c.editor) result.editorOpened = lumo::bench::clickThroughTheToolBar(plugin, *display, c.clicks, activity);
  audioThread.join();
  activity.stop = true;
  for (std::thread& t : others) t.join();
  result.loads = activity.presetLoads.load();
  if (lumo != nullptr) result.catchUps = long(lumo->engineLink().catchUps()) - catchUpsBefore;
  plugin.close();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    usage();
    return 2;
  }
  // A private home and data folder, with a library of random presets and the reference patch.
  char rootTemplate[] = "/tmp/lumo-host-automation-XXXXXX";
  if (::mkdtemp(rootTemplate) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = rootTemplate;
  fs::create_directories(root / "home");
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("LUMO_DATA_DIR", (root / "data").c_str(), 1);
  int status = 0;
  std::vector<CaseResult> results;
  bool needsLibrary = false, needsDisplay = false;
  for (const Case& c : options.cases) {
    needsLibrary = needsLibrary || c.loads || c.clicks;
    needsDisplay = needsDisplay || c.editor;
  }
  const fs::path chunkPath = root / "reference.chunk";
  if (needsLibrary &&
      !runProgram({LUMO_WRITE_SOUND_LIBRARY, (root / "data").string(), std::to_string(options.presets)})) {
    std::fprintf(stderr, "cannot write the preset library\n");
    status = 1;
  } else if (!runProgram({"bash", "-c", "source \"$0\" && write_reference_chunk \"$1\" \"$2\" 1 \"$3\"",
                          LUMO_REFERENCE_CHUNK_SCRIPT, LUMO_HOST_PROGRAM,
                          options.plugin.empty() ? std::string(LUMO_INSTRUMENT_PLUGIN) : options.plugin,
                          chunkPath.string()})) {
    std::fprintf(stderr, "cannot write the reference patch's chunk\n");
    status = 1;
  } else {
    const std::vector<std::uint8_t> reference = readFile(chunkPath);
    // Before the first plug-in: its toolkit finds the display when it starts.
    std::unique_ptr<lumo::host::XvfbDisplay> display;
    if (needsDisplay) {
      display = std::make_unique<lumo::host::XvfbDisplay>(1280, 1024);
      if (!display->running()) std::fprintf(stderr, "no display: %s\n", display->error().c_str());
    }
    printClassificationCost();
    std::printf("%.0f s per case, 64-frame blocks at 48 kHz (budget 1.33 ms), %d presets, automation %s\n",
                options.seconds, options.presets,
                options.inside ? "outside and inside audioMasterGetTime" : "outside the callbacks only");
    printHeader();
    for (const Case& c : options.cases) {
      CaseResult result;
      if (!runCase(c, options, reference, display.get(), result)) {
        status = 1;
        break;
      }
      printRow(result);
      printDetails(result);
      results.push_back(result);
    }
    if (results.size() > 1) {
      std::printf("\n");
      printHeader();
      for (const CaseResult& r : results) printRow(r);
    }
    // What setting every parameter before every block costs the blocks.
    for (const CaseResult& r : results) {
      const CallTotals& after = r.audio.processAfterSets;
      const CallTotals& without = r.audio.processWithoutSets;
      if (after.calls == 0 || without.calls == 0 || meanMicroseconds(without) <= 0.0) continue;
      std::printf("%s: processReplacing %.1f us after every parameter was set, %.2f x its %.1f us without\n",
                  r.c.name.c_str(), meanMicroseconds(after), meanMicroseconds(after) / meanMicroseconds(without),
                  meanMicroseconds(without));
    }
    if (display && lumo::host::XvfbDisplay::errorCount() > 0)
      std::printf("X errors: %d\n", lumo::host::XvfbDisplay::errorCount());
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}
