// The start of the preset library on a tree of 1000 presets (4 banks of 5
// sub-banks of 50 presets): with a valid snapshot (the last process left
// "session.dat") the lists come from one file; without it the tree is
// repaired and walked, one name file per entry, and the snapshot is written
// anew. And one change on that tree, a preset's rename, with what every
// change costs besides: the lock file, and the names of the levels on the
// way to the entry read from disk and compared with the lists. And the look
// a host's setChunk takes at the tree for the entry its state names: once
// where this process holds the lock file, twice where another process may
// be changing the tree, and over every bank for a preset seen in "All".

#include "presets/BankLibrary.h"
#include "presets/EntryByNames.h"
#include "presets/PresetFileSettings.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kBanks = 4;
constexpr int kSubBanks = 5;
constexpr int kPresets = 50;

class LibraryTreeFolder {
 public:
  LibraryTreeFolder() {
    root_ = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("lumo-bench-library", "");
    ::setenv("LUMO_DATA_DIR", root_.getFullPathName().toRawUTF8(), 1);
    const juce::File save = root_.getChildFile("save");
    for (int b = 0; b < kBanks; ++b) {
      const juce::File bank = save.getChildFile("P" + juce::String(b));
      write(bank.getChildFile("NomPreset"), "Bank" + juce::String(b));
      for (int s = 0; s < kSubBanks; ++s) {
        const juce::File sub = bank.getChildFile("B" + juce::String(s));
        write(sub.getChildFile("NomBanque"), "Sub" + juce::String(s));
        for (int i = 0; i < kPresets; ++i) {
          const juce::File preset = sub.getChildFile("I" + juce::String(i));
          write(preset.getChildFile("NomInstrument"), "Preset" + juce::String(1000 + i));
          write(preset.getChildFile("Parametres"), "VOLUME 0.5\n");
        }
      }
    }
    write(save.getChildFile("controlMidi"), "");
  }
  ~LibraryTreeFolder() { root_.deleteRecursively(); }

  juce::File session() const { return root_.getChildFile("session.dat"); }

 private:
  static void write(const juce::File& file, const juce::String& text) {
    file.getParentDirectory().createDirectory();
    file.replaceWithText(text);
  }
  juce::File root_;
};

// Creation is what is timed; each release (untimed) leaves the snapshot and
// the session marker for the next start, which the case then keeps or drops.
void startLibrary(benchmark::State& state, bool withSnapshot) {
  LibraryTreeFolder tree;
  lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();
  delete new BankLibrary(&settings);
  int32_t presets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!withSnapshot) tree.session().deleteFile();
    state.ResumeTiming();
    auto library = std::make_unique<BankLibrary>(&settings);
    presets = library->getPresetCount(library->realBankCount(), 0);
    state.PauseTiming();
    library.reset();
    state.ResumeTiming();
  }
  if (presets != kBanks * kPresets) state.SkipWithError("the library did not list every preset");
  state.counters["presets"] = kBanks * kSubBanks * kPresets;
}

// The new name keeps the preset's place, so no folder is renumbered.
void BM_LibraryRenamePreset(benchmark::State& state) {
  LibraryTreeFolder tree;
  lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();
  BankLibrary library(&settings);
  bool back = false;
  for (auto _ : state) {
    if (library.renamePreset(back ? "Preset1000" : "Preset1000a", 0, 0, 0) != 0) {
      state.SkipWithError("the rename failed");
      break;
    }
    back = !back;
  }
}

// The last bank's last sub-bank's last preset: the most names read on the way.
void lookUp(benchmark::State& state, const char* bank, lumo::presets::TreeAtRest atRest, int levelsExpected) {
  LibraryTreeFolder tree;
  const lumo::presets::PresetFileSettings settings = lumo::presets::makeInstrumentFileSettings();
  lumo::presets::NamesInState names;
  names.names[0] = bank;
  names.names[1] = "Sub" + std::to_string(kSubBanks - 1);
  names.names[2] = "Preset" + std::to_string(1000 + kPresets - 1);
  int levels = 0;
  for (auto _ : state) levels = lumo::presets::lookUpNamedEntry(settings, names, atRest).levelsFound;
  if (levels != levelsExpected) state.SkipWithError("the look found another entry");
}

void BM_StateNamesLookUpUnderTheLockFile(benchmark::State& state) {
  lookUp(state, "Bank3", lumo::presets::TreeAtRest::Yes, 3);
}
void BM_StateNamesLookUpBesideAChange(benchmark::State& state) {
  lookUp(state, "Bank3", lumo::presets::TreeAtRest::No, 3);
}
// Every bank holds that sub-bank and preset: no one preset is singled out.
void BM_StateNamesLookUpInAll(benchmark::State& state) { lookUp(state, "All", lumo::presets::TreeAtRest::Yes, 0); }

void BM_LibraryStartFromSnapshot(benchmark::State& state) { startLibrary(state, true); }
void BM_LibraryStartFromTree(benchmark::State& state) { startLibrary(state, false); }

// Fixed counts: every untimed release walks the tree, which would make an
// adaptive run of the fast case very long.
BENCHMARK(BM_LibraryStartFromSnapshot)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_LibraryStartFromTree)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LibraryRenamePreset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateNamesLookUpUnderTheLockFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateNamesLookUpBesideAChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateNamesLookUpInAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
