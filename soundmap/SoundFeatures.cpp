#include "soundmap/SoundFeatures.h"

#include <cmath>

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
  ISoundMapSupport::ProgramRecord record;
  int done = 0;
  for (int32_t previous = -1;;) {
    {
      // The step to a preset, its sound and its names see one state of the
      // library. The lock is taken anew for every preset, so the user's
      // preset operations and the synchronisation with other processes wait
      // for one preset at most; the step is taken under it, so the preset
      // it reaches exists while it is read, whatever changed since the last.
      const lumo::presets::LibraryLock lock;
      const int32_t id = support.nextPresetIndex(previous);
      if (id < 0) break;
      support.readPresetProgram(id, record);
      const int category = support.getPresetCategory(id);
      features.push_back(presetFeatures(support, category, record));

      PresetMapEntry entry;
      entry.presetId = id;
      entry.category = category;
      setEntryText(entry.name, support.presetNameAt(id));
      setEntryText(entry.author, support.getPresetAuthor(id));
      entries.push_back(entry);
      previous = id;
    }
    if (progress && progress(++done)) return false;
  }
  return true;
}

}  // namespace lumo::soundmap
