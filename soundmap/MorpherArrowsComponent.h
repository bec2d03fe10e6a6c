#pragma once
// The overlay shown while a morph gesture is under way: a red arrow from
// every filled slot to the cursor and a green one from the press point to
// it. It covers its host and lets every mouse event through.

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumo::soundmap {

// A line from (x1, y1) to (x2, y2) with an arrowhead (8 wide, 10 long) in
// its middle pointing to the end.
void drawArrowLine(juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness);

class CMorpherArrowsComponent : public juce::Component {
 public:
  CMorpherArrowsComponent();

  // Adds itself to `host` as a hidden child; `positions` are the four slot
  // positions in host pixels, read at every paint.
  void attach(juce::Component* host, const juce::Point<float>* positions);
  void show(juce::Point<float> point, int slotMask);
  void moveTo(juce::Point<float> point);
  void hide();

  juce::Point<float> start() const { return start_; }
  juce::Point<float> target() const { return target_; }
  int slotMask() const { return mask_; }

  void paint(juce::Graphics& g) override;

 private:
  juce::Component* host_ = nullptr;
  const juce::Point<float>* positions_ = nullptr;
  juce::Point<float> start_;
  juce::Point<float> target_;
  int mask_ = 0;
};

}  // namespace lumo::soundmap
