#include "soundmap/MapBackground.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/LibraryPath.h"
#include "soundmap/CorvaneFileOutputStream.h"
#include "plugin/api/ISoundMapSupport.h"
#include "soundmap/SoundCategories.h"

namespace lumo::soundmap {
namespace {

using lumo::presets::CCPFileIO;
namespace fileio = lumo::presets::fileio;

constexpr uint8_t kPalette[kCategoryCount][3] = {
    {50, 50, 50},  {9, 88, 9},     {23, 23, 106}, {122, 21, 21}, {25, 126, 126}, {46, 122, 84},
    {45, 84, 122}, {144, 144, 46}, {156, 95, 34}, {120, 160, 80}, {72, 66, 132},  {143, 54, 121},
};

constexpr float kStart[3] = {0.1f, 0.2f, 0.1f};
constexpr float kPeak = 40.0f;       // a preset's strength at its own position
constexpr float kFalloff = 0.33f;    // strength = 40 - (squared distance)^0.33
// 40 - q^0.33 reaches 0 at a distance of about 267.6 units: beyond this
// radius a preset adds nothing, so only the square around it is visited.
constexpr int kReach = 270;
constexpr int kLowestByte = 40;
constexpr float kByteSpan = 215.0f;

// One preset's tint added to the float picture (three floats per pixel).
void addPreset(std::vector<float>& picture, const PresetMapEntry& entry) {
  const float x = entry.x;
  const float y = entry.y;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const auto* colour = kPalette[validCategory(entry.category)];
  const float c[3] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
  const int firstColumn = std::max(0, int(std::floor(x)) - kReach);
  const int lastColumn = std::min(kMapBackgroundSize - 1, int(std::ceil(x)) + kReach);
  const int firstRow = std::max(0, int(std::floor(y)) - kReach);
  const int lastRow = std::min(kMapBackgroundSize - 1, int(std::ceil(y)) + kReach);
  for (int j = firstRow; j <= lastRow; ++j) {
    const float dy = y - float(j);
    float* row = picture.data() + std::size_t(j) * kMapBackgroundSize * 3;
    for (int i = firstColumn; i <= lastColumn; ++i) {
      const float dx = x - float(i);
      const float k = kPeak - std::pow(dx * dx + dy * dy, kFalloff);
      if (!(k > 0.0f)) continue;
      float* pixel = row + std::size_t(i) * 3;
      pixel[0] += c[0] * k;
      pixel[1] += c[1] * k;
      pixel[2] += c[2] * k;
    }
  }
}

}  // namespace

juce::Colour categoryBackgroundColour(int category) {
  const auto* c = kPalette[validCategory(category)];
  return juce::Colour(c[0], c[1], c[2]);
}

juce::Image renderMapBackground(const PresetMapEntries& entries, const BackgroundProgress& progress) {
  constexpr std::size_t kPixels = std::size_t(kMapBackgroundSize) * kMapBackgroundSize;
  std::vector<float> picture(kPixels * 3);
  for (std::size_t p = 0; p < kPixels; ++p)
    for (int channel = 0; channel < 3; ++channel) picture[p * 3 + std::size_t(channel)] = kStart[channel];

  int drawn = 0;
  for (const PresetMapEntry& entry : entries) {
    addPreset(picture, entry);
    if (progress && progress(++drawn)) return {};
  }

  float highest = 0.0f;
  float lowest = 10000000.0f;
  for (float v : picture) {
    highest = std::max(highest, v);
    lowest = std::min(lowest, v);
  }
  // Stretch to 40-255; the brightest value is 255 exactly, and a picture
  // without contrast is all 40.
  const double span = double(highest) - double(lowest);
  const double scale = span > 0.0 ? kByteSpan / span : 0.0;
  auto toByte = [&](float v) -> uint8_t {
    if (span > 0.0 && v >= highest) return 255;
    const int byte = int((double(v) - double(lowest)) * scale + kLowestByte);
    return uint8_t(std::clamp(byte, kLowestByte, 255));
  };

  juce::Image image(juce::Image::RGB, kMapBackgroundSize, kMapBackgroundSize, false);
  juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
  for (int j = 0; j < kMapBackgroundSize; ++j) {
    const float* row = picture.data() + std::size_t(j) * kMapBackgroundSize * 3;
    for (int i = 0; i < kMapBackgroundSize; ++i) {
      const float* v = row + std::size_t(i) * 3;
      auto* pixel = reinterpret_cast<juce::PixelRGB*>(pixels.getPixelPointer(i, j));
      pixel->setARGB(255, toByte(v[0]), toByte(v[1]), toByte(v[2]));
    }
  }
  return image;
}

bool writeMapBackgroundImage(const juce::Image& image, ISoundMapSupport& support) {
  if (!image.isValid()) return false;
  const std::string path = support.getMapBackgroundPath(false);
  auto file = CCPFileIO::create(support.getPresetFileSettings());
  file->deleteFile(path.c_str());
  if (file->openInDataFolder(path.c_str(), "wb") != fileio::kOk) return false;
  bool written = false;
  {
    CorvaneFileOutputStream stream(*file);
    written = juce::PNGImageFormat().writeImageToStream(image, stream);
  }
  const bool stored = file->close() == fileio::kOk;
  // A picture the PNG writer gave up on is no picture: none is better.
  if (stored && !written) file->deleteFile(path.c_str());
  return stored && written;
}

bool writeMapBackground(const PresetMapEntries& entries, ISoundMapSupport& support) {
  return writeMapBackgroundImage(renderMapBackground(entries), support);
}

juce::Image readMapBackground(ISoundMapSupport& support) {
  std::string dataFolder;
  if (CCPFileIO::create(support.getPresetFileSettings())->getDataFolder(dataFolder) != fileio::kOk) return {};
  const auto file =
      lumo::presets::resolveLibraryPath(dataFolder, support.getMapBackgroundPath(false), lumo::presets::PathReach::Anywhere);
  if (!file || !file->existsAsFile()) return {};
  return juce::ImageFileFormat::loadFrom(*file);
}

}  // namespace lumo::soundmap
