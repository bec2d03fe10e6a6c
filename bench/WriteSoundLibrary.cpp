// write_sound_library DIR PRESETS [SEED]: writes a library of PRESETS random
// sounds into the data folder DIR (created; its "save" folder is replaced),
// so that lumomap and the instrument can be measured on large libraries:
//
//   write_sound_library /tmp/lib5000 5000 && /usr/bin/time -v lumomap --data /tmp/lib5000

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <juce_core/juce_core.h>

#include "presets/DataFolder.h"
#include "tests/support/GeneratedLibrary.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::atoi(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: write_sound_library DIR PRESETS [SEED]\n");
    return 2;
  }
  const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1]));
  if (!folder.createDirectory()) {
    std::fprintf(stderr, "write_sound_library: cannot create %s\n", folder.getFullPathName().toRawUTF8());
    return 1;
  }
  ::setenv(lumo::presets::kDataFolderOverrideVariable, folder.getFullPathName().toRawUTF8(), 1);
  try {
    lumo::testing::GeneratedLibrary library;
    library.clear();
    library.addRandomPresets(std::atoi(argv[2]), argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 11u);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_sound_library: %s\n", e.what());
    return 1;
  }
  std::printf("%s: %s presets\n", folder.getFullPathName().toRawUTF8(), argv[2]);
  return 0;
}
