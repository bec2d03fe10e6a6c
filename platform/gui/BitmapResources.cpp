#include "platform/gui/BitmapResources.h"

namespace lumo::gui {

namespace {
BitmapProvider& provider() {
  static BitmapProvider installed;
  return installed;
}
}  // namespace

void setBitmapProvider(BitmapProvider newProvider) { provider() = std::move(newProvider); }

bool hasBitmapProvider() { return static_cast<bool>(provider()); }

juce::Image loadBitmapResource(int resourceId) {
  if (!provider()) return {};
  return provider()(resourceId);
}

}  // namespace lumo::gui
