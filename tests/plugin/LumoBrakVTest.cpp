// The plug-in object as the host meets it: identity answers, capabilities,
// pins, parameters, instance bookkeeping and construction failures. The
// object is built in-process here; loading the shared object through a host
// is covered by the tools tests.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/LumoBrakVEdit.h"
#include "platform/juce/GuiToolkit.h"
#include "plugin/LumoBrakV.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/PresetFileSettings.h"
#include "tests/support/PluginTestAccess.h"
#include "tests/support/PluginFixture.h"

namespace {

using lumo::testing::FakeHost;
using LumoBrakVTest = lumo::testing::PluginTest;

// Setting FakeHost::versionAnswer to 0 makes the fake host answer the version query with zero. The
// factory must then return null and leave the process-wide instance count at zero, so a refused
// instance is never counted.
TEST_F(LumoBrakVTest, HostWithoutVersionGetsNoInstance) {
  FakeHost::versionAnswer = 0;
  EXPECT_EQ(createEffectInstance(&FakeHost::callback), nullptr);
  EXPECT_EQ(lumo::plugin::processWideState().instanceCount, 0);
}

TEST_F(LumoBrakVTest, EffectRecordDescribesTheInstrument) {
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  const AEffect* e = plugin->getAeffect();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(e->numParams, 48);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  // The unique ID packs three characters into one integer: 'L' in bits 16 to 23, 'U' in bits 8 to
  // 15 and 'J' in bits 0 to 7, which gives 0x4C554A.
  EXPECT_EQ(e->uniqueID, ('L' << 16) | ('U' << 8) | 'J');
  EXPECT_TRUE(e->flags & effFlagsCanReplacing);
  EXPECT_TRUE(e->flags & effFlagsCanMono);
  EXPECT_TRUE(e->flags & effFlagsProgramChunks);
  EXPECT_TRUE(e->flags & effFlagsHasEditor);
  // Four capability flags must be set and effFlagsIsSynth must be clear.
  EXPECT_FALSE(e->flags & effFlagsIsSynth);
}

TEST_F(LumoBrakVTest, IdentityAnswers) {
  auto plugin = make();
  char text[256];
  ASSERT_TRUE(plugin->getEffectName(text));
  EXPECT_STREQ(text, "Lumo V2 Efx 64");
  ASSERT_TRUE(plugin->getProductString(text));
  EXPECT_STREQ(text, "Lumo V2 Efx 64");
  ASSERT_TRUE(plugin->getVendorString(text));
  EXPECT_STREQ(text, "Corvane");
  EXPECT_EQ(plugin->getVendorVersion(), 2600);
  // Passing null pointers to the MIDI program queries checks that they answer -1 without touching
  // their arguments. getParameterProperties likewise refuses with a null pointer.
  EXPECT_FLOAT_EQ(plugin->getVu(), 0.5f);
  EXPECT_EQ(plugin->getCurrentMidiProgram(0, nullptr), -1);
  EXPECT_EQ(plugin->getMidiProgramName(0, nullptr), -1);
  EXPECT_FALSE(plugin->getParameterProperties(0, nullptr));
}

TEST_F(LumoBrakVTest, CanDoTable) {
  auto plugin = make();
  struct Case {
    const char* text;
    VstInt32 answer;
  } cases[] = {
      {"receiveVstEvents", 1},
      {"receiveVstMidiEvent", 1},
      {"midiProgramNames", 1},
      {"1in2out", 1},
      {"hasCockosViewAsConfig", VstInt32(0xBEEF0000u)},
      {"receiveVstTimeInfo", -1},
      {"ReceiveVstEvents", -1},
      {"", -1},
  };
  // Each text is copied into a std::string because canDo takes a mutable char pointer.
  // "ReceiveVstEvents" differs from an accepted text only in its first letter and gets -1, so
  // matching is case-sensitive. The empty text and null both answer -1.
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(plugin->canDo(text.data()), c.answer) << c.text;
  }
  EXPECT_EQ(plugin->canDo(nullptr), -1);
}

