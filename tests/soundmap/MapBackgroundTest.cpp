// The map's background picture: rendered from the entries, written as PNG
// through the file layer and read back.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "tests/support/GeneratedLibrary.h"
#include "tests/support/TestDataFolder.h"
#include "soundmap/LibrarySoundMapSupport.h"
#include "soundmap/MapBackground.h"
#include "tests/soundmap/PlacedEntry.h"
#include "presets/RecordingUserDialogs.h"

namespace lumo::soundmap {
namespace {

using lumo::testing::TestDataFolder;
using lumo::testing::writeBytes;

using testing::at;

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

// ---- Pictures from outside: damaged, cut, lying about their size ----

std::string pngOf(const juce::Image& image) {
  juce::MemoryOutputStream out;
  EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
  return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

uint32_t crc32Of(const std::string& bytes, std::size_t from, std::size_t count) {
  uint32_t crc = 0xffffffffu;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= uint8_t(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(value >> (24 - 8 * i));
}

// The picture with its header (the first chunk, after the 8-byte signature)
// claiming another width and height, its checksum made to match.
std::string withHeaderSize(std::string png, uint32_t width, uint32_t height) {
  putBigEndian(png, 16, width);
  putBigEndian(png, 20, height);
  putBigEndian(png, 29, crc32Of(png, 12, 17));  // chunk type and 13 data bytes
  return png;
}

// A picture that cannot be read, or is not the map's 1024 x 1024 pixels, is
// no background: the map shows without one (and offers the rebuild), and
// nothing it claims is allocated or decoded past its end.
TEST(MapBackgroundTest, APictureThatIsNotTheMapsReadsAsMissing) {
  TestDataFolder data;
  lumo::testing::GeneratedLibrary library;
  LibrarySoundMapSupport support;
  lumo::presets::RecordingUserDialogs dialogs;
  const lumo::presets::ScopedUserDialogs installed(dialogs);
  const juce::File file = data.file("save").getChildFile("mapBackground.png");

  const std::string good = pngOf(renderMapBackground({at(100.0f, 900.0f, 1), at(700.0f, 200.0f, 5)}));
  ASSERT_GT(good.size(), 100u);
  std::mt19937 random(17);
  auto noise = [&random](std::size_t count) {
    std::string bytes(count, '\0');
    for (char& b : bytes) b = char(random());
    return bytes;
  };
  std::string flipped = good;
  for (std::size_t i = 60; i < flipped.size() - 20; i += 97) flipped[i] = char(~flipped[i]);

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"the signature alone", good.substr(0, 8)},
      {"cut inside the header", good.substr(0, 20)},
      {"cut after the header", good.substr(0, 33)},
      {"cut inside the pixels", good.substr(0, good.size() / 2)},
      {"cut before its end mark", good.substr(0, good.size() - 12)},
      {"a header of 2^31 x 2^31", withHeaderSize(good, 1u << 31, 1u << 31)},
      {"a header of 2^31-1 x 2^31-1", withHeaderSize(good, 0x7fffffffu, 0x7fffffffu)},
      {"a header of 30000 x 30000", withHeaderSize(good, 30000, 30000)},
      {"a header of 0 x 0", withHeaderSize(good, 0, 0)},
      {"a header of 1024 x 1", withHeaderSize(good, 1024, 1)},
      {"random bytes", noise(5000)},
      {"random bytes after the signature", good.substr(0, 8) + noise(5000)},
      {"damaged pixels", flipped},
      {"a whole picture of 512 x 512", pngOf(juce::Image(juce::Image::RGB, 512, 512, true))},
  };
  for (const auto& c : cases) {
    writeBytes(file, c.bytes);
    dialogs.forget();
    EXPECT_FALSE(readMapBackground(support).isValid()) << c.what;
    ASSERT_EQ(dialogs.shown().size(), 1u) << c.what;
    EXPECT_TRUE(dialogs.shown()[0].text.contains("Rebuild map...")) << c.what;
  }

  // A whole picture of the map's size reads, whatever its pixel format, and
  // a missing one is missing without a word.
  writeBytes(file, good);
  dialogs.forget();
  const juce::Image read = readMapBackground(support);
  ASSERT_TRUE(read.isValid());
  const juce::Image rendered = renderMapBackground({at(100.0f, 900.0f, 1), at(700.0f, 200.0f, 5)});
  for (auto [x, y] : {std::pair{100, 900}, {700, 200}, {0, 0}, {1023, 1023}})
    EXPECT_EQ(read.getPixelAt(x, y), rendered.getPixelAt(x, y)) << x << "," << y;
  juce::Image withAlpha(juce::Image::ARGB, 1024, 1024, true);
  withAlpha.setPixelAt(5, 6, juce::Colour(10, 20, 30));
  writeBytes(file, pngOf(withAlpha));
  const juce::Image alphaRead = readMapBackground(support);
  ASSERT_TRUE(alphaRead.isValid());
  EXPECT_EQ(alphaRead.getPixelAt(5, 6), juce::Colour(10, 20, 30));
  file.deleteFile();
  EXPECT_FALSE(readMapBackground(support).isValid());
  EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
}  // namespace lumo::soundmap
