#pragma once
// Receives what the RPN/NRPN decoder makes of a run of controller messages.
class MidiNRPNListener {
 public:
  virtual ~MidiNRPNListener() = default;
  virtual void onNrpn(int number, int value) = 0;
  virtual void onPitchBendRange(int semitones) = 0;
};
