#pragma once
// Receives the smoothed values of mapped controllers (normalised 0..1, or
// beyond when an assignment's range says so) and tells where a parameter
// stands before it starts to move. Audio thread.
class ControlMapHandler {
 public:
  virtual ~ControlMapHandler() = default;
  virtual void applyControlMapValue(int index, float value) = 0;
  virtual float controlMapStartValue(int index) = 0;
};
