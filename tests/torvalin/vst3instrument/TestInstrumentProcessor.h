#pragma once
// The test instrument: a four-voice synthesizer (sine with a brightness
// blend of its second and third harmonics, linear attack and release) with
// three parameters, MIDI channel volume (controller 7), its parameters as its
// state, and an editor of three sliders. Deterministic: the same MIDI and
// parameters give the same samples.

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumo_test {

class TestInstrumentProcessor final : public juce::AudioProcessor {
public:
  TestInstrumentProcessor();

  void prepareToPlay(double sampleRate, int maximumBlock) override;
  void releaseResources() override {}
  bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
  void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

  juce::AudioProcessorEditor* createEditor() override;
  bool hasEditor() const override { return true; }

  const juce::String getName() const override { return "Lumo Test Instrument"; }
  bool acceptsMidi() const override { return true; }
  bool producesMidi() const override { return false; }
  double getTailLengthSeconds() const override { return 1.0; }

  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override { return "Default"; }
  void changeProgramName(int, const juce::String&) override {}

  void getStateInformation(juce::MemoryBlock& data) override;
  void setStateInformation(const void* data, int size) override;

  juce::AudioProcessorValueTreeState& state() { return mState; }

private:
  juce::AudioProcessorValueTreeState mState;
  juce::Synthesiser mSynth;
  float mChannelVolume = 1.0f;
};

}  // namespace lumo_test
