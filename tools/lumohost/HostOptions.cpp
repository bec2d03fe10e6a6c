/*
 * Fills HostOptions from argv in one pass, then checks the combinations: a plug-in is required,
 * gestures need an editor picture, and at most one note source may be given. Each option that
 * takes a value reads the next argument and advances i past it. A missing or bad value returns
 * false at once with error set. Options that are not given keep whatever values options already
 * held.
 */
#include "tools/lumohost/HostOptions.h"

#include "tools/lumohost/EditorSession.h"
#include "tools/lumohost/HeldNotes.h"
#include "tools/lumohost/NumberArguments.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumo::host {

const char* hostUsage() {
  return "usage: lumohost --plugin <plugin.so> [--midi file.mid | --phrase] [--out file.wav]\n"
         "                [--held-notes N] [--rate 44100] [--block 512] [--seconds N]\n"
         "                [--chunk-in file] [--chunk-out file] [--report-cpu]\n"
         "       lumohost --plugin <plugin.so> --editor-png file.png [--gesture \"...\" ...] [--chunk-in file]\n"
         "Renders MIDI through a VST 2.4 plug-in and prints peak and RMS per channel.\n"
         "--held-notes N strikes N notes upwards from C2 at the start and holds them (5 s unless --seconds).\n"
         "--report-cpu prints the CPU seconds (user + system) of the rendering alone.\n"
         "--editor-png opens the plug-in's editor without a window, applies the gestures, writes the\n"
         "  editor's picture and prints the parameters the gestures changed (no audio is rendered).\n"
         "--gesture, repeatable, in editor coordinates: \"click X,Y\", \"rclick X,Y\", \"drag X,Y X2,Y2\",\n"
         "  \"wheel X,Y STEPS\", \"move X,Y\", each optionally followed by shift, ctrl or alt;\n"
         "  \"wait MS\" idles the editor that long (a page flip takes a second).\n";
}

bool parseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error) {
  // Used only for the exclusion check below; no field records it.
  bool phrase = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The next argument, or null at the end of argv, which needValue turns into an error.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto needValue = [&]() {
      if (value == nullptr) error = "option " + arg + " needs a value";
      return value != nullptr;
    };
    // Help only sets the flag; parsing goes on, and a later bad option still returns false.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--phrase") {
      phrase = true;
    } else if (arg == "--report-cpu") {
      options.reportCpu = true;
    } else if (arg == "--gesture") {
      if (!needValue()) return false;
      Gesture gesture;
      // Parsed here only to reject a malformed gesture early; the text itself is what is kept.
      if (!parseGesture(value, gesture, error)) return false;
      options.gestures.push_back(value);
      ++i;
    } else if (arg == "--plugin" || arg == "--midi" || arg == "--out" || arg == "--chunk-in" ||
               arg == "--chunk-out" || arg == "--editor-png") {
      if (!needValue()) return false;
      // Picks the field by option name; chunkOutPath is the last branch, reached only by
      // --chunk-out. A repeated option overwrites the earlier value.
      std::string& target = arg == "--plugin"       ? options.pluginPath
                            : arg == "--midi"       ? options.midiPath
                            : arg == "--out"        ? options.outPath
                            : arg == "--chunk-in"   ? options.chunkInPath
                            : arg == "--editor-png" ? options.editorPngPath
                                                    : options.chunkOutPath;
      target = value;
      ++i;
    } else if (arg == "--rate") {
      if (!needValue()) return false;
      if (!parseSampleRateOption(value, options.sampleRate, error)) return false;
      ++i;
    } else if (arg == "--block") {
      if (!needValue()) return false;
      if (!parseBlockSizeOption(value, options.blockSize, error)) return false;
      ++i;
    } else if (arg == "--held-notes") {
      if (!needValue()) return false;
      double count = 0.0;
      // The floor test rejects fractions such as 2.5 that lie inside 1..kMaxHeldNotes.
      if (!parseNumber(value, 1.0, kMaxHeldNotes, count) || count != std::floor(count)) {
        error = "--held-notes wants a whole number of notes from 1 to " + std::to_string(kMaxHeldNotes);
        return false;
      }
      options.heldNotes = static_cast<int>(count);
      ++i;
    } else if (arg == "--seconds") {
      if (!needValue()) return false;
      if (!parseNumber(value, 0.001, 3600.0, options.seconds)) {
        error = "--seconds wants a length from 0.001 to 3600";
        return false;
      }
      ++i;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // When help is asked for, the required-option checks are skipped.
  if (options.help) return true;
  if (options.pluginPath.empty()) {
    error = "--plugin is required";
    return false;
  }
  if (!options.gestures.empty() && options.editorPngPath.empty()) {
    error = "--gesture needs --editor-png";
    return false;
  }
  // Counts the note sources given: --phrase with --held-notes 4 counts 2 and fails, while giving
  // none is allowed.
  if (int(phrase) + int(!options.midiPath.empty()) + int(options.heldNotes > 0) > 1) {
    error = "--midi, --phrase and --held-notes exclude each other";
    return false;
  }
  return true;
}

}  // namespace lumo::host
