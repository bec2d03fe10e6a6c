// torvalinhost: loads the wrapper (torvalin.so) the way a host of its format
// does, prints its description, and renders held notes through it to WAV.

#include "tools/lumohost/ChunkFile.h"
#include "tools/lumohost/WavFile.h"
#include "tools/testhost/AudioStats.h"
#include "tools/torvalinhost/HostedEffect.h"
#include "tools/torvalinhost/TorvalinOptions.h"
#include "tools/torvalinhost/WrapperModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace lumo::torvalinhost;

// Velocity of every note-on sent; no note-off follows, so the notes sound for the whole render.
constexpr int kVelocity = 100;
constexpr const char* kBypassID = "MasterBypassID";

// Runtime failures exit with 1; main uses 2 for bad options.
int fail(const std::string& message) {
  std::fprintf(stderr, "torvalinhost: %s\n", message.c_str());
  return 1;
}

// Amplitude to dBFS: 1.0 gives 0.0, 0.5 gives about -6.0, and silence (0) prints as -inf.
double toDecibels(double value) { return value > 0.0 ? 20.0 * std::log10(value) : -INFINITY; }

int run(const TorvalinOptions& options) {
  WrapperModule module;
  if (!module.load(options.wrapperPath)) return fail(module.error());
  RecordingCollection collection;
  // The result is kept so it can be printed with the recorded calls before the run decides to fail
  // on it.
  const AAX_Result described = module.describe(collection);
  if (options.describe) {
    for (const auto& call : collection.calls()) std::printf("%s\n", call.c_str());
    std::printf("description result: %d\n", described);
  }
  if (described != AAX_SUCCESS || collection.effects().empty())
    return fail("the wrapper described no effect (result " + std::to_string(described) + ")");
  // A zero or negative duration stops after the description, and nothing is created or rendered.
  if (options.seconds <= 0.0) return 0;

  EffectSettings settings;
  settings.sampleRate = options.sampleRate;
  settings.blockSize = options.blockSize;
  std::string error;
  AudioChannels audio;
  std::size_t parameterCount = 0, midiOut = 0;
  {
    // The effect lives in this block so that it is destroyed before canUnloadNow asks whether the
    // wrapper still holds objects.
    HostedEffect effect(*collection.effects().front().second, settings);
    if (!effect.create(error)) return fail(error);
    const std::vector<std::string> parameters = effect.parameterIDs();
    parameterCount = parameters.size();
    // The wrapper shows a hosted plug-in's parameters beside its own bypass;
    // with the bypass alone it hosts nothing and every render is silence.
    if (std::none_of(parameters.begin(), parameters.end(), [](const std::string& id) { return id != kBypassID; }))
      return fail("the wrapper hosts no plug-in (it shows no parameter but \"Master Bypass\"): a render would be "
                  "silence. Its own message above says why.");
    // The last chunk ID is the one used both to restore and to save state.
    const std::vector<AAX_CTypeID> chunks = effect.chunkIDs();
    if (!options.chunkInPath.empty()) {
      std::vector<std::uint8_t> block;
      if (!lumo::host::readChunkFile(options.chunkInPath, block, error)) return fail(error);
      // With no chunk ID at all, the file cannot be applied, and that counts as a refusal.
      if (chunks.empty() || effect.setChunk(chunks.back(), block) != AAX_SUCCESS)
        return fail("the wrapper refused the chunk in " + options.chunkInPath);
    }
    if (options.bypass) effect.setParameter(kBypassID, 1.0);

    std::vector<ScheduledMidi> notes;
    // Each note becomes a note-on (status 0x90, MIDI channel 1) at frame 0 of the render.
    for (int note : options.notes) notes.push_back({0, {0x90, static_cast<std::uint8_t>(note), kVelocity}});
    effect.scheduleMidi(notes);
    // Frames are the duration times the rate, rounded: 1.5 s at 44100 Hz is 66150 frames.
    effect.render(static_cast<std::int64_t>(std::llround(options.seconds * options.sampleRate)), audio);
    // Counted here, while the effect still exists.
    midiOut = effect.midiOutput().size();

    if (!options.chunkOutPath.empty()) {
      // Read after the render, so the chunk holds the state the plug-in ended in.
      const std::vector<std::uint8_t> block = chunks.empty() ? std::vector<std::uint8_t>() : effect.getChunk(chunks.back());
      if (block.empty()) return fail("the wrapper gave no state chunk");
      if (!lumo::host::writeChunkFile(options.chunkOutPath, block, error)) return fail(error);
    }
  }
  // Asked only after the effect's destructor has run; the module is unloaded only when the wrapper
  // reports it holds nothing.
  if (module.canUnloadNow() != AAX_SUCCESS) return fail("the wrapper still holds objects after they were deleted");
  module.unload();

  // The main stereo output; the aux stems carry nothing of the instrument.
  if (audio.size() > 2) audio.resize(2);
  // Recomputed with the same rounding as the render, so a short or missing main channel is caught.
  const auto frames = static_cast<std::size_t>(std::llround(options.seconds * options.sampleRate));
  if (audio.size() < 2 || audio[0].size() != frames || audio[1].size() != frames)
    return fail("the wrapper rendered no stereo output");
  if (!options.wavPath.empty() && !lumo::host::writeWav24(options.wavPath, audio, options.sampleRate, error))
    return fail(error);

  std::printf("effect: %s, %zu parameters\n", collection.effects().front().second->name.c_str(), parameterCount);
  std::printf("frames: %lld at %.0f Hz in blocks of %d, %zu notes held, %zu MIDI packets out\n",
              static_cast<long long>(audio.empty() ? 0 : audio.front().size()), options.sampleRate, options.blockSize,
              options.notes.size(), midiOut);
  // Non-finite samples are summed over both channels; every channel's stats are printed before the
  // run fails on them.
  long nonFinite = 0;
  for (std::size_t c = 0; c < audio.size(); ++c) {
    const lumo::host::ChannelStats stats = lumo::host::measure(audio[c]);
    nonFinite += stats.nonFinite;
    std::printf("channel %zu: peak %.6f (%.1f dBFS), RMS %.6f (%.1f dBFS)%s\n", c, stats.peak, toDecibels(stats.peak),
                stats.rms, toDecibels(stats.rms), stats.nonFinite > 0 ? ", NON-FINITE SAMPLES" : "");
  }
  if (!options.wavPath.empty()) std::printf("written: %s\n", options.wavPath.c_str());
  if (nonFinite > 0) return fail(std::to_string(nonFinite) + " non-finite samples in the output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TorvalinOptions options;
  std::string error;
  // Bad options print the error and the usage and exit with 2, before anything is loaded.
  if (!parseTorvalinOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "torvalinhost: %s\n%s", error.c_str(), torvalinUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(torvalinUsage(), stdout);
    return 0;
  }
  return run(options);
}
