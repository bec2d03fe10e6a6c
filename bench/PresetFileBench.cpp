// The file layer on a preset-sized text file (header, 180 parameters, four
// motion curves of 384 points): reading it token by token as a preset load
// does, and writing it through the replacing writer as a preset save does.

#include "presets/CCPFileIO.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace {

using lumo::presets::CCPFileIO;

// Builds the preset text: three header lines, then 180 lines "PARAM_i v" with v = i/180 in %e
// form, then four curves, each a "CURVE_c" line with 384 in %e form and a trailing space, followed
// by 384 lines of p/384. Every line fits the 64-byte buffer.
std::string presetText() {
  std::string text = "Nom du fichier      : Bank\nNom de la banque    : Sub\nNom de l'instrument : Lead\n";
  char line[64];
  for (int i = 0; i < 180; ++i) {
    std::snprintf(line, sizeof line, "PARAM_%d %e\n", i, i / 180.0);
    text += line;
  }
  for (int curve = 0; curve < 4; ++curve) {
    std::snprintf(line, sizeof line, "CURVE_%d %e \n", curve, 384.0);
    text += line;
    for (int p = 0; p < 384; ++p) {
      std::snprintf(line, sizeof line, "%e\n", p / 384.0);
      text += line;
    }
  }
  return text;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    // getNonexistentChildFile picks a name not yet taken, so a leftover folder from an earlier run
    // is never reused.
    folder_ = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("lumo-bench", "");
    folder_.createDirectory();
    ::setenv("LUMO_DATA_DIR", folder_.getFullPathName().toRawUTF8(), 1);
  }
  // Removes the folder and everything the benchmark wrote into it.
  ~ScratchFolder() { folder_.deleteRecursively(); }
  const juce::File& folder() const { return folder_; }

 private:
  juce::File folder_;
};

void BM_ReadPresetFileByTokens(benchmark::State& state) {
  ScratchFolder scratch;
  const std::string text = presetText();
  // Written once before the timed loop, into the folder LUMO_DATA_DIR names, so the loop measures
  // reading only.
  scratch.folder().getChildFile("Parametres").replaceWithData(text.data(), text.size());
  auto file = CCPFileIO::create(nullptr);
  char token[lumo::presets::fileio::kTextBufferSize];
  for (auto _ : state) {
    // Reopened on each iteration so every pass reads the whole file from its start; readToken is
    // called until it returns nonzero.
    file->openInDataFolder("Parametres", "rb");
    int tokens = 0;
    while (file->readToken(token) == 0) ++tokens;
    file->close();
    benchmark::DoNotOptimize(tokens);
  }
  // Each iteration reads the whole text once, so bytes per iteration equal its size.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadPresetFileByTokens);

void BM_WritePresetFileReplacing(benchmark::State& state) {
  ScratchFolder scratch;
  const std::string text = presetText();
  auto file = CCPFileIO::create(nullptr);
  for (auto _ : state) {
    // Opening with "wb" on each iteration replaces the file written by the pass before.
    file->openInDataFolder("Parametres", "wb");
    file->write(text.data(), 1, static_cast<int32_t>(text.size()));
    file->close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WritePresetFileReplacing);

}  // namespace

BENCHMARK_MAIN();