TEST_F(LumoBrakVTest, OutputPins) {
  auto plugin = make();
  for (int pin = 0; pin < 2; ++pin) {
    VstPinProperties p{};
    ASSERT_TRUE(plugin->getOutputProperties(pin, &p));
    // Labels count from one, so pin 0 is "lumobrak v 1" and pin 1 is "lumobrak v 2".
    EXPECT_EQ(std::string(p.label), "lumobrak v " + std::to_string(pin + 1));
    EXPECT_TRUE(p.flags & kVstPinIsActive);
    EXPECT_TRUE(p.flags & kVstPinIsStereo);
  }
  VstPinProperties untouched{};
  // The 0x5A pattern fills every byte, so any write by the two rejected calls would show up in the
  // memcmp that follows.
  std::memset(&untouched, 0x5A, sizeof untouched);
  VstPinProperties copy = untouched;
  EXPECT_FALSE(plugin->getOutputProperties(2, &copy));
  EXPECT_FALSE(plugin->getOutputProperties(-1, &copy));
  EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
}

TEST_F(LumoBrakVTest, HostParametersHaveNamesAndDefaultValues) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  struct Case {
    int index;
    const char* name;
    float value;
  } cases[] = {{0, "Volume", 0.5f}, {1, "Glide", 0.5f}, {12, "Bend", 0.5f}, {13, "Mod", 0.0f},
               {26, "defCutOff", 0.5f}, {47, "VocQ", 0.5f}};
  for (const auto& c : cases) {
    char name[64] = {};
    // The name buffer starts zeroed, while label and display start as "x". The checks can then see
    // those two were overwritten with " " and "".
    e->dispatcher(e, effGetParamName, c.index, 0, name, 0.0f);
    EXPECT_STREQ(name, c.name) << c.index;
    EXPECT_FLOAT_EQ(e->getParameter(e, c.index), c.value) << c.index;
    char label[64] = "x";
    e->dispatcher(e, effGetParamLabel, c.index, 0, label, 0.0f);
    EXPECT_STREQ(label, " ");
    char display[64] = "x";
    e->dispatcher(e, effGetParamDisplay, c.index, 0, display, 0.0f);
    EXPECT_STREQ(display, "");
  }
  // Every host name fits the host's buffer and is terminated.
  for (int i = 0; i < 48; ++i) {
    char name[kVstParamNameBufferLen + 8];
    // Filling with 'Z' leaves no terminator except the one the dispatcher writes. A length below
    // kVstParamNameBufferLen shows the name ended inside the host's buffer, and the eight spare
    // bytes let an overlong name show as a length at or past the limit.
    std::memset(name, 'Z', sizeof name);
    e->dispatcher(e, effGetParamName, i, 0, name, 0.0f);
    EXPECT_LT(std::strlen(name), size_t(kVstParamNameBufferLen)) << i;
    EXPECT_GT(std::strlen(name), 0u) << i;
  }
}

TEST_F(LumoBrakVTest, OutOfRangeQueriesWriteNothingHarmful) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  // The indices fall on both sides of the valid range 0 to 47, including one far below it.
  for (int index : {-1, 48, 1000, -100000}) {
    char name[64] = "unchanged";
    e->dispatcher(e, effGetParamName, index, 0, name, 0.0f);
    // Leaving the buffer as it was and writing an empty string are both accepted.
    EXPECT_TRUE(std::strcmp(name, "unchanged") == 0 || name[0] == '\0') << index;
    EXPECT_FLOAT_EQ(e->getParameter(e, index), 0.0f);
    e->setParameter(e, index, 0.3f);  // must not write anywhere
  }
  // Parameter 0 still holds its default 0.5 after the rejected writes, so none of them landed on
  // it.
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.5f);
}

TEST_F(LumoBrakVTest, ParameterChangesLandInTheRecord) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  e->setParameter(e, 26, 0.25f);
  EXPECT_FLOAT_EQ(e->getParameter(e, 26), 0.25f);
  // Index 26, named "defCutOff", is the record's cutoff field, so a host write shows through
  // currentRecord.
  EXPECT_FLOAT_EQ(plugin->currentRecord()->cutoff, 0.25f);
}

