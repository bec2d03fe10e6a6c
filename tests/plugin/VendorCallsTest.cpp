// The vendor-specific call through the host's dispatcher: the wheel, the
// maker's identity, version, skin and parameter labels, and the test
// interface walking, naming and loading the library's presets. Hostile
// numbers and null pointers answer 0 and change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "presets/PreferencesStore.h"
#include "soundmap/PresetId.h"
#include "tests/plugin/PresetLibraryFixture.h"
#include "tests/support/NonFiniteValues.h"

namespace {

// Four characters packed into one 32-bit code, the first in the top byte; the vendor-specific
// index that carries the maker's selectors in the float argument.
constexpr VstInt32 kMakerCall = ('C' << 24) | ('r' << 16) | ('v' << 8) | 'X';
constexpr VstInt32 kHostCall = ('s' << 24) | ('t' << 16) | ('C' << 8) | 'A';
constexpr VstIntPtr kWheel = ('W' << 24) | ('h' << 16) | ('e' << 8) | 'e';
using lumo::testing::kNaN;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Hands a float to the plug-in as its raw bit pattern in the integer argument: the 32 bits are
// copied unchanged, then sign-extended to VstIntPtr, so 2.75f travels as bits the plug-in reads
// back as 2.75f.
VstIntPtr floatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

class VendorSpecificTest : public lumo::testing::PresetLibraryPluginTest {
 protected:
  void SetUp() override {
    buildLibrary();
    plugin = make();
    ASSERT_NE(plugin, nullptr);
  }
  // The call as a host makes it, through the dispatcher.
  VstIntPtr call(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    AEffect* effect = plugin->getAeffect();
    return effect->dispatcher(effect, effVendorSpecific, index, value, ptr, opt);
  }
  // The selector travels as a float in `opt`; the table below shows it is truncated, so 0.75
  // answers like selector 0.
  VstIntPtr maker(float selector, VstIntPtr value = 0, void* ptr = nullptr) {
    return call(kMakerCall, value, ptr, selector);
  }
  std::string nameAt(VstIntPtr id) {
    // Pre-filled with 'x' so that a name written without a terminator gives a string far longer
    // than any real name, and the check on its length fails.
    char name[64];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(maker(14, id, name), 0);
    // A name has at most 31 characters plus its terminator.
    EXPECT_LT(std::strlen(name), 32u);
    return name;
  }

