// Fuzz target for the state chunk a host restores: any bytes handed to
// setChunk leave a record of finite values inside their parameters' ranges,
// a state that, saved and restored again, is the same state, and a sound
// that renders to finite samples below a level bound (a level runaway is a
// fault even when every value is in range). One instance serves every run (as one
// plug-in slot serves a host); it has its own empty data folder and no
// editor window, and no MIDI program change ever wakes its preset worker.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QuietDialogs.h"
#include "RecordChecks.h"
#include "plugin/LumoBrakV.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/TestDataFolder.h"

namespace {

constexpr int kFrames = 128;  // three engine blocks and a part of one
constexpr int kBlocks = 8;    // about 23 ms, long enough for a runaway to show
// A level runaway reaches peaks of thousands and more. Legal sounds with
// every level, the volume, the resonances and the matrix at their loudest
// reach peaks of 5 to 6 here, and one the fuzzer found later (every source,
// emphasis and level at an extreme; seed "every_source_and_resonance_at_its_
// loudest") about 19, settling at 22 over ten seconds without growing further.
// So the bound is 64: 36 dB above full scale, well above them and far below
// any runaway.
constexpr float kPeakBound = 64.0f;

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

class Instrument {
 public:
  Instrument() {
    lumo::fuzz::QuietDialogs::install();
    plugin_ = std::make_unique<LumoBrakV>(&hostCallback);
    if (plugin_->constructionFailed()) std::abort();
    plugin_->setSampleRate(44100.0f);
    plugin_->setBlockSize(kFrames);
    plugin_->resume();
    render();  // the engine takes what construction handed over
  }

  LumoBrakV& plugin() { return *plugin_; }

  // One host block with the external input silent; false when a sample is
  // not a finite number or reaches the peak bound.
  bool render() {
    float* inputs[2] = {silence_[0], silence_[1]};
    float* outputs[2] = {out_[0], out_[1]};
    plugin_->processReplacing(inputs, outputs, kFrames);
    for (const auto& channel : out_)
      for (float sample : channel)
        if (!(std::fabs(sample) < kPeakBound)) {
          std::fprintf(stderr, "state chunk fuzzer: output sample %g (bound %g)\n", double(sample), double(kPeakBound));
          return false;
        }
    return true;
  }

 private:
  lumo::testing::TestDataFolder data_;  // outlives the plug-in
  std::unique_ptr<LumoBrakV> plugin_;
  float silence_[2][kFrames] = {};
  float out_[2][kFrames] = {};
};

std::vector<uint8_t> restore(LumoBrakV& plugin, std::vector<uint8_t> chunk) {
  plugin.setChunk(chunk.data(), VstInt32(chunk.size()), false);
  void* saved = nullptr;
  const VstInt32 size = plugin.getChunk(&saved, false);
  if (saved == nullptr || size != VstInt32(sizeof(lumo::plugin::ProgramRecord))) std::abort();
  const auto* bytes = static_cast<const uint8_t*>(saved);
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instrument instrument;
  LumoBrakV& plugin = instrument.plugin();

  const std::vector<uint8_t> saved = restore(plugin, std::vector<uint8_t>(data, data + size));
  lumo::fuzz::requireSoundValues(plugin.parameterTable(), *plugin.currentRecord());
  if (restore(plugin, saved) != saved) std::abort();  // saved and restored, the state is the same

  lumo::testing::MidiEventList notes;
  notes.add(0, 0x90, 48, 100);
  notes.add(0, 0x90, 60, 100);
  notes.add(40, 0x90, 67, 20);
  notes.add(100, 0x80, 60, 0);
  plugin.processEvents(notes.get());
  for (int block = 0; block < kBlocks; ++block)
    if (!instrument.render()) std::abort();
  // The next input starts from silence, whatever this one left ringing.
  plugin.engine().clearState();
  return 0;
}
