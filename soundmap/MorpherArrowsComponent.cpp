/*
 * Draws the morph overlay's arrows and controls its visibility over a host. attach makes it a
 * hidden child of the host. show sizes it to the host, raises it and records the press point, and
 * moveTo only updates the target. paint draws a red arrow from each slot whose mask bit is set and
 * a green one from the press point.
 */
#include "soundmap/MorpherArrowsComponent.h"

#include "soundmap/MorphEngine.h"

namespace lumo::soundmap {

void drawArrowLine(juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness) {
  const juce::Point<float> start(x1, y1);
  const juce::Point<float> end(x2, y2);
  // The arrowhead sits at the midpoint, and the second segment starts at 49% so the two overlap
  // without a gap.
  g.drawArrow(juce::Line<float>(start, (start + end) * 0.5f), thickness, 8.0f, 10.0f);
  g.drawLine(juce::Line<float>(start + (end - start) * 0.49f, end), thickness);
}

CMorpherArrowsComponent::CMorpherArrowsComponent() { setInterceptsMouseClicks(false, false); }

void CMorpherArrowsComponent::attach(juce::Component* host, const juce::Point<float>* positions) {
  host_ = host;
  positions_ = positions;
  setVisible(false);
  if (host_ != nullptr) host_->addChildComponent(this);
}

void CMorpherArrowsComponent::show(juce::Point<float> point, int slotMask) {
  mask_ = slotMask;
  // Bounds are copied from the host only here, so a host resized mid-gesture is not followed.
  if (host_ != nullptr) setBounds(0, 0, host_->getWidth(), host_->getHeight());
  setVisible(true);
  toFront(false);
  start_ = target_ = point;
  repaint();
}

void CMorpherArrowsComponent::moveTo(juce::Point<float> point) {
  target_ = point;
  repaint();
}

void CMorpherArrowsComponent::hide() { setVisible(false); }

void CMorpherArrowsComponent::paint(juce::Graphics& g) {
  g.setColour(juce::Colours::red);
  if (positions_ != nullptr) {
    // Bit k of the mask selects slot k; mask 5 draws arrows from slots 0 and 2.
    for (int k = 0; k < kMorphSlots; ++k)
      if ((mask_ & (1 << k)) != 0)
        drawArrowLine(g, positions_[k].x, positions_[k].y, target_.x, target_.y, 1.0f);
  }
  g.setColour(juce::Colours::green);
  drawArrowLine(g, start_.x, start_.y, target_.x, target_.y, 1.0f);
}

}  // namespace lumo::soundmap
