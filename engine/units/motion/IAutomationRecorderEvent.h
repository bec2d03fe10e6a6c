#pragma once
// Events of a motion-recorder track to its owner: a recording pass started,
// and a recording pass ended at a position of -1..1 (its new stop marker).

class IAutomationRecorderEvent {
 public:
  virtual void recordingStarted(int track) = 0;
  virtual void recordingStopped(int track, int parameter, int slot, float position) = 0;

 protected:
  ~IAutomationRecorderEvent() = default;
};
