// The background's renderer shares the rows among threads: whatever their
// number, every pixel must receive exactly the sums of the picture's
// definition. Also run by the thread-sanitizer build.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "soundmap/MapBackground.h"
#include "tests/soundmap/PlacedEntry.h"

namespace lumo::soundmap {
namespace {

using testing::at;

// The picture by its definition: every preset adds its colour x (40 -
// q^0.33) to every pixel of the map where that is positive, q being the
// squared distance, in list order.
BackgroundTints tintsByDefinition(const PresetMapEntries& entries) {
  BackgroundTints tints(std::size_t(kMapBackgroundSize) * kMapBackgroundSize * 3);
  for (std::size_t p = 0; p < tints.size(); p += 3) tints[p] = 0.1f, tints[p + 1] = 0.2f, tints[p + 2] = 0.1f;
  for (const PresetMapEntry& e : entries) {
    const juce::Colour colour = categoryBackgroundColour(e.category);
    const float c[3] = {colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f};
    for (int j = 0; j < kMapBackgroundSize; ++j)
      for (int i = 0; i < kMapBackgroundSize; ++i) {
        const float dx = e.x - float(i), dy = e.y - float(j);
        const float k = 40.0f - std::pow(dx * dx + dy * dy, 0.33f);
        if (!(k > 0.0f)) continue;
        float* pixel = &tints[(std::size_t(j) * kMapBackgroundSize + std::size_t(i)) * 3];
        for (int channel = 0; channel < 3; ++channel) pixel[channel] += c[channel] * k;
      }
  }
  return tints;
}

// Each preset visits only its own disc, and the rows are shared among
// threads: the sums must still be those of the definition, bit for bit.
TEST(MapBackgroundThreadsTest, TheDiscsAddUpExactlyAsTheDefinition) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(-20.0f, 1043.0f);
  PresetMapEntries entries;
  for (int p = 0; p < 16; ++p) entries.push_back(at(place(random), place(random), p % 12));
  // On the edges and corners, stacked on one spot, on whole and half pixels.
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1023.0f, 1023.0f}, {0.0f, 1023.0f}, {511.5f, 511.5f}, {511.5f, 511.5f},
                      {300.0f, 300.25f}, {1023.0f, 400.7f}})
    entries.push_back(at(x, y, 3));
  const BackgroundTints expected = tintsByDefinition(entries);
  for (unsigned threads : {1u, 4u}) {
    const BackgroundTints drawn = accumulateBackgroundTints(entries, {}, threads);
    ASSERT_EQ(drawn.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t v = 0; v < drawn.size(); ++v) differing += drawn[v] != expected[v] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << threads << " threads";
  }
}

}  // namespace
}  // namespace lumo::soundmap
