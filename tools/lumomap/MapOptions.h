#pragma once
// Command line of lumomap.

#include <string>

namespace lumo::mapbuilder {

struct MapOptions {
  std::string dataFolder;  // the data folder whose library is mapped
  bool help = false;
};

// Parses argv; false with a message in `error` for unknown options and
// missing values.
bool parseMapOptions(int argc, const char* const* argv, MapOptions& options, std::string& error);

const char* mapUsage();

}  // namespace lumo::mapbuilder
