/*
 * Runs the build as a chain of steps. BuildSteps checks for a stop and reports progress at each
 * step start and inside each step, and Stopwatch times every phase into the result. Positions from
 * the scaler are copied into the entries, which feed the picture. The cache and then the picture
 * are written only after every step has finished. readSoundMapEntries is the reading side, which
 * loads the cache and warns about any refused entries.
 */
#include "soundmap/MapBuild.h"

#include <algorithm>
#include <chrono>

#include "plugin/api/ISoundMapSupport.h"
#include "presets/UserDialogs.h"
#include "soundmap/MapBackground.h"
#include "soundmap/PresetCache.h"
#include "soundmap/ScalerEngine.h"
#include "soundmap/SoundFeatures.h"

namespace lumo::soundmap {
namespace {

// Each step fills a quarter of the bar. Drawing, for example, runs from 0.5 to 0.75.
constexpr double kStepSpan = 0.25;
constexpr const char* kMapNoticeTitle = "Sound MAP";

class Stopwatch {
 public:
  // Returns the seconds since the previous lap, or since construction for the first lap.
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return seconds;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

class BuildSteps {
 public:
  explicit BuildSteps(MapBuildMonitor& monitor) : monitor_(monitor) {}

  // Starts a step unless the monitor asks to stop.
  bool begin(MapBuildStep step) {
    if (monitor_.stopRequested()) return false;
    step_ = step;
    monitor_.reportProgress(mapBuildStepStart(step), mapBuildStatusText(step));
    return true;
  }

  // Progress inside the current step; true when the monitor asks to stop.
  bool advance(int done, int total) {
    // A total of 0 counts as done, and overshoots are capped at 1. For example, Placing with 5 of
    // 20 done reports 0.25 + 0.25 × 0.25 = 0.3125.
    const double fraction = total > 0 ? std::min(1.0, double(done) / double(total)) : 1.0;
    monitor_.reportProgress(mapBuildStepStart(step_) + kStepSpan * fraction, mapBuildStatusText(step_));
    return monitor_.stopRequested();
  }

 private:
  MapBuildMonitor& monitor_;
  MapBuildStep step_ = MapBuildStep::Analysing;
};

}  // namespace

const char* mapBuildStatusText(MapBuildStep step) {
  switch (step) {
    case MapBuildStep::Analysing: return "Analysing all presets (1-2 min.)...";
    case MapBuildStep::Placing: return "Placing presets on map (~10 min.)...";
    case MapBuildStep::Drawing: return "Computing map background (~5 min.)...";
    case MapBuildStep::Completed: return "Completed !";
  }
  // This is reached only for a value outside the four named steps.
  return "";
}

double mapBuildStepStart(MapBuildStep step) { return kStepSpan * double(int(step)); }

MapBuildResult runMapBuild(ISoundMapSupport& support, MapBuildMonitor& monitor) {
  MapBuildResult result;
  BuildSteps steps(monitor);
  Stopwatch clock;

  if (!steps.begin(MapBuildStep::Analysing)) return result;
  PresetMapEntries entries;
  FeatureList features;
  // The count only scales the progress bar; if the walk finds more presets than this, the step's
  // fraction stays at 1.
  const int expected = countLibraryPresets(support);
  const bool walked = buildPresetFeatures(entries, support, features,
                                          [&](int done) { return steps.advance(done, expected); });
  result.presetCount = int(entries.size());
  result.featureSeconds = clock.lap();
  // Timings are filled in before this return, so a stopped build still reports them, and the
  // outcome stays Cancelled.
  if (!walked) return result;

  if (!steps.begin(MapBuildStep::Placing)) return result;
  MapPoints points;
  CMDSScalerEngine().run(points, features);
  features.clear();
  // Only the positions that both lists have are copied; any entries past the points' count keep
  // their earlier positions.
  for (std::size_t i = 0; i < std::min(entries.size(), points.size()); ++i) {
    entries[i].x = points[i].x;
    entries[i].y = points[i].y;
  }
  result.scalingSeconds = clock.lap();

  if (!steps.begin(MapBuildStep::Drawing)) return result;
  const int count = int(entries.size());
  const juce::Image background =
      renderMapBackground(entries, [&](int drawn) { return steps.advance(drawn, count); });
  result.backgroundSeconds = clock.lap();
  // An invalid picture here means the monitor stopped the drawing, so neither file is touched.
  if (!background.isValid()) return result;

  // Both files go last, so a stopped build leaves the previous map whole.
  if (!writePresetCache(entries, support.getPresetCachePath(), support.getPresetFileSettings())) {
    // The picture is not attempted after a cache failure, so the old pair of files stays together.
    result.outcome = MapBuildOutcome::CacheNotWritten;
  } else if (!writeMapBackgroundImage(background, support)) {
    result.outcome = MapBuildOutcome::BackgroundNotWritten;
  } else {
    result.outcome = MapBuildOutcome::Completed;
  }
  result.writingSeconds = clock.lap();
  // The final 0.75 "Completed" report is sent only when both files were written.
  if (result.outcome == MapBuildOutcome::Completed)
    monitor.reportProgress(mapBuildStepStart(MapBuildStep::Completed), mapBuildStatusText(MapBuildStep::Completed));
  return result;
}

PresetMapEntries readSoundMapEntries(ISoundMapSupport& support) {
  PresetMapEntries entries;
  CacheReadReport refused;
  readPresetCache(entries, support.getPresetCachePath(), support.getPresetFileSettings(), &refused);
  // Refused entries are already left out of `entries`, and the notice does not wait for the user.
  if (refused.refusedAny())
    lumo::presets::warnUser(lumo::presets::WarningDelivery::WithoutWaiting, kMapNoticeTitle, cacheRefusalNotice(refused));
  return entries;
}

}  // namespace lumo::soundmap
