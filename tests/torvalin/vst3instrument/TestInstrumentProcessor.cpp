/*
 * A small synthesiser plug-in: four voices share one sound that accepts every note and channel.
 * Each voice reads the level, brightness and release parameters from the shared value-tree state
 * at the start of each block. processBlock clears the buffer, takes the last MIDI volume
 * controller in the block as a gain, lets the synthesiser render and then applies that gain. State
 * is saved and restored as the value tree's XML.
 */
#include "TestInstrumentProcessor.h"

#include "TestInstrumentEditor.h"

#include <cmath>

namespace lumo_test {

namespace {

constexpr int kVoices = 4;

juce::AudioProcessorValueTreeState::ParameterLayout Layout() {
  using Range = juce::NormalisableRange<float>;
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"level", 1}, "Level", Range(0.0f, 1.0f), 0.5f));
  layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"brightness", 1}, "Brightness",
                                                         Range(0.0f, 1.0f), 0.3f));
  // Release starts at 0.01 rather than 0 because renderNextBlock divides by it to get the release
  // step.
  layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"release", 1}, "Release",
                                                         Range(0.01f, 1.0f), 0.1f));
  return layout;
}

struct ToneSound final : juce::SynthesiserSound {
  bool appliesToNote(int) override { return true; }
  bool appliesToChannel(int) override { return true; }
};

class ToneVoice final : public juce::SynthesiserVoice {
public:
  explicit ToneVoice(juce::AudioProcessorValueTreeState& state)
      : mLevel(state.getRawParameterValue("level")),
        mBrightness(state.getRawParameterValue("brightness")),
        mRelease(state.getRawParameterValue("release")) {}

  bool canPlaySound(juce::SynthesiserSound* sound) override { return dynamic_cast<ToneSound*>(sound) != nullptr; }

  void startNote(int note, float velocity, juce::SynthesiserSound*, int) override {
    mPhase = 0.0;
    // Phase step per sample: for note 69 (440 Hz) at 48000 Hz it is 2π × 440 / 48000 ≈ 0.0576
    // radians.
    mStep = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz(note) / getSampleRate();
    mVelocity = velocity;
    mEnvelope = 0.0f;
    mReleasing = false;
  }

  void stopNote(float, bool allowTailOff) override {
    if (allowTailOff) {
      // With tail-off, the envelope falls from its current value in renderNextBlock, which frees
      // the voice once it reaches zero.
      mReleasing = true;
    } else {
      clearCurrentNote();
    }
  }

  void pitchWheelMoved(int) override {}
  void controllerMoved(int, int) override {}

  void renderNextBlock(juce::AudioBuffer<float>& buffer, int start, int count) override {
    if (!isVoiceActive()) return;
    const float level = mLevel->load() * mVelocity;
    const float bright = mBrightness->load();
    // Attack takes 5 ms: at 48000 Hz the envelope rises from 0 to 1 in 240 steps of 1/240. A
    // release of 0.1 takes 4800 samples to go from full level to silence.
    const float attackStep = 1.0f / (0.005f * static_cast<float>(getSampleRate()));
    const float releaseStep = 1.0f / (mRelease->load() * static_cast<float>(getSampleRate()));
    for (int i = start; i < start + count; ++i) {
      if (mReleasing) {
        mEnvelope -= releaseStep;
        if (mEnvelope <= 0.0f) {
          clearCurrentNote();
          return;
        }
      } else {
        mEnvelope = std::min(1.0f, mEnvelope + attackStep);
      }
      // The second and third harmonics are added at half and quarter strength, scaled by
      // brightness, so |s| stays at or under 1.75 at full brightness. The factor 0.25 then keeps a
      // voice at or below 0.4375 times its level.
      const double s = std::sin(mPhase) + bright * (0.5 * std::sin(2.0 * mPhase) + 0.25 * std::sin(3.0 * mPhase));
      const float sample = static_cast<float>(s) * level * mEnvelope * 0.25f;
      // addSample lets several voices sum into the same buffer.
      for (int c = 0; c < buffer.getNumChannels(); ++c) buffer.addSample(c, i, sample);
      mPhase += mStep;
      if (mPhase > juce::MathConstants<double>::twoPi) mPhase -= juce::MathConstants<double>::twoPi;
    }
  }

private:
  std::atomic<float>* mLevel;
  std::atomic<float>* mBrightness;
  std::atomic<float>* mRelease;
  double mPhase = 0.0, mStep = 0.0;
  float mVelocity = 0.0f, mEnvelope = 0.0f;
  bool mReleasing = false;
};

}  // namespace

TestInstrumentProcessor::TestInstrumentProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      mState(*this, nullptr, "LumoTestInstrument", Layout()) {
  // The synthesiser takes ownership of the voices and the sound it is given.
  for (int v = 0; v < kVoices; ++v) mSynth.addVoice(new ToneVoice(mState));
  mSynth.addSound(new ToneSound());
}

void TestInstrumentProcessor::prepareToPlay(double sampleRate, int) {
  mSynth.setCurrentPlaybackSampleRate(sampleRate);
  // Volume returns to full on each prepare, before any controller 7 arrives.
  mChannelVolume = 1.0f;
}

bool TestInstrumentProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const {
  return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet().isDisabled();
}

void TestInstrumentProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
  buffer.clear();
  for (const auto event : midi) {
    const juce::MidiMessage message = event.getMessage();
    // The controller 7 value is divided by 127, so 127 gives 1.0 and 64 about 0.504. The last one
    // in a block sets the gain for the whole block, including the samples before it.
    if (message.isControllerOfType(7)) mChannelVolume = static_cast<float>(message.getControllerValue()) / 127.0f;
  }
  mSynth.renderNextBlock(buffer, midi, 0, buffer.getNumSamples());
  buffer.applyGain(mChannelVolume);
}

juce::AudioProcessorEditor* TestInstrumentProcessor::createEditor() { return new TestInstrumentEditor(*this); }

void TestInstrumentProcessor::getStateInformation(juce::MemoryBlock& data) {
  if (const std::unique_ptr<juce::XmlElement> xml = mState.copyState().createXml()) copyXmlToBinary(*xml, data);
}

void TestInstrumentProcessor::setStateInformation(const void* data, int size) {
  const std::unique_ptr<juce::XmlElement> xml = getXmlFromBinary(data, size);
  // Data whose root tag is not the state's type is ignored, and the current state stays as it was.
  if (xml != nullptr && xml->hasTagName(mState.state.getType())) mState.replaceState(juce::ValueTree::fromXml(*xml));
}

}  // namespace lumo_test

// The entry point JUCE's plug-in wrapper calls to create the processor; the caller owns the
// returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new lumo_test::TestInstrumentProcessor(); }
