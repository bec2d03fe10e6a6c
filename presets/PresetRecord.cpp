/*
 * Holds a preset's name and its owned parameter and attribute lists. Adders ignore null, and
 * indexed getters return null out of range. Attribute text is split at '=' and kept only once per
 * exact name.
 */
#include "presets/PresetRecord.h"

#include <cstring>

namespace lumo::presets {

int32_t PresetRecord::setName(const char* text) {
  if (text == nullptr) return -1;
  name_ = text;
  return 0;
}

void PresetRecord::addParameter(std::unique_ptr<PresetParameter> parameter) {
  if (parameter) parameters_.push_back(std::move(parameter));
}

PresetParameter* PresetRecord::parameterAt(int32_t i) const {
  if (i < 0 || i >= parameterCount()) return nullptr;
  return parameters_[static_cast<std::size_t>(i)].get();
}

int32_t PresetRecord::addAttributeText(const char* text) {
  if (text == nullptr) return -1;
  // Split at the first '=': "a=b=c" gives the name "a" and the value "b=c".
  const char* equals = std::strchr(text, '=');
  if (equals == nullptr) return -1;
  const std::string attributeName(text, static_cast<std::size_t>(equals - text));
  // A repeated name returns 0 without any change, so the first value read wins.
  if (hasAttribute(attributeName.c_str())) return 0;
  auto attribute = std::make_unique<PresetAttribute>();
  attribute->setName(attributeName.c_str());
  attribute->setValue(equals + 1);
  attributes_.push_back(std::move(attribute));
  return 0;
}

bool PresetRecord::hasAttribute(const char* attributeName) const {
  if (attributeName == nullptr) return false;
  // Attributes with unset names never match, and the comparison is exact and case-sensitive.
  for (const auto& attribute : attributes_)
    if (attribute->name() != nullptr && std::strcmp(attribute->name(), attributeName) == 0) return true;
  return false;
}

PresetAttribute* PresetRecord::attributeAt(int32_t i) const {
  if (i < 0 || i >= attributeCount()) return nullptr;
  return attributes_[static_cast<std::size_t>(i)].get();
}

}  // namespace lumo::presets
