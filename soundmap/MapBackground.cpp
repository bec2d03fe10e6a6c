#include "soundmap/MapBackground.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "presets/CCPFileIO.h"
#include "presets/LibraryPath.h"
#include "soundmap/CorvaneFileOutputStream.h"
#include "soundmap/MapPictureReader.h"
#include "presets/UserDialogs.h"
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
// 40 - q^0.33 reaches 0 at a squared distance of 71569.3 (267.5 units): a
// preset tints only the pixels within that disc, so only they are visited.
// The bound is a little wider; the strength itself decides at the rim.
constexpr double kReachSquared = 72000.0;
constexpr int kLowestByte = 40;
constexpr float kByteSpan = 215.0f;

const char* const kUnreadablePictureNotice =
    "The picture of the preset map (\"mapBackground.png\") cannot be read or is not the map's 1024 x 1024 "
    "pixels; the map is shown without it. Rebuild the map (right click on the map, \"Rebuild map...\") to draw "
    "it again.";

constexpr std::size_t kPixels = std::size_t(kMapBackgroundSize) * kMapBackgroundSize;
// Presets drawn between two progress reports: one at a time in small maps,
// about a sixty-fourth of a large one, at most 64.
constexpr std::size_t kLargestGroup = 64;
// Rows per band of work.
constexpr int kRowsPerBand = 16;
constexpr int kBands = kMapBackgroundSize / kRowsPerBand;

struct Tint {
  float x, y;
  float colour[3];
};

// The presets that tint anything: those at finite positions.
std::vector<Tint> tintsOf(const PresetMapEntries& entries) {
  std::vector<Tint> tints;
  tints.reserve(entries.size());
  for (const PresetMapEntry& entry : entries) {
    if (!std::isfinite(entry.x) || !std::isfinite(entry.y)) continue;
    const auto* c = kPalette[validCategory(entry.category)];
    tints.push_back({entry.x, entry.y, {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f}});
  }
  return tints;
}

// A bound as a pixel index held to [low, high] (positions far off the map
// included).
int pixelBound(double value, int low, int high) { return int(std::clamp(value, double(low), double(high))); }

// Adds one preset's tint to rows [firstRow, endRow) of the picture.
void addTint(float* picture, const Tint& tint, int firstRow, int endRow) {
  const float x = tint.x;
  const float y = tint.y;
  const double reach = std::sqrt(kReachSquared);
  firstRow = std::max(firstRow, pixelBound(std::ceil(double(y) - reach), 0, kMapBackgroundSize));
  endRow = std::min(endRow, pixelBound(std::floor(double(y) + reach) + 1.0, 0, kMapBackgroundSize));
  for (int j = firstRow; j < endRow; ++j) {
    const float dy = y - float(j);
    const double halfChord = std::sqrt(std::max(0.0, kReachSquared - double(dy) * double(dy)));
    const int first = pixelBound(std::ceil(double(x) - halfChord), 0, kMapBackgroundSize);
    const int last = pixelBound(std::floor(double(x) + halfChord), -1, kMapBackgroundSize - 1);
    if (first > last) continue;
    // The strengths of the row's pixels first, in a tight loop around the
    // power, then their sums. A strength of 0 adds exactly nothing.
    float strength[kMapBackgroundSize];
    const int count = last - first + 1;
    for (int n = 0; n < count; ++n) {
      const float dx = x - float(first + n);
      strength[n] = dx * dx + dy * dy;
    }
    for (int n = 0; n < count; ++n) {
      const float k = kPeak - std::pow(strength[n], kFalloff);
      strength[n] = k > 0.0f ? k : 0.0f;
    }
    float* pixel = picture + (std::size_t(j) * kMapBackgroundSize + std::size_t(first)) * 3;
    for (int n = 0; n < count; ++n, pixel += 3) {
      pixel[0] += tint.colour[0] * strength[n];
      pixel[1] += tint.colour[1] * strength[n];
      pixel[2] += tint.colour[2] * strength[n];
    }
  }
}

// Draws a group of presets, band by band on several threads. Every pixel
// belongs to one band and receives its presets' tints in list order, so the
// sums are the same however the bands are shared out.
void addTintGroup(float* picture, const Tint* tints, std::size_t count, unsigned threads) {
  std::atomic<int> nextBand{0};
  auto work = [&] {
    for (int band; (band = nextBand.fetch_add(1)) < kBands;)
      for (std::size_t t = 0; t < count; ++t)
        addTint(picture, tints[t], band * kRowsPerBand, (band + 1) * kRowsPerBand);
  };
  std::vector<std::thread> helpers;
  for (unsigned h = 1; h < threads; ++h) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

// Threads for the drawing: every core but one (the user waits behind the
// progress window; the host's audio threads run at a higher priority and
// its message loop keeps the one left), at least one, at most sixteen.
unsigned drawingThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 16u);
}

}  // namespace

juce::Colour categoryBackgroundColour(int category) {
  const auto* c = kPalette[validCategory(category)];
  return juce::Colour(c[0], c[1], c[2]);
}

BackgroundTints accumulateBackgroundTints(const PresetMapEntries& entries, const BackgroundProgress& progress,
                                          unsigned threads) {
  BackgroundTints picture(kPixels * 3);
  for (std::size_t p = 0; p < kPixels; ++p)
    for (int channel = 0; channel < 3; ++channel) picture[p * 3 + std::size_t(channel)] = kStart[channel];

  const std::vector<Tint> tints = tintsOf(entries);
  threads = threads == 0 ? drawingThreads() : std::min(threads, unsigned(kBands));
  std::size_t drawn = 0;
  while (drawn < tints.size()) {
    const std::size_t group = std::clamp<std::size_t>(tints.size() / 64, 1, kLargestGroup);
    const std::size_t count = std::min(group, tints.size() - drawn);
    addTintGroup(picture.data(), tints.data() + drawn, count, threads);
    drawn += count;
    if (progress && progress(int(drawn))) return {};
  }
  return picture;
}

juce::Image backgroundImageFromTints(const BackgroundTints& picture) {
  if (picture.size() != kPixels * 3) return {};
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

juce::Image renderMapBackground(const PresetMapEntries& entries, const BackgroundProgress& progress) {
  const BackgroundTints picture = accumulateBackgroundTints(entries, progress);
  if (picture.empty()) return {};
  return backgroundImageFromTints(picture);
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
  juce::Image picture;
  if (juce::FileInputStream in(*file); in.openedOk()) picture = decodeSquarePicture(in, kMapBackgroundSize);
  if (!picture.isValid())
    lumo::presets::warnUser(lumo::presets::WarningDelivery::WithoutWaiting, "Sound MAP", kUnreadablePictureNotice);
  return picture;
}

}  // namespace lumo::soundmap
