/*
 * Base widget behaviour: bounds in parent coordinates, a clean flag that decides repainting, and
 * position and clock taken from the parent chain up to the frame.
 */
#include "widgets/AComponent.h"

#include <chrono>

#include "platform/gui/CDrawContext.h"
#include "widgets/AFrame.h"
#include "widgets/APanel.h"

std::int64_t currentTimeMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void unionRect(CRect& a, const CRect& b) {
  // An empty a takes b whole, so the first rect of a draw pass starts the union.
  if (a.isEmpty()) {
    a = b;
    return;
  }
  if (b.isEmpty()) return;
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}

AComponent::~AComponent() {
  // Leaving the parent keeps its child list free of a destroyed widget.
  if (parent_ != nullptr) parent_->removeChild(this);
}

void AComponent::setBounds(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
}

void AComponent::setPosition(int x, int y) {
  x_ = x;
  y_ = y;
}

// Half-open: with x_ 10 and width_ 5, columns 10 to 14 hit and 15 does not.
bool AComponent::hitTest(int px, int py) const { return x_ <= px && px < x_ + width_ && y_ <= py && py < y_ + height_; }

AFrame* AComponent::getFrame() const { return parent_ != nullptr ? parent_->getFrame() : nullptr; }

// The root adds nothing for its own x_, so root coordinates start at 0.
int AComponent::getAbsoluteX(bool screen) const { return parent_ != nullptr ? parent_->getAbsoluteX(screen) + x_ : 0; }

int AComponent::getAbsoluteY(bool screen) const { return parent_ != nullptr ? parent_->getAbsoluteY(screen) + y_ : 0; }

void AComponent::drawClipped(CDrawContext* context, int ox, int oy, const CRect& area) { paint(context, ox, oy); }

void AComponent::drawIfDirty(CDrawContext* context, int ox, int oy, CRect& painted) {
  if (clean_) return;
  // Marked clean before painting, so an invalidate during paint leaves it dirty for the next pass.
  clean_ = true;
  paint(context, ox, oy);
  unionRect(painted, CRect(ox, oy, ox + width_, oy + height_).normalize());
}

void AComponent::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  clean_ = false;
}

void AComponent::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  clean_ = false;
}

std::int64_t AComponent::timeMs() const {
  if (const AFrame* frame = getFrame()) return frame->now();
  return currentTimeMs();
}

void AComponent::notifyOperated(int parameter) {
  if (operationListener_ != nullptr) operationListener_->componentOperated(tag_, parameter);
}
