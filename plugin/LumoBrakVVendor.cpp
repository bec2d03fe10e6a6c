// The vendor-specific call: the mouse wheel some hosts send this way, and
// the side door of the maker's tools ('CrvX'): identity, skin, parameter
// labels and the test interface that walks, names and loads the presets.
// Everything the caller hands in is checked before it is used.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin/LumoBrakV.h"
#include "platform/vst2/AEffEditor.h"
#include "plugin/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "presets/PreferencesStore.h"
#include "soundmap/PresetId.h"

namespace {

constexpr VstInt32 fourCharacters(const char (&text)[5]) {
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

VstIntPtr LumoBrakV::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  if (editor != nullptr && index == kHostCall) {
    if (value != kWheel || !std::isfinite(opt)) return 0;
    return editor->onWheel(opt) ? 1 : 0;
  }
  if (index != kMakerCall) return 0;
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
      return copyText(ptr, getDisplayLabel(static_cast<int32_t>(value))) ? 1 : 0;
    default: return dispatch(index, value, ptr, opt);
  }
}

VstIntPtr LumoBrakV::setSkin(int32_t skin) {
  lumo::presets::preferencesStore().setValue(lumo::presets::kSkinPreferenceKey, juce::String(skin));
  if (ILumoBrakVEdit* edit = getEditorInterface()) edit->skinChanged();
  return 0;
}

int32_t LumoBrakV::nextPresetIndex(int32_t index) { return SoundMapSupportBase::nextPresetIndex(index); }

namespace {
// The position an identifier names when a preset is listed there.
std::optional<PresetPosition> listedPreset(int32_t id) {
  if (id < packPresetId(0, 0, 0)) return std::nullopt;
  const PresetPosition p = unpackPresetId(id);
  BankLibrary* library = lumo::plugin::processWideState().theBankLibrary;
  if (library == nullptr || library->presetRecordAt(p.bank, p.subBank, p.preset) == nullptr) return std::nullopt;
  return p;
}
}  // namespace

int32_t LumoBrakV::loadPresetAt(int32_t index) {
  const lumo::presets::LibraryLock lock;
  // An identifier that names no preset would otherwise wrap round to another.
  const std::optional<PresetPosition> p = listedPreset(index);
  if (!p) return 1;
  return selectPreset(p->bank, p->subBank, p->preset);
}

std::string LumoBrakV::presetNameAt(int32_t index) {
  const lumo::presets::LibraryLock lock;
  const std::optional<PresetPosition> p = listedPreset(index);
  return p ? presetName(p->bank, p->subBank, p->preset) : std::string();
}

float LumoBrakV::testTrace(void* pointer, float value) {
  if (selectorOf(value) != 1) return 0.0f;
  const char* text = static_cast<const char*>(pointer);
  const std::size_t length = text != nullptr ? strnlen(text, kTraceTextLimit) : 0;
  std::printf("\n Fonction Vendor Specific, invoke Function :fVal= %f PtrArg = %.*s", static_cast<double>(value),
              static_cast<int>(length), text != nullptr ? text : "");
  std::fflush(stdout);
  return 0.0f;
}

void LumoBrakV::synchronisePresetLibrary() {
  if (BankLibrary* library = lumo::plugin::processWideState().theBankLibrary) library->syncWithOtherInstances();
}
