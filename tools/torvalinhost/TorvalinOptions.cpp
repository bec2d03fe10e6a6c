/*
 * Parses the command line into TorvalinOptions and supplies the usage text. Options may come in
 * any order; each one that takes a value reads the next argument and skips it, and a repeated
 * option overwrites the earlier value. A local flag records whether any rendering option appeared,
 * so --describe on its own sets seconds to zero.
 */
#include "tools/torvalinhost/TorvalinOptions.h"

#include "tools/lumohost/NumberArguments.h"

namespace lumo::torvalinhost {

namespace {

using lumo::host::parseNumber;
using lumo::host::parseWholeNumber;

// Splits at commas and requires every item to be a whole number from 0 to 127; "57,64" gives 57,
// then 64.
bool parseNotes(const std::string& text, std::vector<int>& notes) {
  notes.clear();
  std::size_t start = 0;
  // The loop runs while start is at most the length, so a trailing comma or an empty text yields
  // an empty item that is checked like any other.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int note = 0;
    if (!parseWholeNumber(item, 0, 127, note)) return false;
    notes.push_back(note);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !notes.empty();
}

}  // namespace

const char* torvalinUsage() {
  return "usage: torvalinhost --wrapper <torvalin.so> [--notes 57,64] [--secs 2] [--wav out.wav]\n"
         "                    [--describe] [--chunk-in file] [--chunk-out file]\n"
         "                    [--rate 44100] [--block 512] [--bypass]\n"
         "Loads the wrapper as a host of its format does and renders held notes through it.\n"
         "--describe prints the description calls in order (alone: nothing is rendered).\n"
         "--chunk-in/--chunk-out restore and save the wrapper's plug-in state chunk.\n"
         "The wrapper hosts \"Lumo V2.so\" from the first of these folders that holds it:\n"
         "each absolute folder of VST_PATH (colon-separated; relative ones are ignored),\n"
         "~/.vst, /usr/local/lib/vst, /usr/lib/vst. The exit status is 1 when the wrapper\n"
         "hosts nothing or a render fails.\n";
}

bool parseTorvalinOptions(int argc, const char* const* argv, TorvalinOptions& options, std::string& error) {
  bool render = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The next argument is taken as the value whatever it looks like, so "--wav --bypass" stores
    // "--bypass" as the WAV path.
    const bool hasValue = i + 1 < argc;
    const std::string value = hasValue ? argv[i + 1] : "";
    auto needValue = [&]() {
      if (!hasValue) error = "option " + arg + " needs a value";
      return hasValue;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--describe") {
      options.describe = true;
    } else if (arg == "--bypass") {
      options.bypass = render = true;
    } else if (arg == "--wrapper" || arg == "--wav" || arg == "--chunk-in" || arg == "--chunk-out") {
      if (!needValue()) return false;
      // Picks the option's field by reference so that one assignment serves all four options.
      std::string& target = arg == "--wrapper"    ? options.wrapperPath
                            : arg == "--wav"      ? options.wavPath
                            : arg == "--chunk-in" ? options.chunkInPath
                                                  : options.chunkOutPath;
      target = value;
      // Each of these options except --wrapper counts as a request to render.
      render = render || arg != "--wrapper";
      ++i;
    } else if (arg == "--notes") {
      if (!needValue()) return false;
      if (!parseNotes(value, options.notes)) {
        error = "--notes wants MIDI note numbers from 0 to 127, separated by commas";
        return false;
      }
      render = true;
      ++i;
    } else if (arg == "--secs") {
      if (!needValue()) return false;
      if (!parseNumber(value, 0.001, 3600.0, options.seconds)) {
        error = "--secs wants seconds from 0.001 to 3600";
        return false;
      }
      render = true;
      ++i;
    } else if (arg == "--rate") {
      if (!needValue()) return false;
      // Rate and block size do not set render, so adding them to --describe still renders nothing.
      if (!lumo::host::parseSampleRateOption(value, options.sampleRate, error)) return false;
      ++i;
    } else if (arg == "--block") {
      if (!needValue()) return false;
      if (!lumo::host::parseBlockSizeOption(value, options.blockSize, error)) return false;
      ++i;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // --help waives the wrapper requirement; any other run without --wrapper fails.
  if (!options.help && options.wrapperPath.empty()) {
    error = "--wrapper is required";
    return false;
  }
  // Describing alone renders nothing; any rendering option asks for a render.
  if (options.describe && !render) options.seconds = 0.0;
  return true;
}

}  // namespace lumo::torvalinhost
