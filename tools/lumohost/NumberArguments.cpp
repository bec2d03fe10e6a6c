/*
 * Turns command-line text into bounded numbers. parseNumber does the strict parse and the range
 * check, and parseWholeNumber adds an integer check on top of it. The two option parsers fix the
 * ranges for --rate and --block and set the error message.
 */
#include "tools/lumohost/NumberArguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lumo::host {

bool parseNumber(const std::string& text, double low, double high, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  // Rejects trailing text such as "48k", magnitudes that set errno, inf or nan (which strtod
  // accepts) and anything outside [low, high].
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool parseWholeNumber(const std::string& text, int low, int high, int& value) {
  double parsed = 0.0;
  // Text such as "256.0" or "2.56e2" passes as 256, while "256.5" fails.
  if (!parseNumber(text, low, high, parsed) || parsed != std::floor(parsed)) return false;
  value = static_cast<int>(parsed);
  return true;
}

bool parseSampleRateOption(const std::string& text, double& rate, std::string& error) {
  if (parseNumber(text, 8000.0, 384000.0, rate)) return true;
  error = "--rate wants a sample rate from 8000 to 384000";
  return false;
}

bool parseBlockSizeOption(const std::string& text, int& block, std::string& error) {
  if (parseWholeNumber(text, 1, 8192, block)) return true;
  error = "--block wants a whole number of frames from 1 to 8192";
  return false;
}

}  // namespace lumo::host
