#pragma once
// Numbers given on the command lines of our hosts.

#include <string>

namespace lumo::host {

// The whole text is one finite number within [low, high].
bool parseNumber(const std::string& text, double low, double high, double& value);
// The same, for a whole number.
bool parseWholeNumber(const std::string& text, int low, int high, int& value);

// The options every host shares; false with a message in error.
bool parseSampleRateOption(const std::string& text, double& rate, std::string& error);
bool parseBlockSizeOption(const std::string& text, int& block, std::string& error);

}  // namespace lumo::host
