#pragma once
// One build of the sound map, on whatever thread calls it: the feature walk
// over the library, the scaling, the background picture, then the two files
// (the cache "presetCache.dat" and the picture "mapBackground.png"). A
// monitor sees the progress and can stop the build between presets; a
// stopped build writes neither file, so the previous map stays whole.

#include <string>

#include "soundmap/PresetMapEntry.h"

class ISoundMapSupport;

namespace lumo::soundmap {

// The steps as the progress window shows them: the progress at which each
// starts is step x 0.25, and each has its status text.
enum class MapBuildStep { Analysing = 0, Placing = 1, Drawing = 2, Completed = 3 };
const char* mapBuildStatusText(MapBuildStep step);
double mapBuildStepStart(MapBuildStep step);

class MapBuildMonitor {
 public:
  virtual ~MapBuildMonitor() = default;
  // The build went on: progress 0-0.75 and the current step's text. Called
  // on the building thread at each step start and after each preset.
  virtual void reportProgress(double progress, const std::string& status) = 0;
  // Asked between presets and steps; true stops the build.
  virtual bool stopRequested() = 0;
};

// A monitor for builds nobody watches (the command-line tool, benchmarks).
class SilentMapBuildMonitor : public MapBuildMonitor {
 public:
  void reportProgress(double, const std::string&) override {}
  bool stopRequested() override { return false; }
};

enum class MapBuildOutcome {
  Completed,             // both files written
  Cancelled,             // stopped by the monitor: neither file changed
  CacheNotWritten,       // the cache could not be written; neither file changed
  BackgroundNotWritten,  // the cache is new, the picture could not be written
};

struct MapBuildResult {
  MapBuildOutcome outcome = MapBuildOutcome::Cancelled;
  int presetCount = 0;
  double featureSeconds = 0.0;
  double scalingSeconds = 0.0;
  double backgroundSeconds = 0.0;
  double writingSeconds = 0.0;
  double totalSeconds() const { return featureSeconds + scalingSeconds + backgroundSeconds + writingSeconds; }
};

MapBuildResult runMapBuild(ISoundMapSupport& support, MapBuildMonitor& monitor);

// The map as the last build left it: the cache's entries (empty when there is
// no cache). What opening the map reads. Entries the cache should not hold
// (see readPresetCache) are left out with a notice to the user.
PresetMapEntries readSoundMapEntries(ISoundMapSupport& support);

}  // namespace lumo::soundmap