TEST_F(LumoBrakVTest, ProgramNameIsCutToTheHostBuffer) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  char name[64] = {};
  e->dispatcher(e, effGetProgramName, 0, 0, name, 0.0f);
  EXPECT_STREQ(name, "defaut");
  std::string longName(80, 'n');
  e->dispatcher(e, effSetProgramName, 0, 0, longName.data(), 0.0f);
  char buffer[kVstMaxProgNameLen + 8];
  std::memset(buffer, 'Z', sizeof buffer);
  // After an 80-character name is set, reading it into a 'Z'-filled buffer must give
  // kVstMaxProgNameLen - 1 characters and a terminator. This shows the name was cut to fit a
  // buffer of kVstMaxProgNameLen bytes.
  e->dispatcher(e, effGetProgramName, 0, 0, buffer, 0.0f);
  EXPECT_EQ(std::strlen(buffer), size_t(kVstMaxProgNameLen - 1));
}

TEST_F(LumoBrakVTest, LibraryIsSharedAndFreedByTheLastInstance) {
  auto& shared = lumo::plugin::processWideState();
  auto first = make();
  // The first instance creates the library. The second reuses the same pointer and adds a second
  // listener.
  BankLibrary* library = shared.theBankLibrary;
  ASSERT_NE(library, nullptr);
  auto second = make();
  EXPECT_EQ(shared.theBankLibrary, library);
  EXPECT_EQ(shared.instanceCount, 2);
  EXPECT_EQ(library->listenerCount(), 2u);
  PresetFileSettings* creatorSettings = first->presetFileSettings();
  // The library uses the settings object that belongs to the instance that created it.
  EXPECT_EQ(library->settings(), creatorSettings);
  first.reset();
  EXPECT_EQ(shared.theBankLibrary, library);
  // The creator's settings outlive it while the library uses them.
  EXPECT_EQ(library->settings()->productFolder(), "Lumo V2");
  EXPECT_EQ(shared.instanceCount, 1);
  EXPECT_EQ(library->listenerCount(), 1u);
  second.reset();
  // The last reset frees the library, clears the shared pointer and brings the count back to zero.
  EXPECT_EQ(shared.theBankLibrary, nullptr);
  EXPECT_EQ(shared.instanceCount, 0);
}

TEST_F(LumoBrakVTest, CreatesTheDataFolderWhereTheOverridePoints) {
  const auto fresh = std::filesystem::path(data.path()) / "not-there-yet";
  ::setenv("LUMO_DATA_DIR", fresh.c_str(), 1);
  // The override is set before make, so construction sees a path that did not exist yet and must
  // create the folder.
  auto plugin = make();
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST_F(LumoBrakVTest, FailedEditorFailsOnlyThatInstance) {
  // The failure is armed for the next creation only. The factory must return null and undo both
  // the instance count and the shared library.
  lumo::plugin::TestAccess::failNextEditorCreation();
  EXPECT_EQ(createEffectInstance(&FakeHost::callback), nullptr);
  EXPECT_EQ(lumo::plugin::processWideState().instanceCount, 0);
  EXPECT_EQ(lumo::plugin::processWideState().theBankLibrary, nullptr);
  // A transient failure must not disable the instrument for the rest of the process.
  auto next = make();
  // Because the failure was one-shot, the next construction succeeds.
  EXPECT_NE(next, nullptr);
}

TEST_F(LumoBrakVTest, EditorAnswersSizeAndKeyLights) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  ERect* rect = nullptr;
  // effEditGetRect writes a rectangle pointer through the void* argument, and a nonzero return
  // means it answered.
  ASSERT_NE(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 0);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 1016);
  EXPECT_EQ(rect->bottom - rect->top, 743);
  ILumoBrakVEdit* edit = plugin->getEditorInterface();
  ASSERT_NE(edit, nullptr);
  // The cast reaches the concrete view, which is where isKeyLit is queried.
  auto* view = dynamic_cast<LumoBrakVEdit*>(edit);
  edit->noteOn(60);
  edit->noteOn(30);
  edit->noteOn(85);
  EXPECT_TRUE(view->isKeyLit(60));
  // Of the three notes struck, only 60 lights.
  EXPECT_FALSE(view->isKeyLit(30));
  EXPECT_FALSE(view->isKeyLit(85));
  edit->noteOff(60);
  // A release of key -1 must be ignored, and releasing 60 unlights it.
  edit->noteOff(-1);
  EXPECT_FALSE(view->isKeyLit(60));
}

