#pragma once
// Sound features: each preset of the library as a vector of floats that the
// scaling compares by Euclidean distance. A vector is the category part (12
// elements, the preset's category weighing 7), the matrix part (empty for
// this instrument) and the parameter part (sound-map weight x value for every
// parameter of the table, in index order), each scaled by its weight below.

#include <cstdint>
#include <functional>
#include <vector>

#include "plugin/api/ISoundMapSupport.h"
#include "soundmap/PresetMapEntry.h"

namespace lumo::soundmap {

// Weights of the three parts, the same for every instance of the process.
struct SoundMapWeights {
  static constexpr float kCategory = 1.0f;
  static constexpr float kParameter = 7.0f;
  static constexpr float kMatrix = 2.0f;
  static constexpr float kCategoryMark = 7.0f;  // the element of the preset's own category
};

using FeatureVector = std::vector<float>;
using FeatureList = std::vector<FeatureVector>;

// Told after each preset; answers true to stop the walk early.
using FeatureWalkProgress = std::function<bool(int presetsDone)>;

// The feature vector of one program record of the given category.
FeatureVector presetFeatures(ISoundMapSupport& support, int category, const ISoundMapSupport::ProgramRecord& record);

// Walks every preset of the library and appends one entry (identifier,
// category, name and bank name cut to 23 bytes, flags 0, position 0) and one
// feature vector per preset; `entries` is emptied first. Each preset's sound
// is read into a record of its own: the live program is never touched and no
// host or editor callback fires. A preset whose file cannot be read still
// gets its entry, with the default sound's features. The library lock is
// held for each preset in turn (not across the walk) while the walk steps to
// it, opens its sound file and reads its names: a library that changes
// meanwhile (another process's presets picked up by a synchronisation) may
// see a preset moved by the change met twice or not at all, never one read
// half. The opened files are read a batch at a time on every core but one
// (openPresetSound, readPresetSound). Returns false when `progress` asked to
// stop (the lists then hold the presets reported so far).
bool buildPresetFeatures(PresetMapEntries& entries, ISoundMapSupport& support, FeatureList& features,
                         const FeatureWalkProgress& progress = {});

// The number of presets the walk will visit.
int countLibraryPresets(ISoundMapSupport& support);

}  // namespace lumo::soundmap
