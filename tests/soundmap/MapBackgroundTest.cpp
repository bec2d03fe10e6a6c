// The map's background picture: rendered from the entries, written as PNG
// through the file layer and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBackground.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::TestDataFolder;

PresetMapEntry at(float x, float y, int category) {
  PresetMapEntry e;
  e.x = x;
  e.y = y;
  e.category = category;
  return e;
}

TEST(MapBackgroundTest, AnEmptyMapIsUniformlyGreen) {
  const juce::Image image = renderMapBackground({});
  ASSERT_TRUE(image.isValid());
  EXPECT_EQ(image.getFormat(), juce::Image::RGB);
  EXPECT_EQ(image.getWidth(), 1024);
  EXPECT_EQ(image.getHeight(), 1024);
  for (auto [x, y] : {std::pair{0, 0}, {511, 700}, {1023, 1023}})
    EXPECT_EQ(image.getPixelAt(x, y), juce::Colour(40, 255, 40)) << x << "," << y;
}

TEST(MapBackgroundTest, OnePresetTintsADiscAroundItself) {
  const juce::Image image = renderMapBackground({at(512.0f, 512.0f, 3)});
  // Brightest at the preset, in its category's colour (Lead is reddish).
  const juce::Colour centre = image.getPixelAt(512, 512);
  EXPECT_EQ(centre.getRed(), 255);
  EXPECT_GT(centre.getRed(), centre.getGreen());
  for (auto [x, y] : {std::pair{600, 512}, {512, 300}, {700, 700}})
    EXPECT_LT(image.getPixelAt(x, y).getRed(), centre.getRed());
  // Beyond about 268 units nothing is added: the start colour, stretched.
  const juce::Colour far = image.getPixelAt(512 + 270, 512);
  EXPECT_EQ(far, image.getPixelAt(0, 0));
  EXPECT_EQ(far, image.getPixelAt(1023, 1023));
  EXPECT_EQ(far.getRed(), 40);
  EXPECT_EQ(image.getPixelAt(512 + 250, 512).getRed() > 40, true);
}

TEST(MapBackgroundTest, PresetsOffTheMapOrOfUnknownCategoriesAreSafe) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const juce::Image image = renderMapBackground({at(nan, 5.0f, 1), at(-300.0f, 2000.0f, 99), at(0.0f, 0.0f, -4)});
  ASSERT_TRUE(image.isValid());
  // Only the preset at the corner counts, as "Other" (grey): the corner is brightest.
  EXPECT_EQ(image.getPixelAt(0, 0).getGreen(), 255);
  EXPECT_EQ(image.getPixelAt(0, 0).getRed(), image.getPixelAt(0, 0).getBlue());
}

TEST(MapBackgroundTest, RenderingStopsWhenAsked) {
  EXPECT_FALSE(renderMapBackground({at(1, 1, 0), at(2, 2, 0)}, [](int drawn) { return drawn >= 1; }).isValid());
}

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
TEST(MapBackgroundTest, TheDiscsAddUpExactlyAsTheDefinition) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(-20.0f, 1043.0f);
  PresetMapEntries entries;
  for (int p = 0; p < 40; ++p) entries.push_back(at(place(random), place(random), p % 12));
  // On the edges and corners, stacked on one spot, on whole and half pixels.
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1023.0f, 1023.0f}, {0.0f, 1023.0f}, {511.5f, 511.5f}, {511.5f, 511.5f},
                      {300.0f, 300.25f}, {1023.0f, 400.7f}})
    entries.push_back(at(x, y, 3));
  const BackgroundTints fast = accumulateBackgroundTints(entries);
  const BackgroundTints expected = tintsByDefinition(entries);
  ASSERT_EQ(fast.size(), expected.size());
  std::size_t differing = 0;
  for (std::size_t v = 0; v < fast.size(); ++v) differing += fast[v] != expected[v] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
}

TEST(MapBackgroundTest, WrittenPictureReadsBack) {
  TestDataFolder data;
  lumo::testing::GeneratedLibrary library;  // creates the save folder
  LibrarySoundMapSupport support;
  EXPECT_FALSE(readMapBackground(support).isValid());
  ASSERT_TRUE(writeMapBackground({at(100.0f, 900.0f, 1)}, support));
  EXPECT_TRUE(data.file("save").getChildFile("mapBackground.png").existsAsFile());
  const juce::Image read = readMapBackground(support);
  ASSERT_TRUE(read.isValid());
  EXPECT_EQ(read.getWidth(), 1024);
  EXPECT_FALSE(read.hasAlphaChannel());
  const juce::Image rendered = renderMapBackground({at(100.0f, 900.0f, 1)});
  for (auto [x, y] : {std::pair{100, 900}, {0, 0}, {300, 800}})
    EXPECT_EQ(read.getPixelAt(x, y), rendered.getPixelAt(x, y));
}

}  // namespace
}  // namespace lumo::soundmap
