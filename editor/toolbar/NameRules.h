#pragma once
// The names a user may give a bank, sub-bank or preset from the tool bar:
// 1 to 31 characters of A-Z a-z 0-9 & ( ) + - . _ (the library's folder
// and file names are made from them), and the boxes that refuse a rename.

#include <string>

#include "presets/UniqueName.h"

namespace lumo::editor {

enum class NameCheck {
  Valid,
  // A character outside the allowed set, or no character at all: the user is told.
  InvalidCharacters,
  // 32 characters or more: refused without a word.
  TooLong,
};

inline constexpr int kMaxNameLength = 31;

NameCheck checkName(const std::string& text);

using lumo::presets::kRenameRefusedTitle;
inline constexpr const char* kInvalidNameMessage = "This name contains invalid characters";
// The library gives the same answer when it finds the name taken on disk.
using lumo::presets::kNameTakenMessage;
inline constexpr const char* kFactoryRenameMessage = "You cannot rename factory presets";

}  // namespace lumo::editor
