#pragma once
// Small pure helpers of the VST 2.4 host side.

#include <cstdint>
#include <string>

// "V" and the bytes of a vendor version from the most significant non-zero
// one down, separated by "." (2600 -> "V10.40"); "" for 0.
std::string VendorVersionText(std::uint32_t version);

// How many bytes a MIDI message with this status byte has (1 to 3); 0 for a
// byte that starts no message of at most four bytes (data bytes, system
// exclusive and its end).
std::uint32_t MidiMessageLength(unsigned char status);
