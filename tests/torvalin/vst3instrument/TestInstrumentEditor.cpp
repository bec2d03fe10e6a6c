/*
 * Builds three horizontal sliders, each bound to one of the processor's parameters, and stacks
 * them in equal rows.
 */
#include "TestInstrumentEditor.h"

namespace lumo_test {

namespace {
// Index i names the parameter that slider i controls; these IDs must match the ones in the
// processor's layout.
constexpr const char* kParameters[] = {"level", "brightness", "release"};
}

TestInstrumentEditor::TestInstrumentEditor(TestInstrumentProcessor& processor) : juce::AudioProcessorEditor(processor) {
  for (std::size_t i = 0; i < mSliders.size(); ++i) {
    mSliders[i].setSliderStyle(juce::Slider::LinearHorizontal);
    addAndMakeVisible(mSliders[i]);
    mAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processor.state(),
                                                                                             kParameters[i], mSliders[i]);
  }
  setSize(kWidth, kHeight);
}

void TestInstrumentEditor::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff202830)); }

void TestInstrumentEditor::resized() {
  // At 360 by 150, a 10-pixel margin leaves 340 by 130, so each row is 130 / 3 = 43 pixels and 1
  // pixel stays empty at the bottom.
  auto area = getLocalBounds().reduced(10);
  const int row = area.getHeight() / static_cast<int>(mSliders.size());
  for (auto& slider : mSliders) slider.setBounds(area.removeFromTop(row));
}

}  // namespace lumo_test
