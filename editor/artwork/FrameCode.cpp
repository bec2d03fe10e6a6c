/*
 * Hides a resource number and frame index in four side-by-side pixels by overwriting the low
 * nibble of each pixel's red, green and blue, and reads them back. nibblesOf lays out a marker,
 * the frame byte, the 16-bit id and a 16-bit checksum over the twelve channel nibbles. codeAt
 * undoes that layout and rejects any run whose marker or checksum disagrees. Stamping and reading
 * scan in the same order, bottom row upwards and right to left, and the reader returns the first
 * run that passes.
 */
#include "editor/artwork/FrameCode.h"

#include <array>

namespace lumo::artwork {

namespace {

constexpr int kPixels = 4;
// One nibble for each colour channel of each pixel.
constexpr int kNibbles = 3 * kPixels;
constexpr int kMarker = 0xA5;

// Only the low 8 bits of the frame and 16 bits of the id enter the mix, the same widths the pixels
// carry. So values too wide to store still check out once read back truncated.
int checksum(int resourceId, int frame) {
  // A 16-bit mix of the payload: a wrong reading passes it by chance once in 65536.
  unsigned h = 0x9E37u;
  for (const int part : {frame & 0xFF, resourceId & 0xFF, (resourceId >> 8) & 0xFF}) {
    h = (h ^ static_cast<unsigned>(part)) * 0x0101u + 0x7F4Au;
    // Rotates left by 5 within 16 bits, keeping h below 65536.
    h = ((h << 5) | (h >> 11)) & 0xFFFFu;
  }
  return static_cast<int>(h);
}

// Nibble i goes to pixel i / 3, channel i % 3 (red, green, blue). For example, frame 0x2C puts 0x2
// in pixel 0's blue and 0xC in pixel 1's red.
std::array<int, kNibbles> nibblesOf(int resourceId, int frame) {
  const int sum = checksum(resourceId, frame);
  return {kMarker >> 4,       kMarker & 0xF,      (frame >> 4) & 0xF,       frame & 0xF,
          (resourceId >> 12) & 0xF, (resourceId >> 8) & 0xF, (resourceId >> 4) & 0xF, resourceId & 0xF,
          (sum >> 12) & 0xF,  (sum >> 8) & 0xF,   (sum >> 4) & 0xF,         sum & 0xF};
}

// Alpha is ignored, so a pixel matches the key whatever its transparency.
bool sameRgb(juce::Colour a, juce::Colour b) {
  return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue();
}

std::optional<FrameCode> codeAt(const juce::Image::BitmapData& pixels, int x, int y) {
  int n[kNibbles];
  for (int i = 0; i < kPixels; ++i) {
    const juce::Colour c = pixels.getPixelColour(x + i, y);
    n[3 * i] = c.getRed() & 0xF;
    n[3 * i + 1] = c.getGreen() & 0xF;
    n[3 * i + 2] = c.getBlue() & 0xF;
  }
  // A bad marker rejects the run before any checksum is computed.
  if (((n[0] << 4) | n[1]) != kMarker) return std::nullopt;
  const int frame = (n[2] << 4) | n[3];
  const int id = (n[4] << 12) | (n[5] << 8) | (n[6] << 4) | n[7];
  if (((n[8] << 12) | (n[9] << 8) | (n[10] << 4) | n[11]) != checksum(id, frame)) return std::nullopt;
  return FrameCode{id, frame};
}

}  // namespace

void stampFrameCode(juce::Image& picture, juce::Rectangle<int> frameArea, int resourceId, int frame,
                    std::optional<juce::Colour> key) {
  frameArea = frameArea.getIntersection(picture.getBounds());
  if (frameArea.getWidth() < kPixels || frameArea.getHeight() < 1) return;
  // With no key every pixel counts as drawn, so the first place tried, the bottom-right corner, is
  // taken.
  const auto drawn = [&](int x, int y) { return !key || !sameRgb(picture.getPixelAt(x, y), *key); };
  // The place: the bottom-right corner, else the lowest, rightmost run of
  // drawn pixels.
  int placeX = frameArea.getRight() - kPixels, placeY = frameArea.getBottom() - 1;
  bool found = false;
  for (int y = frameArea.getBottom() - 1; y >= frameArea.getY() && !found; --y) {
    // x starts kPixels short of the right edge, so the whole run stays inside the frame.
    for (int x = frameArea.getRight() - kPixels; x >= frameArea.getX() && !found; --x) {
      bool run = true;
      for (int i = 0; i < kPixels && run; ++i) run = drawn(x + i, y);
      if (run) {
        placeX = x;
        placeY = y;
        found = true;
      }
    }
  }
  const auto nibbles = nibblesOf(resourceId, frame);
  for (int i = 0; i < kPixels; ++i) {
    juce::Colour base = picture.getPixelAt(placeX + i, placeY);
    if (!found) base = juce::Colour(0x30, 0x30, 0x30);  // nothing drawn in the frame at all
    const auto with = [](juce::uint8 channel, int nibble) { return static_cast<juce::uint8>((channel & 0xF0) | nibble); };
    // The three-channel constructor gives an opaque colour, so stamped pixels lose any
    // transparency they had.
    juce::Colour coded(with(base.getRed(), nibbles[3 * i]), with(base.getGreen(), nibbles[3 * i + 1]),
                       with(base.getBlue(), nibbles[3 * i + 2]));
    // A coded pixel must never turn into the key itself.
    if (key && sameRgb(coded, *key))
      coded = juce::Colour(with(0x30, nibbles[3 * i]), with(0x30, nibbles[3 * i + 1]), with(0x30, nibbles[3 * i + 2]));
    picture.setPixelAt(placeX + i, placeY, coded);
  }
}

std::optional<FrameCode> readFrameCode(const juce::Image& picture, juce::Rectangle<int> area) {
  area = area.getIntersection(picture.getBounds());
  if (area.getWidth() < kPixels || area.getHeight() < 1) return std::nullopt;
  const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
  // Same order as the stamp's search, so a stamped code is met at its own place unless another run
  // passes both checks first.
  for (int y = area.getBottom() - 1; y >= area.getY(); --y) {
    for (int x = area.getRight() - kPixels; x >= area.getX(); --x) {
      if (auto code = codeAt(pixels, x, y)) return code;
    }
  }
  return std::nullopt;
}

}  // namespace lumo::artwork
