// lumohost: renders MIDI (a file or a built-in phrase) through a VST 2.4
// plug-in with our own host, writes a 24-bit WAV and prints a summary.

#include "tools/lumohost/ChunkFile.h"
#include "tools/lumohost/CpuTime.h"
#include "tools/lumohost/EditorSession.h"
#include "tools/lumohost/HeldNotes.h"
#include "tools/lumohost/HostOptions.h"
#include "tools/lumohost/MidiFileSchedule.h"
#include "tools/lumohost/WavFile.h"
#include "tools/testhost/AudioStats.h"
#include "tools/testhost/Phrase.h"
#include "tools/testhost/VstHostedPlugin.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace lumo::host;

// Added to a MIDI file's length so that notes ending at the last event still get a second of
// release in the render.
constexpr double kMidiFileTailSeconds = 1.0;

// Zero or negative input gives -INFINITY instead of going to log10; for example, 0.5 gives about
// -6.02.
double toDecibels(double value) { return value > 0.0 ? 20.0 * std::log10(value) : -INFINITY; }

int fail(const std::string& message) {
  std::fprintf(stderr, "lumohost: %s\n", message.c_str());
  return 1;
}

// Only the rate and the block size carry over; every other HostSettings field keeps its default.
HostSettings settingsFrom(const HostOptions& options) {
  HostSettings settings;
  settings.sampleRate = options.sampleRate;
  settings.blockSize = options.blockSize;
  return settings;
}

// Loads and opens the plug-in and hands it the state chunk of --chunk-in.
bool startPlugin(VstHostedPlugin& plugin, const HostOptions& options, std::string& error) {
  if (!plugin.load(options.pluginPath)) {
    error = plugin.error();
    return false;
  }
  // open() sets the rate and block size and starts processing before the chunk is applied, so the
  // state arrives at an opened plug-in.
  plugin.open();
  if (options.chunkInPath.empty()) return true;
  std::vector<std::uint8_t> chunk;
  if (!readChunkFile(options.chunkInPath, chunk, error)) return false;
  plugin.setChunk(chunk);
  return true;
}

// --editor-png: the editor without a window, the gestures, its picture and
// the parameters they changed.
int driveEditor(const HostOptions& options) {
  std::string error;
  std::vector<Gesture> gestures;
  for (const auto& text : options.gestures) {
    Gesture g;
    if (!parseGesture(text, g, error)) return fail(error);
    gestures.push_back(g);
  }
  VstHostedPlugin plugin(settingsFrom(options));
  if (!startPlugin(plugin, options, error)) return fail(error);
  juce::Image picture;
  EditorReport report;
  // The name is read and the plug-in closed before ran is checked, so a failed session still
  // closes the plug-in.
  const bool ran = runEditorSession(plugin, gestures, picture, report, error);
  const std::string name = plugin.effectName();
  plugin.close();
  if (!ran) return fail(error);
  if (!writePng(picture, options.editorPngPath, error)) return fail(error);
  std::printf("plug-in: %s\n", name.empty() ? options.pluginPath.c_str() : name.c_str());
  std::printf("editor picture: %s (%d x %d) after %zu gesture(s)\n", options.editorPngPath.c_str(), report.width,
              report.height, gestures.size());
  std::printf("parameters changed: %zu\n", report.changes.size());
  for (const auto& c : report.changes)
    std::printf("  %d %s: %.6f -> %.6f\n", c.index, c.name.c_str(), c.before, c.after);
  std::printf("automation calls: %zu\n", report.automation.size());
  return 0;
}

}  // namespace

// Exit codes are 2 for bad arguments, 1 for any failure after parsing (including non-finite
// output) and 0 otherwise.
int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!parseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "lumohost: %s\n%s", error.c_str(), hostUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(hostUsage(), stdout);
    return 0;
  }
  if (!options.editorPngPath.empty()) return driveEditor(options);

  std::vector<ScheduledMidi> midi;
  double length = 0.0;
  // MIDI sources in order of precedence are held notes, then the MIDI file if one is given, else
  // the built-in phrase; --seconds then overrides whichever length results.
  if (options.heldNotes > 0) {
    midi = heldNotes(options.heldNotes);
    length = kHeldNotesDefaultSeconds;
  } else if (options.midiPath.empty()) {
    midi = builtInPhrase(options.sampleRate);
    length = builtInPhraseSeconds();
  } else {
    if (!readMidiFile(options.midiPath, options.sampleRate, midi, length, error)) return fail(error);
    length += kMidiFileTailSeconds;
  }
  if (options.seconds > 0.0) length = options.seconds;

  VstHostedPlugin plugin(settingsFrom(options));
  if (!startPlugin(plugin, options, error)) return fail(error);

  plugin.scheduleMidi(midi);
  AudioChannels audio;
  // Seconds become frames by rounding; for example, 3.0 s at 48000 Hz gives 144000 frames.
  const auto frames = static_cast<std::int64_t>(std::llround(length * options.sampleRate));
  plugin.prepareOutput(frames, audio);  // outside the timed render
  // Only render is timed, so the buffer growth done by prepareOutput stays out of the CPU figure.
  const CpuSeconds cpuBefore = processCpuSeconds();
  plugin.render(frames, audio);
  const CpuSeconds cpu = processCpuSeconds() - cpuBefore;

  // The chunk must be read before close, which clears the effect and would make getChunk return
  // nothing.
  if (!options.chunkOutPath.empty() && !writeChunkFile(options.chunkOutPath, plugin.getChunk(), error)) return fail(error);
  const std::string name = plugin.effectName();
  plugin.close();

  // The WAV is written after close, from the rendered buffers, which outlive the plug-in.
  if (!options.outPath.empty() && !writeWav24(options.outPath, audio, options.sampleRate, error)) return fail(error);

  std::printf("plug-in: %s\n", name.empty() ? options.pluginPath.c_str() : name.c_str());
  std::printf("frames: %lld at %.0f Hz in blocks of %d, %zu MIDI messages\n", static_cast<long long>(frames),
              options.sampleRate, options.blockSize, midi.size());
  // Non-finite samples are summed over all channels; any at all turns the run into a failure, but
  // only after the full report is printed.
  long nonFinite = 0;
  for (std::size_t c = 0; c < audio.size(); ++c) {
    const ChannelStats stats = measure(audio[c]);
    nonFinite += stats.nonFinite;
    std::printf("channel %zu: peak %.6f (%.1f dBFS), RMS %.6f (%.1f dBFS)%s\n", c, stats.peak,
                toDecibels(stats.peak), stats.rms, toDecibels(stats.rms),
                stats.nonFinite > 0 ? ", NON-FINITE SAMPLES" : "");
  }
  if (options.reportCpu)
    std::printf("cpu seconds: %.4f (user %.3f, system %.3f) for %.3f s of audio\n", cpu.total, cpu.user, cpu.system,
                static_cast<double>(frames) / options.sampleRate);
  if (!options.outPath.empty()) std::printf("written: %s\n", options.outPath.c_str());
  if (nonFinite > 0) return fail(std::to_string(nonFinite) + " non-finite samples in the output");
  return 0;
}
