/*
 * The setters copy the given C string into an optional string, so reads never depend on the
 * caller's buffer; null unsets.
 */
#include "presets/PresetAttribute.h"

namespace lumo::presets {

void PresetAttribute::setName(const char* text) {
  name_ = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

void PresetAttribute::setValue(const char* text) {
  value_ = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace lumo::presets
