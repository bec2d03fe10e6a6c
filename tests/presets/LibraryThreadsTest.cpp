// The library lock between threads: a preset load on a worker thread (as
// MIDI program changes run it) racing synchronisations that replace every
// list, while another library on the same data folder keeps changing the
// tree. Run under the thread sanitizer, which reports any access the lock
// does not order.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/LibraryTree.h"
#include "plugin/model/ParameterTable.h"
#include "plugin/model/ProgramRecord.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/TextPresetFile.h"

namespace lumo::presets {
namespace {

using testing::LibraryTree;
using testing::TestDataFolder;

TEST(LibraryThreads, AWorkerLoadRacingASyncSeesOneWholeLibrary) {
  TestDataFolder data;
  LibraryTree tree(data);
  tree.addBank(0, "Keys");
  tree.addSubBank(0, 0, "Main");
  for (int i = 0; i < 8; ++i) tree.addPreset(0, 0, i, "P" + std::to_string(i), "VOLUME 0.25\nATTRIBUT=x\n");
  PresetFileSettings settings = makeInstrumentFileSettings();
  BankLibrary mine(&settings);
  BankLibrary other(&settings);
  lumo::plugin::ParameterTable table;
  table.build();

  constexpr int kRounds = 40;
  std::atomic<int> loaded{0};
  std::thread worker([&] {
    for (int round = 0; round < kRounds * 4; ++round) {
      // What the plug-in's worker does for a program change: find the entry
      // (in "All"), open its file, read it, keep its attributes in the entry.
      const LibraryLock lock;
      const int32_t all = mine.realBankCount();
      const int32_t count = mine.getPresetCount(all, 0);
      if (count <= 0) continue;
      PresetRecord* entry = mine.presetRecordAt(all, 0, round % count);
      auto file = mine.openPresetFileForRead(entry->originBank, entry->originSubBank, entry->originPreset);
      if (!file) continue;
      lumo::plugin::ProgramRecord record{};
      record.setDefaults();
      int32_t freqEcout = 0;
      entry->clearAttributes();
      readPresetText(*file, table, record, freqEcout, entry);
      static_cast<void>(file->close());
      loaded.fetch_add(1);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    std::string name = "Extra";
    ASSERT_EQ(other.createPreset(name, 0, 0), 0);
    mine.syncWithOtherInstances();
    {
      const LibraryLock lock;
      other.deletePreset(0, 0, other.bankAt(0)->subBankAt(0)->findPreset(name));
    }
    mine.syncWithOtherInstances();
  }
  worker.join();
  EXPECT_GT(loaded.load(), 0);
  EXPECT_EQ(mine.getPresetCount(0, 0), 8);
}

}  // namespace
}  // namespace lumo::presets
