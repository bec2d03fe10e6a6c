/*
 * Formats vendor version numbers as text and gives the byte length of a MIDI message from its
 * status byte.
 */
#include "torvalin/src/vst2/Vst2Texts.h"

std::string VendorVersionText(std::uint32_t version) {
  if (version == 0) return {};
  int top = 3;
  while (top > 0 && ((version >> (8 * top)) & 0xFF) == 0) --top;
  std::string text = "V";
  for (int byte = top; byte >= 0; --byte) {
    text += std::to_string((version >> (8 * byte)) & 0xFF);
    if (byte > 0) text += '.';
  }
  return text;
}

std::uint32_t MidiMessageLength(unsigned char status) {
  if (status < 0x80) return 0;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 2;
    case 0xF0: break;
    default: return 3;
  }
  switch (status) {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF0:
    case 0xF7: return 0;
    default: return 1;
  }
}
