/*
 * Answers the vendor-specific call. A host's wheel message is passed to the open editor. The
 * maker's call code selects by opt among identity, interface version, skin and parameter label,
 * and any other selector falls through to the test interface's dispatch. A value that must be an
 * int32 is refused with 0 rather than wrapped.
 */
#include "plugin/vendor/VendorCalls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "presets/PreferencesStore.h"

namespace lumo::plugin {

namespace {

constexpr VstInt32 fourCharacters(const char (&text)[5]) {
  // Packs four characters with the first in the top byte.
  return (VstInt32(text[0]) << 24) | (VstInt32(text[1]) << 16) | (VstInt32(text[2]) << 8) | VstInt32(text[3]);
}

constexpr VstInt32 kHostCall = fourCharacters("stCA");
constexpr VstIntPtr kWheel = fourCharacters("Whee");
constexpr VstInt32 kMakerCall = fourCharacters("CrvX");

enum MakerSelector : int32_t {
  kIdentity = -1,
  kInterfaceVersion = 0,
  kSetSkin = 5,
  kParameterLabel = 25,
};
constexpr VstIntPtr kInterfaceVersionAnswer = 14;

// The longest text a trace prints from the caller's pointer.
constexpr std::size_t kTraceTextLimit = 256;

}  // namespace

VstIntPtr VendorCalls::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt, AEffEditor* editor) {
  if (editor != nullptr && index == kHostCall) {
    if (value != kWheel || !std::isfinite(opt)) return 0;
    return editor->onWheel(opt) ? 1 : 0;
  }
  if (index != kMakerCall) return 0;
  // opt truncates toward zero, so -1.5 selects the identity but -0.5 selects the interface
  // version.
  const std::optional<int32_t> selector = selectorOf(opt);
  if (!selector) return 0;
  switch (*selector) {
    case kIdentity: return kVendorIdentity;
    case kInterfaceVersion: return kInterfaceVersionAnswer;
    case kSetSkin:
      if (value < INT32_MIN || value > INT32_MAX) return 0;
      return setSkin(static_cast<int32_t>(value));
    case kParameterLabel:
      if (value < INT32_MIN || value > INT32_MAX) return 0;
      return copyText(ptr, program_.parameterTable().getLabel(static_cast<int32_t>(value))) ? 1 : 0;
    // dispatch checks opt again and answers 0 for selectors outside its own.
    default: return dispatch(index, value, ptr, opt);
  }
}

VstIntPtr VendorCalls::setSkin(int32_t skin) {
  lumo::presets::preferencesStore().setValue(lumo::presets::kSkinPreferenceKey, juce::String(skin));
  if (ILumoBrakVEdit* edit = program_.editor()) edit->skinChanged();
  return 0;
}

float VendorCalls::testTrace(void* pointer, float value) {
  // Only values from 1.0 up to just below 2.0 print; NaN and everything else return at once.
  if (selectorOf(value) != 1) return 0.0f;
  const char* text = static_cast<const char*>(pointer);
  const std::size_t length = text != nullptr ? strnlen(text, kTraceTextLimit) : 0;
  std::printf("\n Fonction Vendor Specific, invoke Function :fVal= %f PtrArg = %.*s", static_cast<double>(value),
              static_cast<int>(length), text != nullptr ? text : "");
  std::fflush(stdout);
  return 0.0f;
}

}  // namespace lumo::plugin