  std::unique_ptr<LumoBrakV> plugin;
};

TEST_F(VendorSpecificTest, AnswersTable) {
  struct Case {
    const char* what;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    VstIntPtr answer;
  };
  // Each case is sent with a null pointer, so no selector here has a buffer to write into.
  const std::vector<Case> cases = {
      {"identity", kMakerCall, 0, -1.0f, lumo::plugin::VendorCalls::kVendorIdentity},
      {"interface version", kMakerCall, 0, 0.0f, 14},
      {"selector truncated", kMakerCall, 0, 0.75f, 14},
      {"selector not a number", kMakerCall, 0, kNaN, 0},
      {"selector infinite", kMakerCall, 0, kInfinity, 0},
      {"selector beyond any integer", kMakerCall, 0, 1e20f, 0},
      {"unknown selector", kMakerCall, 0, 99.0f, 0},
      {"test value", kMakerCall, 0, 10.0f, 0},
      {"set test value answers it truncated", kMakerCall, floatBits(2.75f), 11.0f, 2},
      {"set test value of NaN", kMakerCall, floatBits(kNaN), 11.0f, 0},
      {"set test value beyond any integer", kMakerCall, floatBits(3e9f), 11.0f, 0},
      {"trace", kMakerCall, floatBits(1.0f), 15.0f, 0},
      {"wheel the editor does not use", kHostCall, kWheel, 1.0f, 0},
      {"host call that is no wheel", kHostCall, 7, 1.0f, 0},
      {"wheel of NaN", kHostCall, kWheel, kNaN, 0},
      {"another vendor's call", ('a' << 24) | ('b' << 16) | ('c' << 8) | 'd', 0, -1.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.index, c.value, nullptr, c.opt), c.answer) << c.what;
}

TEST_F(VendorSpecificTest, TheWalkVisitsEveryRealPresetOnceAndEndsBeforeAll) {
  std::vector<std::string> names;
  VstIntPtr id = -1;
  // The guard stops a walk that never answers -1 after 20 steps instead of looping forever.
  for (int guard = 0; guard < 20; ++guard) {
    id = maker(12, id);
    if (id == -1) break;
    names.push_back(nameAt(id));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Deep", "Sub", "Saw", "Glass"}));
  // Starting from -1 gives the first real preset; each answer is the next one, and -1 ends the
  // walk.
  EXPECT_EQ(maker(12, -1), packPresetId(0, 0, 0));
  EXPECT_EQ(maker(12, packPresetId(0, 0, 0)), packPresetId(0, 0, 1)) << "the second preset of sub-bank 0";
  // An identifier beyond every preset ends the walk, while one below every preset starts it from
  // the first.
  EXPECT_EQ(maker(12, std::numeric_limits<VstIntPtr>::max()), -1);
  EXPECT_EQ(maker(12, std::numeric_limits<VstIntPtr>::min()), packPresetId(0, 0, 0));
}

TEST_F(VendorSpecificTest, IdentifiersThatNameNoPresetGiveNoNameAndLoadNothing) {
  EXPECT_EQ(nameAt(packPresetId(1, 0, 0)), "Glass");
  EXPECT_EQ(nameAt(packPresetId(2, 1, 1)), "Glass") << "the All bank is named too";
  // Negative numbers, zero, small numbers, a bank that does not exist, a preset past its
  // sub-bank's end and the largest identifier: none names a preset, so each gives an empty name
  // and its load changes nothing.
  for (const VstIntPtr id : {VstIntPtr(-5), VstIntPtr(0), VstIntPtr(5), VstIntPtr(packPresetId(7, 0, 0)),
                             VstIntPtr(packPresetId(0, 0, 9)), std::numeric_limits<VstIntPtr>::max()}) {
    EXPECT_EQ(nameAt(id), "") << id;
    const std::string before = current(*plugin);
    EXPECT_EQ(maker(13, id), 0);
    EXPECT_EQ(current(*plugin), before) << "no other preset loaded in its place: " << id;
  }
  EXPECT_EQ(maker(14, packPresetId(0, 0, 0), nullptr), 0) << "no buffer: nothing written";

  EXPECT_EQ(maker(13, packPresetId(1, 0, 0)), 0);
  EXPECT_EQ(current(*plugin), "Pads/Lead/Glass");
  EXPECT_FLOAT_EQ(plugin->currentRecord()->volume, 0.4f);
}

TEST_F(VendorSpecificTest, LabelsAndSkinTakeOnlyWhatFits) {
  char label[64];
  std::memset(label, 'x', sizeof label);
  // The label is cut to 31 characters plus its terminator; the answer 1 means it was written.
  EXPECT_EQ(maker(25, 0, label), 1);
  EXPECT_EQ(std::string(label), std::string(plugin->editorServices().getDisplayLabel(0)).substr(0, 31));
  EXPECT_EQ(maker(25, 0, nullptr), 0);
  std::memset(label, 'x', sizeof label);
  // A parameter index past the table still answers 1, with an empty label.
  EXPECT_EQ(maker(25, 99999, label), 1);
  EXPECT_STREQ(label, "") << "no such parameter";
  // A value that needs more than 32 bits is refused outright and answers 0.
  EXPECT_EQ(maker(25, VstIntPtr(1) << 40, label), 0);

  auto& preferences = lumo::presets::preferencesStore();
  // The skin number is kept as text under the skin preference key; the "none" default shows
  // whether anything was stored.
  EXPECT_EQ(maker(5, 2), 0);
  EXPECT_EQ(preferences.getValue(lumo::presets::kSkinPreferenceKey, "none"), "2");
  EXPECT_EQ(maker(5, VstIntPtr(1) << 40), 0);
  EXPECT_EQ(preferences.getValue(lumo::presets::kSkinPreferenceKey, "none"), "2") << "out of range: not stored";
}

}  // namespace
