#include "engine/units/formant/FormantFilter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include "engine/dsp/MathConstants.h"

namespace {

// Starting places of the vowels A, E, I, O, U.
constexpr float kVowelPlaces[CFormantFilter::kVowels][2] = {
    {0.5f, 0.1f}, {0.7f, 0.3f}, {0.6f, 0.7f}, {0.4f, 0.7f}, {0.3f, 0.3f}};
constexpr float kWeightGlide = 0.9f;  // per block
constexpr int kKernelPower = 32;

bool validVoice(int voice) { return voice >= 0 && voice < lumo::engine::kMaxVoices; }

// (1 - D + 1e-18)^32 + 1e-18 for a squared distance D (even power: a vowel
// more than a distance of 1 away weighs again).
double kernel(double squaredDistance) {
  double w = 1.0 - squaredDistance + 1e-18;
  for (int p = 1; p < kKernelPower; p *= 2) w *= w;
  w += 1e-18;
  return std::fabs(w) > 1e-27 ? w : 0.0;
}

}  // namespace

CFormantFilter::CFormantFilter() {
  for (int j = 0; j < kVowels; ++j) {
    vowels_[j].set(kVowelPlaces[j][0], kVowelPlaces[j][1]);
    vowels_[j].setVowelFormants(j);
  }
  cursor_.set(0.5f, 0.5f);
}

void CFormantFilter::setSampleRate(float sampleRate) {
  if (!(std::isfinite(sampleRate) && sampleRate > 0.0f)) return;
  sampleRate_ = sampleRate;
  bank_.setSampleRate(sampleRate);
}

// ---- Settings ----

void CFormantFilter::setOn(int32_t on) {
  on_.store(on, std::memory_order_relaxed);
  // The editor redraws the map in its new state.
  for (CFormantPoint& vowel : vowels_) vowel.markChanged();
  cursor_.markChanged();
}

float CFormantFilter::distanceFromCentre(float x, float y) {
  const float dx = x - 0.5f;
  const float dy = y - 0.5f;
  return std::sqrt(dx * dx + dy * dy);
}

void CFormantFilter::cursorMoved() {
  // The editor sees the move at once; the render thread takes the requested
  // place at its next block, so a rotation running at the same time cannot
  // overwrite it.
  const float x = requestedX_.load(std::memory_order_relaxed);
  const float y = requestedY_.load(std::memory_order_relaxed);
  cursor_.set(x, y);
  radius_.store(distanceFromCentre(x, y), std::memory_order_relaxed);
  cursorRequested_.store(true, std::memory_order_release);
}

void CFormantFilter::setPoint(int index, float x, float y) {
  if (index < kVowels) {
    point(index).set(x, y);
    return;
  }
  requestedX_.store(CFormantPoint::limit(x), std::memory_order_relaxed);
  requestedY_.store(CFormantPoint::limit(y), std::memory_order_relaxed);
  cursorMoved();
}

void CFormantFilter::setPointX(int index, float x) {
  if (index < kVowels) {
    point(index).setX(x);
    return;
  }
  requestedX_.store(CFormantPoint::limit(x), std::memory_order_relaxed);
  cursorMoved();
}

void CFormantFilter::setPointY(int index, float y) {
  if (index < kVowels) {
    point(index).setY(y);
    return;
  }
  requestedY_.store(CFormantPoint::limit(y), std::memory_order_relaxed);
  cursorMoved();
}

void CFormantFilter::setWet(float value) { wet_.store(CFormantPoint::limit(value), std::memory_order_relaxed); }

void CFormantFilter::setResonance(float value) {
  resonance_.store(CFormantPoint::limit(value), std::memory_order_relaxed);
}

void CFormantFilter::setLfoRate(float value) {
  lfoRate_.store(std::isfinite(value) ? value : 0.0f, std::memory_order_relaxed);
}

void CFormantFilter::setLfoOn(float value) { lfoOn_.store(value > 0.5f, std::memory_order_relaxed); }

bool CFormantFilter::getPoint(int index, float& x, float& y) { return point(index).get(x, y); }

// ---- Modulation inputs ----

CFormantFilter::Inputs* CFormantFilter::inputsOf(int kind) {
  return kind == kInputX ? inputsX_ : kind == kInputY ? inputsY_ : nullptr;
}

int CFormantFilter::connectInput(int kind, SignalPort* port, int voice, int sourceId) {
  Inputs* inputs = inputsOf(kind);
  if (inputs == nullptr || !validVoice(voice)) return 1;
  return inputs[voice].connect(port, sourceId);
}

