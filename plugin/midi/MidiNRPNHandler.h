#pragma once
// Decodes registered and non-registered parameter numbers (RPN/NRPN) out of a
// stream of control changes: controllers 98-101 select a number, 6 enters a
// value, 38 is consumed. RPN 0/0 is the pitch-bend sensitivity. Audio thread
// only; the state is four bytes.

#include <cstdint>

#include "plugin/midi/MidiNRPNListener.h"

class MidiNRPNHandler {
 public:
  explicit MidiNRPNHandler(MidiNRPNListener* listener) : listener(listener) {}

  // True when the controller belongs to the protocol and is consumed.
  bool handleController(int controller, int value);

 protected:
  MidiNRPNListener* listener;

 private:
  static constexpr int8_t kNone = 127;
  int8_t rpnMsb = kNone;
  int8_t rpnLsb = kNone;
  int8_t nrpnMsb = kNone;
  int8_t nrpnLsb = kNone;
};
