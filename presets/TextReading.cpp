/*
 * Turns the bytes of a preset text stream into tokens, lines and numbers. Token and line reads
 * take one byte at a time and stop at a NUL byte, the stream's end mark. The integer readers share
 * accumulateDigits and saturate. decimalValue parses through a "C" locale created on first use and
 * kept for the process.
 */
#include "presets/TextReading.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace lumo::presets::text {
namespace {

// The "C" locale, so a host that sets a locale with a decimal comma does not
// change how preset files read.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

int32_t saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Digits from `p` with the given sign; stops growing once beyond 32 bits.
int32_t accumulateDigits(const char* p, bool negative) {
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Past 2^40, further digits are consumed but no longer added, so the int64 never overflows;
    // "99999999999" saturates to 2147483647.
    if (magnitude <= int64_t(1) << 40) magnitude = magnitude * 10 + (*p - '0');
  }
  return saturate(negative ? -magnitude : magnitude);
}

}  // namespace

TokenRead readTokenBytes(juce::InputStream& in, char* buffer, std::size_t capacity) {
  TokenRead result;
  buffer[0] = '\0';
  unsigned char c = 0;
  for (;;) {
    c = static_cast<unsigned char>(in.readByte());
    // A NUL before any token byte leaves an empty token.
    if (c == 0) {
      result.endedByNul = true;
      return result;
    }
    if (isTokenByte(c)) break;
  }
  while (isTokenByte(c)) {
    // One byte is kept for the terminating NUL: with capacity 4, "abcdef" stores "abc" and
    // consumes the rest.
    if (result.length + 1 < capacity) buffer[result.length++] = static_cast<char>(c);
    else result.truncated = true;
    c = static_cast<unsigned char>(in.readByte());
  }
  buffer[result.length] = '\0';
  result.endedByNul = (c == 0);
  return result;
}

LineRead readLineBytes(juce::BufferedInputStream& in, std::size_t captureLimit) {
  LineRead line;
  for (;;) {
    const char c = in.readByte();
    if (c == 0 || c == '\n') break;
    if (c == '\r') {
      // A CR followed by LF is one line end, and a lone CR ends the line too.
      if (in.peekByte() == '\n') in.readByte();
      break;
    }
    if (line.text.size() < captureLimit) line.text.push_back(c);
    ++line.length;
  }
  return line;
}

int32_t leadingInteger(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  // Only "-" is taken as a sign here, so "+5" gives 0.
  if (i < line.size() && line[i] == '-') {
    negative = true;
    ++i;
  }
  return accumulateDigits(line.c_str() + i, negative);
}

float decimalValue(const char* token) {
  const double value = strtod_l(token, nullptr, cLocale());
  // NaN stays NaN, so the callers' isfinite checks pass it over.
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

bool scanInteger(const char* text, int32_t& out) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  if (*p < '0' || *p > '9') return false;
  out = accumulateDigits(p, negative);
  return true;
}

}  // namespace lumo::presets::text
