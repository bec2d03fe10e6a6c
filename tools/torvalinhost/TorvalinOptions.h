#pragma once
// Command line of torvalinhost.

#include <string>
#include <vector>

namespace lumo::torvalinhost {

struct TorvalinOptions {
  std::string wrapperPath;
  std::vector<int> notes;   // held from the start (velocity 100)
  double seconds = 2.0;
  std::string wavPath;      // empty: no file written
  std::string chunkInPath;  // the wrapper's plug-in state chunk, restored before rendering
  std::string chunkOutPath; // saved after rendering
  double sampleRate = 44100.0;
  int blockSize = 512;
  bool describe = false;    // print the description calls in order
  bool bypass = false;      // render with "Master Bypass" on
  bool help = false;
};

// Parses argv; false with a message in error for unknown options, missing or
// malformed values and values out of range.
bool parseTorvalinOptions(int argc, const char* const* argv, TorvalinOptions& options, std::string& error);

const char* torvalinUsage();

}  // namespace lumo::torvalinhost
