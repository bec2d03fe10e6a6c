/*
 * Keeps a single provider for the whole process in a function-local static. Each loader checks the
 * one function it needs and answers an empty result when that function is missing.
 */
#include "platform/gui/BitmapResources.h"

namespace lumo::gui {

namespace {
BitmapProvider& installed() {
  static BitmapProvider provider;
  return provider;
}
}  // namespace

void setBitmapProvider(BitmapProvider provider) { installed() = std::move(provider); }

bool hasBitmapProvider() { return static_cast<bool>(installed().picture); }

juce::Image loadBitmapResource(int resourceId) {
  if (!installed().picture) return {};
  return installed().picture(resourceId);
}

std::optional<PictureLayout> bitmapResourceLayout(int resourceId) {
  // A layout is reported only when frames can also be given; otherwise the answer is none, and
  // CBitmap then asks for the whole picture.
  if (!installed().layout || !installed().frame) return std::nullopt;
  return installed().layout(resourceId);
}

juce::Image loadBitmapResourceFrame(int resourceId, int index) {
  if (!installed().frame) return {};
  return installed().frame(resourceId, index);
}

void releaseBitmapProviderKeep() {
  if (installed().forgetKept) installed().forgetKept();
}

}  // namespace lumo::gui
