#pragma once
// A point of the formant filter's unit square: one of the five vowels with
// its five formant frequencies, or the listening cursor. Coordinates are
// atomics: the plug-in may move a point from any thread, the editor reads
// it from its own, the filter reads it at a block boundary.

#include <atomic>

class CFormantPoint {
 public:
  static constexpr int kFormants = 5;

  CFormantPoint() = default;
  CFormantPoint(const CFormantPoint&) = delete;
  CFormantPoint& operator=(const CFormantPoint&) = delete;

  // The editor's read: copies the coordinates and returns whether they
  // changed since its last read, clearing that mark.
  bool get(float& x, float& y);
  // The filter's read; leaves the editor's mark alone.
  void peek(float& x, float& y) const {
    x = x_.load(std::memory_order_relaxed);
    y = y_.load(std::memory_order_relaxed);
  }
  // Each coordinate is held to 0..1 (not a number gives 0); a coordinate
  // that changes marks the point for the editor.
  void set(float x, float y);
  void setX(float x);
  void setY(float y);
  void markChanged() { changed_.store(true, std::memory_order_relaxed); }

  // Vowel 0..4: A, E, I, O, U.
  void setVowelFormants(int vowel);
  float formant(int k) const { return formants_[k]; }

  static float limit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

 private:
  void store(std::atomic<float>& coordinate, float v);

  std::atomic<float> x_{0.5f};
  std::atomic<float> y_{0.5f};
  std::atomic<bool> changed_{true};
  float formants_[kFormants] = {};  // Hz
};