TEST_F(LumoBrakVTest, RendersSilenceWithNothingPlayingForAnyBlockSize) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  // The sample rate is set and the plug-in switched on before any block is processed.
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  for (int frames : {1, 7, 100, 512}) {
    // Outputs are prefilled with 9.0, so any sample left unwritten fails the check. The sizes
    // include 1 and 7 as well as 512.
    std::vector<float> left(frames, 9.0f), right(frames, 9.0f), inL(frames, 0.0f), inR(frames, 0.0f);
    float* outputs[2] = {left.data(), right.data()};
    float* inputs[2] = {inL.data(), inR.data()};
    e->processReplacing(e, inputs, outputs, frames);
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(left[i], 0.0f) << frames;
      ASSERT_EQ(right[i], 0.0f) << frames;
    }
  }
}

TEST_F(LumoBrakVTest, ProcessLockSilencesTheOutput) {
  auto plugin = make();
  AEffect* e = plugin->getAeffect();
  std::vector<float> left(64, 7.0f), right(64, 7.0f);
  float* outputs[2] = {left.data(), right.data()};
  {
    // Holding the process lock on this thread makes processReplacing run while locked. With null
    // inputs, that path must write zeros without reading any input.
    ProcessLockImpl::Scope lock(plugin->liveProgram().processLock());
    e->processReplacing(e, nullptr, outputs, 64);
  }
  for (float v : left) EXPECT_EQ(v, 0.0f);
  for (float v : right) EXPECT_EQ(v, 0.0f);
}

// JUCE's GUI side runs while any editor of the process is open: one
// instance's editor closing leaves it to the other's, the last one to close
// shuts it down, and idle calls to a closed editor (some hosts send them)
// bring nothing back. The next opening starts it again.
TEST_F(LumoBrakVTest, TheGuiToolkitRunsWhileAnyEditorIsOpenAndGoesWithTheLastOne) {
  // JUCE's GUI side may write under the user's cache folder: keep it in a scratch home.
  lumo::testing::TestDataFolder home;
  ::setenv("LUMO_DATA_DIR", data.path().c_str(), 1);
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);

  // Two instances share the one GUI toolkit of the process.
  auto first = make();
  auto second = make();
  AEffect* a = first->getAeffect();
  AEffect* b = second->getAeffect();
  auto idle = [](AEffect* e) {
    for (int i = 0; i < 5; ++i) e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
  };
  // Neither creating instances nor idling an editor that was never opened starts the toolkit; only
  // effEditOpen does.
  EXPECT_FALSE(lumo::platform::isGuiToolkitStarted()) << "creating instances starts no GUI";
  idle(a);
  EXPECT_FALSE(lumo::platform::isGuiToolkitStarted()) << "idling an editor never opened starts no GUI";

  // The second round checks that the toolkit starts again after a full shutdown.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NE(a->dispatcher(a, effEditOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_TRUE(lumo::platform::isGuiToolkitStarted());
    ASSERT_NE(b->dispatcher(b, effEditOpen, 0, 0, nullptr, 0.0f), 0);
    idle(a);
    idle(b);
    // Closing a's editor leaves b's open, so the toolkit must keep running.
    a->dispatcher(a, effEditClose, 0, 0, nullptr, 0.0f);
    idle(a);
    EXPECT_TRUE(lumo::platform::isGuiToolkitStarted()) << "the other instance's editor is still open";
    idle(b);
    b->dispatcher(b, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(lumo::platform::isGuiToolkitStarted()) << "the last editor to close shuts it down";
    idle(a);
    idle(b);
    EXPECT_FALSE(lumo::platform::isGuiToolkitStarted()) << "idle calls to closed editors bring it back";
    // After shutdown no JUCE message manager remains. getInstanceWithoutCreating checks this
    // without making one.
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
  }
  second.reset();
  first.reset();
  // Destroying both instances with every editor closed leaves the toolkit stopped.
  EXPECT_FALSE(lumo::platform::isGuiToolkitStarted());
}

}  // namespace
