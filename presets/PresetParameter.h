#pragma once
// One parameter of a bank file: a name and a value, both as text of fewer
// than 256 bytes (a number written as text, or any token of a preset file).

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::presets {

class PresetParameter {
 public:
  static constexpr std::size_t kMaxTextLength = 255;

  PresetParameter() = default;

  // -1 when the text is null or 256 bytes or longer (the old text stays).
  int32_t setName(const char* text);
  int32_t setValue(const char* text);

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }

 private:
  std::string name_;
  std::string value_;
};

}  // namespace lumo::presets
