// The sound map at scale, on generated libraries of 1000, 5000 and 20000
// presets of random sounds: the whole build as "Rebuild map" runs it (walk,
// scaling, background, both files) with the peak memory it reached, its
// scaling and background steps alone, and the reopening of a built map
// (cache and picture read back). Then opening Sound MAP on a cache of
// 100 000 entries: the reading alone, and the whole browser built and
// painted once. Goals: 5000 presets in at most 8 times the time of 1000 and
// in at most 150 MB; 20000 in under a minute; 100 000 entries open in about
// a second.
//
// The libraries are written once per run into temporary data folders (20000
// presets take about 700 MB of disk and half a minute to write).

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "presets/RecordingUserDialogs.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBackground.h"
#include "soundmap/MapBuild.h"
#include "soundmap/PresetBrowser.h"
#include "soundmap/PresetCache.h"
#include "soundmap/PresetId.h"
#include "soundmap/ScalerEngine.h"
#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "tools/testhost/XvfbDisplay.h"

namespace {

using namespace lumo::soundmap;

// The process's peak resident memory since the last reset, in MB.
double peakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

// Starts a new peak at the memory resident now.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One generated library per size, written and built once, kept for the
// whole run; $LUMO_DATA_DIR points at the one in use.
struct Library {
  std::unique_ptr<lumo::testing::TestDataFolder> folder;
  PresetMapEntries entries;
  FeatureList features;
};

Library& libraryOf(int presets) {
  static std::map<int, Library> libraries;
  Library& library = libraries[presets];
  if (!library.folder) {
    library.folder = std::make_unique<lumo::testing::TestDataFolder>();
    lumo::testing::GeneratedLibrary().addRandomPresets(presets);
    LibrarySoundMapSupport support;
    buildPresetFeatures(library.entries, support, library.features);
    MapPoints points;
    CMDSScalerEngine().run(points, library.features);
    for (std::size_t i = 0; i < points.size(); ++i) library.entries[i].x = points[i].x, library.entries[i].y = points[i].y;
  }
  ::setenv("LUMO_DATA_DIR", library.folder->path().c_str(), 1);
  return library;
}

void BM_MapBuild(benchmark::State& state) {
  libraryOf(int(state.range(0)));
  LibrarySoundMapSupport support;
  SilentMapBuildMonitor monitor;
  for (auto _ : state) {
    resetPeakResident();
    const double before = peakResidentMegabytes();
    const MapBuildResult result = runMapBuild(support, monitor);
    if (result.outcome != MapBuildOutcome::Completed || result.presetCount != state.range(0))
      state.SkipWithError("the build failed");
    state.counters["features_s"] = result.featureSeconds;
    state.counters["scaling_s"] = result.scalingSeconds;
    state.counters["background_s"] = result.backgroundSeconds;
    state.counters["writing_s"] = result.writingSeconds;
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.counters["peak_growth_MB"] = peakResidentMegabytes() - before;
  }
}
BENCHMARK(BM_MapBuild)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MapScaling(benchmark::State& state) {
  const Library& library = libraryOf(int(state.range(0)));
  for (auto _ : state) {
    MapPoints points;
    CMDSScalerEngine().run(points, library.features);
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_MapScaling)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MapBackgroundRender(benchmark::State& state) {
  const Library& library = libraryOf(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(renderMapBackground(library.entries));
}
BENCHMARK(BM_MapBackgroundRender)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a built map: the cache's entries and the background picture.
void BM_MapReopen(benchmark::State& state) {
  libraryOf(int(state.range(0)));
  LibrarySoundMapSupport support;
  for (auto _ : state) {
    const PresetMapEntries entries = readSoundMapEntries(support);
    const juce::Image background = readMapBackground(support);
    if (entries.size() != std::size_t(state.range(0)) || !background.isValid()) state.SkipWithError("no map");
  }
}
BENCHMARK(BM_MapReopen)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// ---- A cache of 100 000 entries (a data folder of its own, no presets) ----

constexpr int kLargeCache = 100000;

lumo::testing::TestDataFolder& largeCacheFolder() {
  static lumo::testing::TestDataFolder folder;
  static const bool written = [] {
    std::string text;
    char line[128];
    for (int i = 0; i < kLargeCache; ++i) {
      const int32_t id = packPresetId(i / 998001, i / 999 % 999, i % 999);
      std::snprintf(line, sizeof line, "%d,%d,%e,%e,0,0,Preset%d,Bank%d\r\n", id, i % 12, double(i * 37 % 1024),
                    double(i * 101 % 1024), i, i / 998001);
      text += line;
    }
    lumo::testing::writeBytes(folder.file("save").getChildFile("presetCache.dat"), text);
    return true;
  }();
  (void)written;
  ::setenv("LUMO_DATA_DIR", folder.path().c_str(), 1);
  return folder;
}

void BM_PresetCacheRead(benchmark::State& state) {
  largeCacheFolder();
  LibrarySoundMapSupport support;
  for (auto _ : state) {
    const PresetMapEntries entries = readSoundMapEntries(support);
    if (entries.size() != std::size_t(kLargeCache)) state.SkipWithError("entries lost");
  }
  state.SetItemsProcessed(state.iterations() * kLargeCache);
}
BENCHMARK(BM_PresetCacheRead)->Unit(benchmark::kMillisecond);

// Sound MAP on the large cache: the browser (map view, list, navigator)
// built and painted once, as the window shows it first, and taken down.
void BM_SoundMapOpen(benchmark::State& state) {
  static lumo::host::XvfbDisplay display;
  if (!display.running()) {
    state.SkipWithError(display.error().c_str());
    return;
  }
  const juce::ScopedJuceInitialiser_GUI gui;
  largeCacheFolder();
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs quiet(dialogs);
  LibrarySoundMapSupport support;
  double growth = 0.0;  // the first opening's: later ones reuse the memory the first gave back
  for (auto _ : state) {
    resetPeakResident();
    const double before = peakResidentMegabytes();
    {
      PresetBrowser browser(support);
      if (browser.map().buttonCount() != kLargeCache) state.SkipWithError("entries lost");
      benchmark::DoNotOptimize(browser.createComponentSnapshot(browser.getLocalBounds()));
    }
    growth = std::max(growth, peakResidentMegabytes() - before);
  }
  state.counters["peak_growth_MB"] = growth;
}
BENCHMARK(BM_SoundMapOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
