#include "platform/gui/BitmapResources.h"

namespace lumo::gui {

namespace {
struct Installed {
  BitmapProvider provider;
  std::function<void()> forgetKept;
};

Installed& installed() {
  static Installed s;
  return s;
}
}  // namespace

void setBitmapProvider(BitmapProvider provider, std::function<void()> forgetKept) {
  installed().provider = std::move(provider);
  installed().forgetKept = std::move(forgetKept);
}

bool hasBitmapProvider() { return static_cast<bool>(installed().provider); }

juce::Image loadBitmapResource(int resourceId) {
  if (!installed().provider) return {};
  return installed().provider(resourceId);
}

void releaseBitmapProviderKeep() {
  if (installed().forgetKept) installed().forgetKept();
}

}  // namespace lumo::gui
