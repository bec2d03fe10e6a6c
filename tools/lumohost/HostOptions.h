#pragma once
// Command line of lumohost.

#include <string>
#include <vector>

namespace lumo::host {

struct HostOptions {
  std::string pluginPath;
  std::string midiPath;      // empty: the built-in phrase
  std::string outPath;       // empty: no file written
  std::string chunkInPath;
  std::string chunkOutPath;
  double sampleRate = 44100.0;
  int blockSize = 512;
  double seconds = 0.0;      // 0: the length of the phrase or file plus its tail
  int heldNotes = 0;         // >0: that many notes struck at the start and held (in place of MIDI)
  bool reportCpu = false;    // print the CPU seconds the rendering took
  std::string editorPngPath;          // non-empty: drive the editor without a window instead of rendering
  std::vector<std::string> gestures;  // the gestures applied to that editor, in order
  bool help = false;
};

// Parses argv; false with a message in error for unknown options, missing or
// malformed values and values out of range.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

const char* hostUsage();

}  // namespace lumo::host
