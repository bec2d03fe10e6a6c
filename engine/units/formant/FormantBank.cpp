/*
 * Mixes five band-pass filters into a stereo bus, each band's output added on top of the dry
 * signal scaled by 1 - wet. The setters only compute target coefficients. Each call to process
 * moves the wet level and the coefficients toward their targets, clears denormal-range history
 * values, and then filters the samples. startNewSound skips the glide so a new sound starts at the
 * targets with empty histories.
 */
#include "engine/units/formant/FormantBank.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/MathConstants.h"

namespace {

// From the second band on, each weight is 0.6 times the one before: 3 x 0.6 = 1.8, then 1.08, then
// 0.648.
constexpr float kBandGains[CFormantBank::kBands] = {5.0f, 3.0f, 1.8f, 1.08f, 0.648f};
// Wet moves 1% of the remaining gap per block: from 0.5 toward 1.0 it is 0.505 after one block.
constexpr float kWetGlide = 0.01f;  // per block

// v held to 0..1; not a number gives 0.
float unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

float flushed(float x) {
  // Pushes denormal-range values to zero in single precision.
  const float y = (x + 1e-28f) - 1e-28f;
  // A value at or below 1e-27 in size becomes exactly 0.
  return std::fabs(y) > 1e-27f ? y : 0.0f;
}

}  // namespace

CFormantBank::CFormantBank() = default;

void CFormantBank::setSampleRate(float sampleRate) {
  // Rejects NaN, infinite, zero and negative rates and leaves the old rate in place.
  if (!(std::isfinite(sampleRate) && sampleRate > 0.0f)) return;
  sampleRate_ = sampleRate;
  for (Band& band : bands_) {
    // Clamps centres again after a rate drop: moving from 96000 to 44100 pulls a 30000 Hz centre
    // down to 19845 Hz.
    band.centre = std::min(band.centre, kHighestCentreRatio * sampleRate_);
    updateBand(band);
  }
}

void CFormantBank::setWet(float value) { wetTarget_ = unit(value); }

void CFormantBank::setResonance(float r) { q_ = (1.0f - unit(r)) * 5.0f + 0.05f; }

void CFormantBank::setCentre(int band, float hz) {
  if (band < 0 || band >= kBands) return;
  Band& b = bands_[band];
  // A NaN or a value at or below 20 Hz becomes 20 Hz.
  b.centre = hz > kLowestCentre ? std::min(hz, kHighestCentreRatio * sampleRate_) : kLowestCentre;
  updateBand(b);
}

void CFormantBank::updateBand(Band& band) const {
  // A band-pass of 0.1 x q octaves around the centre.
  const double w = 2.0 * lumo::engine::kPi * double(band.centre) / double(sampleRate_);
  const double sinW = std::sin(w);
  // Resonance 1 gives q 0.05, a width of 0.005 octaves; resonance 0 gives q 5.05, about half an
  // octave.
  const double alpha = sinW * std::sinh(std::log(2.0) * 0.05 * double(q_) * w / sinW);
  const double norm = 1.0 / (1.0 + alpha);
  band.target.b0 = float(alpha * norm);
  band.target.b1 = 0.0f;
  band.target.b2 = float(-alpha * norm);
  band.target.a1 = float(-2.0 * std::cos(w) * norm);
  band.target.a2 = float((1.0 - alpha) * norm);
}

void CFormantBank::flush(History& h) {
  h.x1 = flushed(h.x1);
  h.x2 = flushed(h.x2);
  h.y1 = flushed(h.y1);
  h.y2 = flushed(h.y2);
}

void CFormantBank::startNewSound() {
  wet_ = wetTarget_;
  for (Band& band : bands_) {
    band.smoothed = band.target;
    // Clears the histories so no ringing from the previous sound carries over.
    band.left = band.right = History{};
  }
}

float CFormantBank::step(const Coefficients& c, History& h, float x) {
  // Direct form I.
  const float y = c.b0 * x + c.b1 * h.x1 + c.b2 * h.x2 - c.a1 * h.y1 - c.a2 * h.y2;
  h.x2 = h.x1;
  h.x1 = x;
  h.y2 = h.y1;
  h.y1 = y;
  return y;
}

void CFormantBank::process(float* left, float* right, int count) {
  wet_ += (wetTarget_ - wet_) * kWetGlide;
  const float dry = 1.0f - wet_;
  float gain[kBands];
  for (int k = 0; k < kBands; ++k) {
    Band& band = bands_[k];
    flush(band.left);
    flush(band.right);
    Coefficients& s = band.smoothed;
    const Coefficients& t = band.target;
    // Moves halfway to the target each block, so the glide's length in seconds depends on the
    // block size.
    s.b0 += (t.b0 - s.b0) * 0.5f;
    s.b1 += (t.b1 - s.b1) * 0.5f;
    s.b2 += (t.b2 - s.b2) * 0.5f;
    s.a1 += (t.a1 - s.a1) * 0.5f;
    s.a2 += (t.a2 - s.a2) * 0.5f;
    // Wet and the band gains are fixed for the whole block.
    gain[k] = wet_ * kBandGains[k];
  }
  for (int i = 0; i < count; ++i) {
    const float inL = left[i];
    const float inR = right[i];
    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < kBands; ++k) {
      Band& band = bands_[k];
      // Both channels share one coefficient set, but each has its own history.
      sumL += gain[k] * step(band.smoothed, band.left, inL);
      sumR += gain[k] * step(band.smoothed, band.right, inR);
    }
    left[i] = dry * inL + sumL;
    right[i] = dry * inR + sumR;
  }
}
