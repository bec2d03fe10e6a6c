#pragma once
// The text primitives every text format of the library rests on, reading one
// byte at a time from a buffered stream: tokens (runs of the bytes '!' to 'z'),
// lines (ended by LF, CR, CR LF, a NUL byte or the end of the stream) and the
// number conversions of tokens and lines. A NUL byte is what the stream
// yields at its end, so the readers treat both alike.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::presets::text {

constexpr unsigned char kFirstTokenByte = '!';
constexpr unsigned char kLastTokenByte = 'z';
// Lines are kept up to this many bytes; the rest of a longer line is passed over.
constexpr std::size_t kLineCaptureLimit = 4096;

inline bool isTokenByte(unsigned char c) { return c >= kFirstTokenByte && c <= kLastTokenByte; }

struct TokenRead {
  std::size_t length = 0;      // bytes stored in the buffer (before the NUL)
  bool endedByNul = false;     // a NUL byte or the end of the stream ended the read
  bool truncated = false;      // the token was longer than the buffer could hold
};

// Skips bytes outside the token range, then copies the token into `buffer`
// (capacity >= 1) and terminates it. The byte that ends the token is consumed.
// A token longer than capacity - 1 bytes is cut; its remaining bytes are
// consumed so the next read starts after it.
TokenRead readTokenBytes(juce::InputStream& in, char* buffer, std::size_t capacity);

struct LineRead {
  std::string text;            // the line without its end, up to kLineCaptureLimit bytes
  std::size_t length = 0;      // the whole line's length
};

// Reads the rest of the current line and its line end, keeping up to
// `captureLimit` bytes of its text.
LineRead readLineBytes(juce::BufferedInputStream& in, std::size_t captureLimit = kLineCaptureLimit);

// The leading integer of a line: blanks skipped, an optional "-", decimal
// digits up to the first other byte; 0 without digits. Saturates at the
// 32-bit limits.
int32_t leadingInteger(const std::string& line);

// A token read as a decimal number the way the C library's atof reads it in
// the "C" locale (sign, digits, point, exponent, inf, nan); text that is no
// number gives 0. Values beyond the float range become infinities.
float decimalValue(const char* token);

// A decimal integer as "%d" reads it: leading white space skipped, optional
// sign, digits. False (and `out` unchanged) when there are no digits.
// Saturates at the 32-bit limits.
bool scanInteger(const char* text, int32_t& out);

}  // namespace lumo::presets::text
