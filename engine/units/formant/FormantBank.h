#pragma once
// Five parallel band-pass filters over the stereo bus, one per formant,
// mixed with the dry signal. Band k is weighted 5, 3, 1.8, 1.08, 0.648 times
// the wet level; the coefficients glide halfway to new targets each block.

#include <cstdint>

class CFormantBank {
 public:
  static constexpr int kBands = 5;
  static constexpr float kLowestCentre = 20.0f;       // Hz
  static constexpr float kHighestCentreRatio = 0.45f;  // of the sample rate: every centre stays below Nyquist

  CFormantBank();

  void setSampleRate(float sampleRate);
  float sampleRate() const { return sampleRate_; }
  // Wet target, held to 0..1.
  void setWet(float value);
  // Resonance 0..1: each band spans (1 - r) x 0.5 + 0.005 octaves.
  void setResonance(float r);
  // Centre of band k in Hz, held to kLowestCentre..kHighestCentreRatio x fs;
  // recomputes the band's target coefficients.
  void setCentre(int band, float hz);
  // In place.
  void process(float* left, float* right, int count);
  // Wet level and coefficients at their targets, the bands' histories empty.
  void startNewSound();

  // Inspection.
  float centre(int band) const { return bands_[band].centre; }
  float widthValue() const { return q_; }
  float wetTarget() const { return wetTarget_; }

 private:
  struct Coefficients {
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  };
  struct History {
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  };
  struct Band {
    float centre = kLowestCentre;
    Coefficients target, smoothed;
    History left, right;
  };
  void updateBand(Band& band) const;
  static void flush(History& h);
  static float step(const Coefficients& c, History& h, float x);

  float wetTarget_ = 0.5f;
  float wet_ = 0.5f;
  float sampleRate_ = 44100.0f;
  float q_ = 0.5f;
  Band bands_[kBands];
};
