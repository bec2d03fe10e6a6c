/*
 * Parses lumomap's arguments into MapOptions and supplies its usage text, which main prints after
 * a parse error or for --help.
 */
#include "tools/lumomap/MapOptions.h"

#include <string_view>

namespace lumo::mapbuilder {

bool parseMapOptions(int argc, const char* const* argv, MapOptions& options, std::string& error) {
  // Starts from defaults so that a reused object carries nothing over.
  options = MapOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help returns at once, so arguments after it are never checked, even unknown ones.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return true;
    }
    if (arg == "--data") {
      // An empty string after --data counts as missing.
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        error = "--data needs a folder";
        return false;
      }
      options.dataFolder = argv[++i];
      continue;
    }
    error = "unknown argument: " + std::string(arg);
    return false;
  }
  if (options.dataFolder.empty()) {
    error = "no data folder given (--data DIR)";
    return false;
  }
  return true;
}

const char* mapUsage() {
  return "usage: lumomap --data DIR\n"
         "Builds the sound map of the preset library in the data folder DIR (the folder\n"
         "that holds \"save\"): writes save/presetCache.dat and save/mapBackground.png\n"
         "and prints how long each step took. Needs no display.\n";
}

}  // namespace lumo::mapbuilder
