#pragma once
// A small rig around one oscillator bank (playing voices the way the engine
// does: message 3 before every block) and spectrum helpers for the tests.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/units/oscillator/OscillatorBank.h"

namespace lumo::test {

using namespace lumo::engine::osc;

struct VoiceSettings {
  float frequency = 440.0f;
  float width = 0.5f;
  int sync = 0;
  int lowFrequency = 0;
  int32_t state = VOICE_ACTIVE;
};

class BankRig {
 public:
  // lentTriangleRings: the triangle's rings come from attachTriangleRings, as in an engine.
  explicit BankRig(int bankNumber = 1, int vco3Mode = 0, float sampleRate = 44100.0f, bool lentTriangleRings = false) {
    OscillatorMessage setup;
    setup.voiceCount = 32;
    setup.vco3Mode = vco3Mode;
    if (lentTriangleRings) bank.lendTriangleRings();
    initResult = bank.init(setup, 44100, bankNumber);
    if (sampleRate != 44100.0f) bank.setSampleRate(sampleRate);
    OscillatorMessage drift;
    drift.driftStep = 0.000002f;
    drift.driftAmount = 0.0f;  // drift off unless a test asks for it
    bank.setParam(drift, kMsgDrift);
  }

  // Flags in the order the record holds them: saw, pulse, triangle, triangle-saw.
  void waves(int voice, int saw, int pulse, int triangle, int triangleSaw = 0, int inverted = 0) {
    OscillatorMessage m;
    m.voice = voice;
    m.waveFlags[0] = saw;
    m.waveFlags[1] = pulse;
    m.waveFlags[2] = triangle;
    m.waveFlags[3] = triangleSaw;
    m.vco3Mode = inverted;
    bank.setParam(m, kMsgWaveforms);
  }

  SignalPort* play(int voice, const VoiceSettings& settings) {
    if (ports.count(voice) == 0) ports[voice] = bank.getOutputPort(kAudioPort, voice);
    voices[voice] = settings;
    return ports[voice];
  }

  void sendVoices() {
    for (const auto& [voice, s] : voices) {
      OscillatorMessage m;
      m.voice = voice;
      m.voiceState = s.state;
      m.frequency = s.frequency;
      m.pulseWidth = s.width;
      m.syncMode = s.sync;
      m.lowFrequency = s.lowFrequency;
      bank.setParam(m, kMsgVoice);
    }
  }

  void renderBlock() {
    sendVoices();
    bank.render();
  }

  // Renders whole blocks and returns at least `samples` of one voice's output.
  std::vector<float> render(int voice, int samples) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(samples + lumo::engine::kBlockLength));
    while (static_cast<int>(out.size()) < samples) {
      renderBlock();
      const float* block = bank.getOutputPort(kAudioPort, voice)->samples;
      bank.releaseOutputPort(kAudioPort, voice);
      out.insert(out.end(), block, block + lumo::engine::kBlockLength);
    }
    out.resize(static_cast<size_t>(samples));
    return out;
  }

  COscillatorBank bank;
  int initResult = -1;
  std::map<int, VoiceSettings> voices;
  std::map<int, SignalPort*> ports;
};

// Magnitude spectrum in dB of the last 2^order samples, Blackman-Harris
// windowed (side lobes near -92 dB, so strong harmonics do not leak into the
// bins where aliases are looked for).
std::vector<float> spectrumDb(const std::vector<float>& signal, int order);

// Frequency of bin i for an FFT of 2^order points.
inline double binFrequency(int bin, int order, double sampleRate) {
  return bin * sampleRate / static_cast<double>(1 << order);
}

// Strongest bin in [fromHz, toHz].
float peakDb(const std::vector<float>& db, int order, double sampleRate, double fromHz, double toHz);

// Strongest bin below limitHz that lies farther than marginHz from every
// multiple of the fundamental: the worst inharmonic (aliased) component.
float worstInharmonicDb(const std::vector<float>& db, int order, double sampleRate, double fundamental,
                        double limitHz, double marginHz);

// Frequency from upward zero crossings (linear interpolation), skipping `skip` samples.
double zeroCrossingFrequency(const std::vector<float>& signal, double sampleRate, int skip);

}  // namespace lumo::test
