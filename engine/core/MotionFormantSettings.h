#pragma once
// The settings of the motion recorder's four tracks, as the plug-in sends
// them. Each value is one atomic, so any thread may write it and the render
// thread reads it at a block boundary without a data race. The recorder
// reads its settings from here; the formant filter keeps its own, in the
// same way (engine/units/formant/FormantFilter.h).

#include <atomic>
#include <cstdint>

struct MotionTrackSettings {
  std::atomic<float*> curve{nullptr};  // 384 points owned by the program record
  std::atomic<float> startMarker{-1.0f};
  std::atomic<float> stopMarker{1.0f};
  std::atomic<float> loop{0.0f};
  std::atomic<int32_t> quantizeSteps{0};  // 0 = off
  std::atomic<float> speed{0.0f};
  std::atomic<float> read{0.0f};
  std::atomic<float> recordArm{0.0f};
  std::atomic<float> amount{0.0f};
  std::atomic<int32_t> historyGeneration{0};  // raised each time the play history is cleared
};

struct MotionFormantSettings {
  static constexpr int kTracks = 4;

  MotionTrackSettings tracks[kTracks];
  std::atomic<float> recorderOn{0.0f};
  std::atomic<int32_t> lastRecordedIndex{-1};  // last parameter change offered to the recorder
  std::atomic<float> lastRecordedValue{0.0f};
};
