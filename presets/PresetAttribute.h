#pragma once
// One attribute of a preset, a name and a value written as name=value in the
// preset's text file. Both are unset (null) until given.

#include <optional>
#include <string>

namespace lumo::presets {

class PresetAttribute {
 public:
  PresetAttribute() = default;

  // Replaces the text with a copy of `text`; null unsets it.
  void setName(const char* text);
  void setValue(const char* text);

  // The text, or null while unset.
  const char* name() const { return name_ ? name_->c_str() : nullptr; }
  const char* value() const { return value_ ? value_->c_str() : nullptr; }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> value_;
};

}  // namespace lumo::presets
