#include "soundmap/SoundFeatures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/LibraryLock.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {
namespace {

// Appends a part scaled by its weight; a value that is no finite number
// counts as 0, so one damaged preset cannot turn every distance into NaN.
void appendScaled(FeatureVector& vector, const std::vector<float>& part, float weight) {
  for (float value : part) {
    const float scaled = value * weight;
    vector.push_back(std::isfinite(scaled) ? scaled : 0.0f);
  }
}

// A preset of the walk, opened, waiting for its sound to be read.
struct OpenedPreset {
  std::unique_ptr<lumo::presets::CCPFileIO> file;  // null: no sound file, the default sound
  ISoundMapSupport::ProgramRecord record;
  int category = 0;
};

constexpr int32_t kWalkEnded = -2;
constexpr std::size_t kPresetsPerThread = 8;

// Threads reading sounds: every core but one, at least one, at most sixteen.
unsigned readingThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 16u);
}

// Reads every opened preset's sound into its record, the presets shared out
// among the threads (each preset's file and record belong to one of them).
void readSounds(ISoundMapSupport& support, std::vector<OpenedPreset>& batch, unsigned threads) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < batch.size();) {
      if (batch[i].file) support.readPresetSound(*batch[i].file, batch[i].record);
      batch[i].file.reset();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned h = 1; h < threads && h < batch.size(); ++h) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

FeatureVector presetFeatures(ISoundMapSupport& support, int category, const ISoundMapSupport::ProgramRecord& record) {
  FeatureVector vector(kCategoryCount, 0.0f);
  if (category >= 0 && category < kCategoryCount)
    vector[std::size_t(category)] = SoundMapWeights::kCategory * SoundMapWeights::kCategoryMark;

  ISoundMapSupport::ProgramRecord sanitized = record;
  support.sanitizeProgram(sanitized);
  std::vector<float> part;
  support.getMatrixFeatures(part, sanitized);
  appendScaled(vector, part, SoundMapWeights::kMatrix);
  part.clear();
  support.getParameterFeatures(part, sanitized);
  appendScaled(vector, part, SoundMapWeights::kParameter);
  return vector;
}

int countLibraryPresets(ISoundMapSupport& support) {
  int count = 0;
  for (int32_t id = support.nextPresetIndex(-1); id >= 0; id = support.nextPresetIndex(id)) ++count;
  return count;
}

bool buildPresetFeatures(PresetMapEntries& entries, ISoundMapSupport& support, FeatureList& features,
                         const FeatureWalkProgress& progress) {
  entries.clear();
  const unsigned threads = readingThreads();
  const std::size_t batchSize = std::size_t(threads) * kPresetsPerThread;
  std::vector<OpenedPreset> batch;
  int done = 0;
  for (int32_t previous = -1; previous != kWalkEnded;) {
    // The presets of a batch, in walk order: each step, its sound file and
    // its names see one state of the library. The lock is taken anew for
    // every preset, so the user's preset operations and the synchronisation
    // with other processes wait for one preset at most; the step is taken
    // under it, so the preset it reaches exists while it is opened.
    batch.clear();
    while (batch.size() < batchSize) {
      const lumo::presets::LibraryLock lock;
      const int32_t id = support.nextPresetIndex(previous);
      if (id < 0) {
        previous = kWalkEnded;
        break;
      }
      OpenedPreset opened;
      opened.file = support.openPresetSound(id);
      opened.record = support.getDefaultProgram();
      opened.category = support.getPresetCategory(id);
      PresetMapEntry entry;
      entry.presetId = id;
      entry.category = opened.category;
      setEntryText(entry.name, support.presetNameAt(id));
      setEntryText(entry.author, support.getPresetAuthor(id));
      entries.push_back(entry);
      batch.push_back(std::move(opened));
      previous = id;
    }
    // Their sounds, read on several threads outside the lock: the slow part.
    readSounds(support, batch, threads);
    for (OpenedPreset& opened : batch) {
      features.push_back(presetFeatures(support, opened.category, opened.record));
      if (progress && progress(++done)) {
        entries.resize(std::size_t(done));
        return false;
      }
    }
  }
  return true;
}

}  // namespace lumo::soundmap
