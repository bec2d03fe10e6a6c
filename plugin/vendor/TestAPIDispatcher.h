#pragma once
// The test interface of the vendor-specific call: seven operations the
// maker's tools use to query the plug-in and to walk, name and load the
// presets of the library, and the mapping of a selector (the call's float
// argument) to them. Every value from the caller is checked before it is
// used: a selector that is no number names nothing, a pointer may be null,
// a float read from the call's value may be anything.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/vst2/VstInterface.h"

// No virtual destructor: nobody deletes the plug-in through this interface.
class ITestAPI {
 public:
  virtual bool isEnabled() = 0;
  virtual float getTestValue(void* pointer) = 0;
  virtual bool setTestValue(void* pointer, float value) = 0;
  // The preset identifier after `index` in library order; -1 after the last.
  virtual int32_t nextPresetIndex(int32_t index) = 0;
  virtual int32_t loadPresetAt(int32_t index) = 0;
  // "" when the identifier names no preset.
  virtual std::string presetNameAt(int32_t index) = 0;
  virtual float testTrace(void* pointer, float value) = 0;

 protected:
  ~ITestAPI() = default;
};

class TestAPIDispatcher : public ITestAPI {
 public:
  enum Selector : int32_t {
    kGetTestValue = 10,
    kSetTestValue = 11,
    kNextPresetIndex = 12,
    kLoadPresetAt = 13,
    kPresetNameAt = 14,
    kTestTrace = 15,
  };
  // Texts copied into the caller's buffer: at most 31 bytes and a NUL.
  static constexpr std::size_t kCopiedTextSize = 32;

  // Runs the operation the selector (opt truncated) names; 0 for others.
  VstIntPtr dispatch(VstInt32 index, VstIntPtr value, void* pointer, float opt);

  // ---- Checked conversions of the call's arguments ----
  // opt truncated to an integer, or nothing when it is no number in range.
  static std::optional<int32_t> selectorOf(float opt);
  // The low 32 bits of the value read as a float.
  static float floatFromLowBits(VstIntPtr value);
  // The value held to the range of a preset identifier.
  static int32_t identifierOf(VstIntPtr value);
  // A float truncated to an integer; 0 for one that is no number in range.
  static VstIntPtr truncated(float value);
  // The 32 bits of a float, as an integer.
  static VstIntPtr bitsOf(float value);
  // Copies at most 31 bytes of `text` and a NUL into `pointer`; false (and
  // nothing written) for a null pointer.
  static bool copyText(void* pointer, const std::string& text);

 protected:
  ~TestAPIDispatcher() = default;
};
