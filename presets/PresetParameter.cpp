/*
 * Both setters share one bounded copy that refuses null or over-long text and then leaves the
 * field unchanged.
 */
#include "presets/PresetParameter.h"

#include <cstring>

namespace lumo::presets {
namespace {

int32_t assignBounded(std::string& field, const char* text) {
  if (text == nullptr) return -1;
  // strnlen stops after 256 bytes, so 256 or more bytes read as 256, which exceeds 255 and is
  // refused.
  const std::size_t length = strnlen(text, PresetParameter::kMaxTextLength + 1);
  if (length > PresetParameter::kMaxTextLength) return -1;
  field.assign(text, length);
  return 0;
}

}  // namespace

int32_t PresetParameter::setName(const char* text) { return assignBounded(name_, text); }

int32_t PresetParameter::setValue(const char* text) { return assignBounded(value_, text); }

}  // namespace lumo::presets
