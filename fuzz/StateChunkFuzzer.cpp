// Fuzz target for the state chunk a host restores: any bytes handed to
// setChunk leave a record of finite values inside their parameters' ranges,
// a state that, saved and restored again, is the same state, and a sound
// that renders to finite samples below a level bound (a level runaway is a
// fault even when every value is in range).
//
// An input may hold several chunks (ChunkSequence.h), which one instance
// takes one after another while notes are held, as a host restoring states
// during playback: nothing of a chunk may outlive the next one, so each
// chunk's peak there stays within twice the louder of it and its
// predecessor, each played alone in a fresh instance with the same notes,
// and reaches at least half its own peak alone (a running state the notes
// before left, a cutoff or a release switch, must not soften it either).
// Every chunk alone also gets a plug-in of its own, so that its sound does
// not depend on the inputs before it and a finding replays alone. They share
// one empty data folder, have no editor window, and no MIDI program change
// ever wakes their preset worker.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ChunkSequence.h"
#include "QuietDialogs.h"
#include "RecordChecks.h"
#include "engine/units/delay/StereoDelay.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ValueCurves.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/TestDataFolder.h"

namespace {

constexpr int kFrames = 128;  // three engine blocks and a part of one
constexpr int kBlocks = 8;    // about 23 ms, long enough for a runaway to show

// A chunk set over a playing sound may reach twice the louder of the two
// sounds alone (voices released, not cut, may still sound); below this
// level (-40 dBFS) nothing counts as carried over.
constexpr float kCarriedPeakFactor = 2.0f;
constexpr float kQuietPeak = 0.01f;
// A chunk's notes are heard for eleven blocks (the first kBlocks under the
// level bound): 1408 frames, 32 of the engine's blocks of 44, so that every
// chunk of a sequence is set at the same place of an engine block as in a
// fresh instance, and its notes start at the same sample of their block.
constexpr int kListenBlocks = 11;

// A level bound per kind of sound: a level runaway is a fault even when every
// value is in range, but what a legal sound may reach depends on what it uses.
//
// The voices and the chorus with no modulation route: twenty minutes of
// fuzzing found none peaking above 31. So their bound is 64, 36 dB above full
// scale; a runaway reaches thousands.
constexpr float kVoicesPeakBound = 64.0f;
// Modulation routes (matrix rows, motion-recorder tracks) reach inputs that
// scale a level exponentially: a mixer channel's amplitude modulation by up to
// 10^(2 x 1.1) (+44 dB) and the output amplifier's by up to 4.92 times its
// unmodulated gain. VCO3 raising the three oscillators' levels through the
// matrix peaks near 62 in 23 ms (seed "vco3_raising_three_oscillators_by_
// amplitude_modulation"); every source and emphasis at an extreme near 19
// (seed "every_source_and_resonance_at_its_loudest").
constexpr float kRoutesGain = 158.5f * 4.92f;
// The delay's feedback loop comes last and is a comb: a steady tone on one of
// its teeth comes back raised by up to 1 / (1 - feedback), 100 at the highest
// feedback, fastest at the shortest time (0.2 ms, teeth every 5 kHz and at
// 0 Hz). The last sound above through such a delay peaks near 107 in its
// 23 ms and 216 over ten seconds (seed "loudest_sound_through_the_shortest_
// delay_at_full_feedback").
constexpr float kDelayLoopGain = 1.0f / (1.0f - CStereoDelay::kMaxFeedback);

// The bound for the record just restored. Switches are on from one half up;
// the motion tracks are silent while the recorder is off.
float peakBoundOf(LumoBrakV& plugin) {
  const lumo::plugin::ParameterTable& table = plugin.parameterTable();
  const lumo::plugin::ProgramRecord& record = *plugin.currentRecord();
  const auto on = [&](int index) { return table.getValue(index, record) >= 0.5f; };
  float bound = kVoicesPeakBound;
  if (on(lumo::plugin::TRAPPE_MODUL) || on(lumo::plugin::ON_MOTION_RECORDER)) bound *= kRoutesGain;
  if (on(lumo::plugin::ON_DELAI)) bound *= kDelayLoopGain;
  return bound;
}

// Per-note random values (matrix sources 14 and 15) come from a generator
// that every instance seeds from the clock: a sound that routes them plays
// differently in each instance, so its peak alone says nothing of its peak
// in a sequence.
bool drawsRandomValues(const lumo::plugin::ProgramRecord& record) {
  if (!(record.modulationMatrixOpen >= 0.5f)) return false;
  for (int row = 0; row < 8; ++row) {
    const int source = lumo::plugin::curves::wholeNumber(record.modulation[row].source, -1);
    if (source == 14 || source == 15) return true;
  }
  return false;
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

class Instrument {
 public:
  Instrument() {
    lumo::fuzz::QuietDialogs::install();
    plugin_ = std::make_unique<LumoBrakV>(&hostCallback);
    if (plugin_->constructionFailed()) lumo::fuzz::failCheck("the plug-in's construction failed");
    plugin_->setSampleRate(44100.0f);
    plugin_->setBlockSize(kFrames);
    plugin_->resume();
    render(kVoicesPeakBound);  // the engine takes what construction handed over
  }

  LumoBrakV& plugin() { return *plugin_; }

  // One host block with the external input silent; false when a sample is
  // not a finite number or reaches `peakBound`. `peak` takes the block's.
  bool render(float peakBound, float* peak = nullptr) {
    float* inputs[2] = {silence_[0], silence_[1]};
    float* outputs[2] = {out_[0], out_[1]};
    plugin_->processReplacing(inputs, outputs, kFrames);
    for (const auto& channel : out_)
      for (float sample : channel) {
        if (!(std::fabs(sample) < peakBound)) {
          std::fprintf(stderr, "state chunk fuzzer: output sample %g (bound %g)\n", double(sample), double(peakBound));
          return false;
        }
        if (peak != nullptr && std::fabs(sample) > *peak) *peak = std::fabs(sample);
      }
    return true;
  }

 private:
  std::unique_ptr<LumoBrakV> plugin_;
  float silence_[2][kFrames] = {};
  float out_[2][kFrames] = {};
};

std::vector<uint8_t> restore(LumoBrakV& plugin, std::vector<uint8_t> chunk) {
  plugin.setChunk(chunk.data(), VstInt32(chunk.size()), false);
  void* saved = nullptr;
  const VstInt32 size = plugin.getChunk(&saved, false);
  if (saved == nullptr || size != VstInt32(sizeof(lumo::plugin::ProgramRecord)))
    lumo::fuzz::failCheck("getChunk gave %d bytes", int(size));
  const auto* bytes = static_cast<const uint8_t*>(saved);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// The notes every chunk is played with. Keys still held from the chunk
// before are let go first (a no-op on a fresh instance), so alone and in a
// sequence a chunk hears the same notes.
void playNotes(LumoBrakV& plugin) {
  lumo::testing::MidiEventList notes;
  notes.add(0, 0x80, 48, 0);
  notes.add(0, 0x80, 67, 0);
  notes.add(0, 0x90, 48, 100);
  notes.add(0, 0x90, 60, 100);
  notes.add(40, 0x90, 67, 20);
  notes.add(100, 0x80, 60, 0);
  plugin.processEvents(notes.get());
}

// The checks of one chunk in an instance of its own; returns the peak of
// its notes' blocks.
float playAlone(const lumo::fuzz::Chunk& chunk) {
  Instrument instrument;
  LumoBrakV& plugin = instrument.plugin();

  const std::vector<uint8_t> saved = restore(plugin, chunk);
  lumo::fuzz::requireSoundValues(plugin.parameterTable(), *plugin.currentRecord());
  if (restore(plugin, saved) != saved) lumo::fuzz::failCheck("the saved state, restored and saved again, changed");

  playNotes(plugin);
  const float peakBound = peakBoundOf(plugin);
  float peak = 0.0f;
  for (int block = 0; block < kListenBlocks; ++block)
    if (!instrument.render(block < kBlocks ? peakBound : std::numeric_limits<float>::infinity(), &peak))
      lumo::fuzz::failCheck("block %d went past the level bound", block);

  // A host also restores a state into an instance that is playing: over the
  // notes still sounding, the same checks hold, and the samples stay finite.
  const std::vector<uint8_t> over = restore(plugin, chunk);
  lumo::fuzz::requireSoundValues(plugin.parameterTable(), *plugin.currentRecord());
  if (restore(plugin, over) != over) lumo::fuzz::failCheck("restored over a playing sound, the saved state changed");
  for (int block = 0; block < 2; ++block)
    if (!instrument.render(std::numeric_limits<float>::infinity()))
      lumo::fuzz::failCheck("restored over a playing sound, block %d is not finite", block);
  return peak;
}

// The chunks one after another in one instance, each set while the notes of
// the one before are held; none may sound louder than the louder of it and
// its predecessor alone allow, nor much softer than it sounds alone.
void playInSequence(const std::vector<lumo::fuzz::Chunk>& chunks, const std::vector<float>& alone) {
  Instrument instrument;
  LumoBrakV& plugin = instrument.plugin();
  bool random = false;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    restore(plugin, chunks[k]);
    lumo::fuzz::requireSoundValues(plugin.parameterTable(), *plugin.currentRecord());
    const bool randomBefore = random;
    random = drawsRandomValues(*plugin.currentRecord());
    playNotes(plugin);
    const float peakBound = peakBoundOf(plugin);
    float peak = 0.0f;
    for (int block = 0; block < kListenBlocks; ++block)
      if (!instrument.render(block < kBlocks ? peakBound : std::numeric_limits<float>::infinity(), &peak))
        lumo::fuzz::failCheck("chunk %zu of the sequence: block %d went past the level bound", k, block);
    if (k == 0 || random || randomBefore) continue;
    const float allowed = kCarriedPeakFactor * std::max(alone[k], alone[k - 1]);
    if (peak > allowed && peak > kQuietPeak)
      lumo::fuzz::failCheck("chunk %zu of the sequence peaks at %g, alone at %g, its predecessor alone at %g", k,
                            double(peak), double(alone[k]), double(alone[k - 1]));
    if (alone[k] > kQuietPeak && peak < alone[k] / kCarriedPeakFactor)
      lumo::fuzz::failCheck("chunk %zu of the sequence peaks at only %g, alone at %g", k, double(peak),
                            double(alone[k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lumo::testing::TestDataFolder dataFolder;  // one for the run, outliving every plug-in
  const std::vector<lumo::fuzz::Chunk> chunks = lumo::fuzz::decodeChunkSequence(data, size);
  std::vector<float> alone;
  for (const lumo::fuzz::Chunk& chunk : chunks) alone.push_back(playAlone(chunk));
  if (chunks.size() > 1) playInSequence(chunks, alone);
  return 0;
}
