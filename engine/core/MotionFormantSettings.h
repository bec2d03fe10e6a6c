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
  std::atomic<float> loop{1.0f};
  std::atomic<int32_t> quantizeSteps{0};  // 0 = off
  std::atomic<float> speed{0.5f};         // the setting 0..1; 0.5 plays at the recorded speed
  std::atomic<float> read{1.0f};
  std::atomic<float> recordArm{0.0f};
  std::atomic<int32_t> armRequests{0};    // raised by every arm setting: an event, not a level
  std::atomic<float> amount{1.0f};
  std::atomic<int32_t> historyGeneration{0};  // raised each time the play history is cleared
  // Raised after each store of the curve, markers, loop, quantize, speed or
  // amount: while it stays the same the render thread has nothing to take.
  std::atomic<uint32_t> changes{0};
};

struct MotionFormantSettings {
  static constexpr int kTracks = 4;

  MotionTrackSettings tracks[kTracks];
  // Raised after any track's changes, armRequests or historyGeneration: while
  // it stays the same the render thread need not look at the tracks'.
  std::atomic<uint32_t> trackChanges{0};
  std::atomic<float> recorderOn{0.0f};
  std::atomic<int32_t> lastRecordedIndex{-1};  // last parameter change offered to the recorder
  std::atomic<float> lastRecordedValue{0.0f};
  // Every parameter below 100 keeps its latest offered value and the number
  // of its latest offer, so the render thread takes the changes since the
  // last block in the order they were made, from any number of threads.
  static constexpr int kOfferedParameters = 100;
  std::atomic<float> offeredValue[kOfferedParameters] = {};
  std::atomic<uint32_t> offeredSequence[kOfferedParameters] = {};
  std::atomic<uint32_t> offerCounter{0};
  // Raised after each offer is stored: while it stays the same the render
  // thread has nothing new to look for.
  std::atomic<uint32_t> publishedOffers{0};
};