void CFormantFilter::disconnectInput(int kind, int voice, int sourceId) {
  Inputs* inputs = inputsOf(kind);
  if (inputs != nullptr && validVoice(voice)) inputs[voice].disconnect(sourceId);
}

// ---- Rendering ----

void CFormantFilter::startNewSound() {
  takeSettings();
  // The bands tuned to the cursor at once (no voice sounds to move it): the
  // vowel weights, then the bands' coefficients, take their targets.
  float x, y;
  cursor_.peek(x, y);
  tuneBands(x, y);
  std::copy(std::begin(rawWeights_), std::end(rawWeights_), std::begin(smoothedWeights_));
  tuneBands(x, y);
  bank_.startNewSound();
}

void CFormantFilter::takeSettings() {
  bank_.setWet(wet_.load(std::memory_order_relaxed));
  const float resonance = resonance_.load(std::memory_order_relaxed);
  if (resonance != kNotSet) bank_.setResonance(resonance);
  const float rate = lfoRate_.load(std::memory_order_relaxed);
  if (rate != appliedLfoRate_) {
    appliedLfoRate_ = rate;
    const double angle = std::fmod(double(rate) * kRotationPerRate, lumo::engine::kTwoPi);
    cosine_ = float(std::cos(angle));
    sine_ = float(std::sin(angle));
  }
  // A cursor request is rare: a plain load tells, without the locked exchange each block.
  if (cursorRequested_.load(std::memory_order_relaxed) && cursorRequested_.exchange(false, std::memory_order_acquire)) {
    const float x = requestedX_.load(std::memory_order_relaxed);
    const float y = requestedY_.load(std::memory_order_relaxed);
    cursor_.set(x, y);
    radius_.store(distanceFromCentre(x, y), std::memory_order_relaxed);
  }
}

void CFormantFilter::rotateCursor() {
  // The cursor turns around the centre and stays on its circle.
  float x, y;
  cursor_.peek(x, y);
  float bx = x - 0.5f;
  float by = y - 0.5f;
  const float rx = cosine_ * bx - sine_ * by;
  const float ry = sine_ * bx + cosine_ * by;
  const float d = std::sqrt(rx * rx + ry * ry);
  const float e = d == 0.0f ? 1.0f : radius_.load(std::memory_order_relaxed) / d;
  cursor_.set(e * rx + 0.5f, e * ry + 0.5f);
  cursor_.peek(x, y);
  radius_.store(distanceFromCentre(x, y), std::memory_order_relaxed);
}

void CFormantFilter::tuneBands(float mx, float my) {
  double weights[kVowels];
  double sum = 0.0;
  for (int j = 0; j < kVowels; ++j) {
    float vx, vy;
    vowels_[j].peek(vx, vy);
    const double dx = double(mx) - vx;
    const double dy = double(my) - vy;
    weights[j] = kernel(dy * dy + dx * dx);
    sum += weights[j];
  }
  for (int j = 0; j < kVowels; ++j) {
    rawWeights_[j] = float(weights[j] / sum);
    smoothedWeights_[j] += (rawWeights_[j] - smoothedWeights_[j]) * kWeightGlide;
  }
  for (int k = 0; k < CFormantBank::kBands; ++k) {
    float centre = 0.0f;
    for (int j = 0; j < kVowels; ++j) centre += smoothedWeights_[j] * vowels_[j].formant(k);
    bank_.setCentre(k, centre);
  }
}

void CFormantFilter::render(float* left, float* right, int count, int voiceCount, int soundingVoices) {
  takeSettings();
  float x, y;
  if (!isOn()) {
    // The bus and the filter's state stay untouched.
    cursor_.peek(x, y);
    radius_.store(distanceFromCentre(x, y), std::memory_order_relaxed);
    return;
  }
  if (lfoOn_.load(std::memory_order_relaxed)) rotateCursor();
  cursor_.peek(x, y);
  float mx = x, my = y;
  if (soundingVoices > 0) {
    const int voices = std::clamp(voiceCount, 0, lumo::engine::kMaxVoices);
    mx = CFormantPoint::limit(x + lumo::engine::averageOverVoices(inputsX_, voices, soundingVoices));
    my = CFormantPoint::limit(y + lumo::engine::averageOverVoices(inputsY_, voices, soundingVoices));
  }
  modulatedX_ = mx;
  modulatedY_ = my;
  tuneBands(mx, my);
  bank_.process(left, right, count);
}
