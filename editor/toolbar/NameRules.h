#pragma once
// The names a user may give a bank, sub-bank or preset from the tool bar:
// 1 to 31 characters of A-Z a-z 0-9 & ( ) + - . _ (the library's folder
// and file names are made from them), and the boxes that refuse a rename.

#include <string>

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

inline constexpr const char* kRenameRefusedTitle = "Unable to rename";
inline constexpr const char* kInvalidNameMessage = "This name contains invalid characters";
inline constexpr const char* kNameTakenMessage = "This name is already taken. Please choose another one.";
inline constexpr const char* kFactoryRenameMessage = "You cannot rename factory presets";

}  // namespace lumo::editor
