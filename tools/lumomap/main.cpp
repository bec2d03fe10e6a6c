// lumomap: builds the sound map of a data folder's preset library without a
// display, as the instrument's "Rebuild map" does, and reports the time.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <juce_core/juce_core.h>

#include "presets/DataFolder.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBuild.h"
#include "tools/lumomap/MapOptions.h"

namespace {

using namespace lumo::soundmap;

// Gives the message printed for a build that did not complete; the trailing return covers values
// outside the listed cases.
const char* outcomeText(MapBuildOutcome outcome) {
  switch (outcome) {
    case MapBuildOutcome::Completed: return "built";
    case MapBuildOutcome::Cancelled: return "stopped";
    case MapBuildOutcome::CacheNotWritten: return "the cache could not be written";
    case MapBuildOutcome::BackgroundNotWritten: return "the background picture could not be written";
  }
  return "failed";
}

}  // namespace

int main(int argc, char** argv) {
  lumo::mapbuilder::MapOptions options;
  std::string error;
  if (!lumo::mapbuilder::parseMapOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "lumomap: %s\n%s", error.c_str(), lumo::mapbuilder::mapUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(lumo::mapbuilder::mapUsage(), stdout);
    return 0;
  }

  // A relative --data path is taken from the working directory, while an absolute one is used as
  // it is.
  const juce::File data = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(options.dataFolder));
  const juce::File save = data.getChildFile("save");
  // Only the presence of the save folder is checked before the build starts.
  if (!save.isDirectory()) {
    std::fprintf(stderr, "lumomap: no preset library in %s (no \"save\" folder)\n",
                 data.getFullPathName().toRawUTF8());
    return 1;
  }
  // The file layer finds the data folder through this variable.
  ::setenv(lumo::presets::kDataFolderOverrideVariable, data.getFullPathName().toRawUTF8(), 1);

  LibrarySoundMapSupport support;
  SilentMapBuildMonitor monitor;
  // The preset count and the step timings are printed whatever the outcome, so a failed build
  // still shows how long each step took.
  const MapBuildResult result = runMapBuild(support, monitor);
  std::printf("lumomap: %d presets in %s\n", result.presetCount, data.getFullPathName().toRawUTF8());
  std::printf("  features   %8.3f s\n  scaling    %8.3f s\n  background %8.3f s\n  writing    %8.3f s\n",
              result.featureSeconds, result.scalingSeconds, result.backgroundSeconds, result.writingSeconds);
  // Any outcome other than Completed, including Cancelled, exits with 1 and prints no output
  // paths.
  if (result.outcome != MapBuildOutcome::Completed) {
    std::fprintf(stderr, "lumomap: %s\n", outcomeText(result.outcome));
    return 1;
  }
  // The printed paths are built from the save folder rather than reported by the build.
  std::printf("built in %.3f s: %s, %s\n", result.totalSeconds(),
              save.getChildFile("presetCache.dat").getFullPathName().toRawUTF8(),
              save.getChildFile("mapBackground.png").getFullPathName().toRawUTF8());
  return 0;
}
