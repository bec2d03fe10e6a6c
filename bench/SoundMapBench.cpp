// The sound map on generated libraries of 300 and 1000 presets (three
// families of sounds): the whole build as "Rebuild map" runs it (walk,
// scaling, background, both files), its scaling and background steps alone,
// and the reopening of a built map (cache and background read back).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBackground.h"
#include "soundmap/MapBuild.h"
#include "soundmap/ScalerEngine.h"

namespace {

using namespace lumo::soundmap;

// One generated library per size, written once and built once, kept for the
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
    lumo::testing::GeneratedLibrary().addThreeFamilies(presets);
    LibrarySoundMapSupport support;
    buildPresetFeatures(library.entries, support, library.features);
    SilentMapBuildMonitor monitor;
    runMapBuild(support, monitor);
  }
  ::setenv("LUMO_DATA_DIR", library.folder->path().c_str(), 1);
  return library;
}

void BM_MapBuild(benchmark::State& state) {
  libraryOf(int(state.range(0)));
  LibrarySoundMapSupport support;
  SilentMapBuildMonitor monitor;
  for (auto _ : state) {
    const MapBuildResult result = runMapBuild(support, monitor);
    if (result.outcome != MapBuildOutcome::Completed) state.SkipWithError("the build failed");
    state.counters["features_s"] = result.featureSeconds;
    state.counters["scaling_s"] = result.scalingSeconds;
    state.counters["background_s"] = result.backgroundSeconds;
  }
}
BENCHMARK(BM_MapBuild)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapScaling(benchmark::State& state) {
  const Library& library = libraryOf(int(state.range(0)));
  for (auto _ : state) {
    MapPoints points;
    CMDSScalerEngine().run(points, library.features);
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_MapScaling)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MapBackgroundRender(benchmark::State& state) {
  const Library& library = libraryOf(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(renderMapBackground(library.entries));
}
BENCHMARK(BM_MapBackgroundRender)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_MapReopen)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
