#include "editor/toolbar/NameRules.h"

#include <cstddef>
#include <cstring>

namespace lumo::editor {

namespace {
bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::strchr("&()+-._", c) != nullptr;
}
}  // namespace

NameCheck checkName(const std::string& text) {
  // A text cut at an embedded NUL counts only up to it, as the plug-in stores names.
  const std::string name = text.c_str();
  constexpr std::size_t kWalked = kMaxNameLength + 1;
  if (name.size() > kWalked) return NameCheck::TooLong;
  // Characters are looked at in order, so a 32-character text with a bad
  // character among them is told about it; one of good characters is not.
  for (std::size_t i = 0; i < kWalked; ++i) {
    if (i == name.size()) return i > 0 ? NameCheck::Valid : NameCheck::InvalidCharacters;
    if (!isNameCharacter(name[i])) return NameCheck::InvalidCharacters;
  }
  return NameCheck::TooLong;
}

}  // namespace lumo::editor
