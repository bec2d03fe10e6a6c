/*
 * Declares the instrument's editor, sized 360 by 150, with one slider and one attachment per
 * parameter.
 */
#pragma once
// The test instrument's editor: one slider per parameter.

#include "TestInstrumentProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace lumo_test {

class TestInstrumentEditor final : public juce::AudioProcessorEditor {
public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 150;

  explicit TestInstrumentEditor(TestInstrumentProcessor& processor);

  void paint(juce::Graphics& g) override;
  void resized() override;

private:
  std::array<juce::Slider, 3> mSliders;
  // Declared after mSliders, so the attachments are destroyed first, while the sliders they watch
  // still exist.
  std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 3> mAttachments;
};

}  // namespace lumo_test
