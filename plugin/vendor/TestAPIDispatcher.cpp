/*
 * Turns the raw arguments of the vendor-specific call into checked values and routes them by
 * selector to the ITestAPI operations. The selector comes from opt, integers and floats travel in
 * value, answers come back packed into the call's integer result, and texts go out through the
 * caller's pointer.
 */
#include "plugin/vendor/TestAPIDispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The largest float below 2^31 and the smallest at or above -2^31: the floats
// whose truncation an int32 can hold.
constexpr float kAboveInt32 = 2147483648.0f;
constexpr float kBelowInt32 = -2147483648.0f;

// A float passes only when truncating it toward zero lands inside int32; NaN and infinities never
// pass.
bool fitsInt32(float value) { return std::isfinite(value) && value >= kBelowInt32 && value < kAboveInt32; }
}  // namespace

std::optional<int32_t> TestAPIDispatcher::selectorOf(float opt) {
  if (!fitsInt32(opt)) return std::nullopt;
  return static_cast<int32_t>(opt);
}

float TestAPIDispatcher::floatFromLowBits(VstIntPtr value) {
  // Only the low 32 bits matter: 0x3F800000 reads as 1.0f whatever the upper half of a 64-bit
  // value holds.
  const uint32_t bits = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

int32_t TestAPIDispatcher::identifierOf(VstIntPtr value) {
  // Clamped rather than cut to 32 bits, so 0x100000005 gives INT32_MAX instead of 5 and cannot
  // land on a small identifier.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

VstIntPtr TestAPIDispatcher::truncated(float value) {
  return fitsInt32(value) ? static_cast<VstIntPtr>(static_cast<int32_t>(value)) : 0;
}

VstIntPtr TestAPIDispatcher::bitsOf(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool TestAPIDispatcher::copyText(void* pointer, const std::string& text) {
  if (pointer == nullptr) return false;
  const std::size_t length = std::min(text.size(), kCopiedTextSize - 1);
  std::memcpy(pointer, text.data(), length);
  static_cast<char*>(pointer)[length] = '\0';
  return true;
}

VstIntPtr TestAPIDispatcher::dispatch(VstInt32 index, VstIntPtr value, void* pointer, float opt) {
  const std::optional<int32_t> selector = selectorOf(opt);
  if (!selector) return 0;
  switch (*selector) {
    case kGetTestValue: return bitsOf(getTestValue(pointer));
    case kSetTestValue: {
      const float f = floatFromLowBits(value);
      setTestValue(pointer, f);
      return truncated(f);
    }
    case kNextPresetIndex: return nextPresetIndex(identifierOf(value));
    // The load's own result is dropped, and the caller always gets 0.
    case kLoadPresetAt: loadPresetAt(identifierOf(value)); return 0;
    case kPresetNameAt: copyText(pointer, presetNameAt(identifierOf(value))); return 0;
    case kTestTrace: return bitsOf(testTrace(pointer, floatFromLowBits(value)));
    default: return 0;
  }
}
