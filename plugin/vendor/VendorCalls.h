#pragma once
// The vendor-specific call: the mouse wheel some hosts send this way, and the
// side door of the maker's tools ('CrvX'): identity, skin, parameter labels
// and the test interface that walks, names and loads the presets (the walk,
// load and name by packed identifier are the sound map's own). Everything
// the caller hands in is checked before it is used.

#include <cstdint>
#include <string>

#include "platform/vst2/AEffEditor.h"
#include "plugin/api/ISoundMapSupport.h"
#include "plugin/sound/LiveProgram.h"
#include "plugin/vendor/TestAPIDispatcher.h"

namespace lumo::plugin {

class VendorCalls final : public TestAPIDispatcher {
 public:
  // What the maker's tools recognise the plug-in by (selector -1).
  static constexpr VstIntPtr kVendorIdentity = ('L' << 24) | ('u' << 16) | ('V' << 8) | '2';

  // `presets`: the sound map's door to the library, whose walk, load and
  // name the test interface shares.
  VendorCalls(LiveProgram& program, ISoundMapSupport& presets) : program_(program), presets_(presets) {}

  // The call as the host makes it; `editor` (null when none) takes the wheel.
  // Anything not understood answers 0.
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt, AEffEditor* editor);
  // Stores the skin preference and tells the editor. Answers 0.
  VstIntPtr setSkin(int32_t skin);

  // ---- The test interface ----
  bool isEnabled() override { return true; }
  float getTestValue(void* pointer) override { return 0.0f; }
  bool setTestValue(void* pointer, float value) override { return true; }
  // The walk visits only presets that exist.
  int32_t nextPresetIndex(int32_t index) override { return presets_.nextPresetIndex(index); }
  // Loads the preset the identifier names; one that names none loads nothing.
  int32_t loadPresetAt(int32_t index) override { return presets_.loadPresetAt(index); }
  // "" when the identifier names no preset.
  std::string presetNameAt(int32_t index) override { return presets_.presetNameAt(index); }
  // Prints the caller's text (at most 256 bytes) when the value's selector is 1.
  float testTrace(void* pointer, float value) override;

 private:
  LiveProgram& program_;
  ISoundMapSupport& presets_;
};

}  // namespace lumo::plugin
