#include "editor/artwork/FrameCode.h"

namespace lumo::artwork {

namespace {

constexpr int kMarker = 0xA;

int checksum(int resourceId, int frame) { return (frame + (resourceId & 0xFF) + (resourceId >> 8) + 0x5A) & 0xFF; }

}  // namespace

void stampFrameCode(juce::Image& picture, juce::Rectangle<int> frameArea, int resourceId, int frame,
                    std::optional<juce::Colour> key) {
  if (frameArea.getWidth() < 3 || frameArea.getHeight() < 1) return;
  const int nibbles[9] = {kMarker,
                          (frame >> 4) & 0xF,
                          frame & 0xF,
                          (resourceId >> 12) & 0xF,
                          (resourceId >> 8) & 0xF,
                          (resourceId >> 4) & 0xF,
                          resourceId & 0xF,
                          checksum(resourceId, frame) >> 4,
                          checksum(resourceId, frame) & 0xF};
  const int y = frameArea.getBottom() - 1;
  for (int i = 0; i < 3; ++i) {
    const int x = frameArea.getRight() - 3 + i;
    juce::Colour base = picture.getPixelAt(x, y);
    const bool isKey = key && base.getRed() == key->getRed() && base.getGreen() == key->getGreen() &&
                       base.getBlue() == key->getBlue();
    if (isKey) base = juce::Colour(0x30, 0x30, 0x30);
    const auto withNibble = [](juce::uint8 channel, int nibble) {
      return static_cast<juce::uint8>((channel & 0xF0) | nibble);
    };
    juce::Colour coded(withNibble(base.getRed(), nibbles[3 * i]), withNibble(base.getGreen(), nibbles[3 * i + 1]),
                       withNibble(base.getBlue(), nibbles[3 * i + 2]));
    // A coded pixel must never turn into the key itself.
    if (key && coded.getRed() == key->getRed() && coded.getGreen() == key->getGreen() &&
        coded.getBlue() == key->getBlue()) {
      coded = juce::Colour(static_cast<juce::uint8>(0x30 | nibbles[3 * i]), static_cast<juce::uint8>(0x30 | nibbles[3 * i + 1]),
                           static_cast<juce::uint8>(0x30 | nibbles[3 * i + 2]));
    }
    picture.setPixelAt(x, y, coded);
  }
}

std::optional<FrameCode> readFrameCode(const juce::Image& picture, juce::Rectangle<int> area) {
  if (area.getWidth() < 3 || area.getHeight() < 1) return std::nullopt;
  if (!picture.getBounds().contains(area.getBottomRight() - juce::Point<int>(1, 1))) return std::nullopt;
  int nibbles[9];
  const int y = area.getBottom() - 1;
  for (int i = 0; i < 3; ++i) {
    const juce::Colour c = picture.getPixelAt(area.getRight() - 3 + i, y);
    nibbles[3 * i] = c.getRed() & 0xF;
    nibbles[3 * i + 1] = c.getGreen() & 0xF;
    nibbles[3 * i + 2] = c.getBlue() & 0xF;
  }
  if (nibbles[0] != kMarker) return std::nullopt;
  const int frame = (nibbles[1] << 4) | nibbles[2];
  const int id = (nibbles[3] << 12) | (nibbles[4] << 8) | (nibbles[5] << 4) | nibbles[6];
  if (((nibbles[7] << 4) | nibbles[8]) != checksum(id, frame)) return std::nullopt;
  return FrameCode{id, frame};
}

}  // namespace lumo::artwork
