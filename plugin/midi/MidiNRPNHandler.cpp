/*
 * Remembers the last RPN or NRPN chosen by controllers 98-101 and turns each data entry
 * (controller 6) into a listener call; choosing either kind clears the other.
 */
#include "plugin/midi/MidiNRPNHandler.h"

#include <algorithm>

bool MidiNRPNHandler::handleController(int controller, int value) {
  const auto byte = static_cast<int8_t>(value);
  switch (controller) {
    case 101: rpnMsb = byte; nrpnMsb = nrpnLsb = kNone; return true;
    case 100: rpnLsb = byte; nrpnMsb = nrpnLsb = kNone; return true;
    case 99: nrpnMsb = byte; rpnMsb = rpnLsb = kNone; return true;
    case 98: nrpnLsb = byte; rpnMsb = rpnLsb = kNone; return true;
    case 38: return true;
    case 6: break;
    default: return false;
  }
  // With no RPN chosen, entry goes out as NRPN msb*128+lsb (3 and 5 give 389); RPNs other than 0/0
  // are consumed.
  if (rpnMsb == kNone && rpnLsb == kNone) {
    if (!(nrpnMsb == kNone && nrpnLsb == kNone) && listener != nullptr)
      listener->onNrpn(nrpnMsb * 128 + nrpnLsb, value);
  } else if (rpnMsb == 0 && rpnLsb == 0 && listener != nullptr) {
    listener->onPitchBendRange(std::clamp(value, 0, 96));
  }
  return true;
}
