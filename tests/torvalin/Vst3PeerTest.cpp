// Real VST 3 modules through the wrapper of kind "vst3": an effect of
// Debian's zam-plugins against our plain VST 3 host, loaded and unloaded
// again and again, and our JUCE-built test instrument played by MIDI, with
// its parameters, its state and its editor in a real X11 window.

#include "tests/support/TestDisplay.h"
#include "tests/torvalin/support/LoadedWrapper.h"
#include "tests/torvalin/support/PlainVst3Host.h"
#include "tests/torvalin/support/TestFolders.h"
#include "tests/torvalin/support/Vst3Bundle.h"
#include "tools/testhost/AudioStats.h"
#include "tools/torvalinhost/X11ViewContainer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace torvalin_test;
using lumo::torvalinhost::AudioChannels;

// Taken from the system's zam-plugins install; the fixture skips when it is absent.
constexpr const char* kZamBinary = "/usr/lib/vst3/ZamAutoSat.vst3/Contents/x86_64-linux/ZamAutoSat.so";

// A sine whose level steps from loud to quiet, so a saturator has work to do.
AudioChannels TestSignal(std::size_t frames) {
  // Left alternates level every 4096 frames, 0.9 for frames 0–4095 and 0.05 for 4096–8191, at 440
  // Hz and 44100 Hz; right is half of left, so the two channels differ.
  AudioChannels signal(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const float level = (i / 4096) % 2 == 0 ? 0.9f : 0.05f;
    signal[0][i] = level * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100.0));
    signal[1][i] = 0.5f * signal[0][i];
  }
  return signal;
}

class Vst3Peer : public ::testing::Test {
protected:
  // The module under the instrument's name in the only VST 3 folder.
  void place(const std::string& binary) { MakeVst3Bundle(folders.root() / "vst3", "Lumo V2", binary); }

  TestFolders folders{"", (fs::temp_directory_path() / "unused").string()};
};

class ZamEffect : public Vst3Peer {
protected:
  void SetUp() override {
    if (!fs::exists(kZamBinary)) GTEST_SKIP() << kZamBinary << " is not installed (scripts/install-deps.sh installs zam-plugins)";
    place(kZamBinary);
    ::setenv("VST3_PATH", (folders.root() / "vst3").c_str(), 1);
  }
};

TEST_F(ZamEffect, ProcessesATestSignalAsAPlainVst3HostDoes) {
  const AudioChannels input = TestSignal(44100);
  AudioChannels through;
  {
    LoadedWrapper wrapper(TORVALIN_VST3_MODULE);
    auto effect = wrapper.instance();
    ASSERT_NE(effect, nullptr);
    effect->setInput(input);
    effect->render(44100, through);
  }
  PlainVst3Host plain;
  std::string error;
  // Same bundle, 44100 Hz and 512-frame blocks, so sample-for-sample equality with the wrapper is
  // expected.
  ASSERT_TRUE(plain.load((folders.root() / "vst3" / "Lumo V2.vst3").string(), 44100.0, 512, error)) << error;
  const PlainVst3Host::Channels reference = plain.render(input);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(through[c], reference[c]) << "the same samples";
    EXPECT_NE(reference[c], input[c]) << "the effect did something";
  }
}

TEST_F(ZamEffect, LoadsRunsAndUnloadsAgainAndAgain) {
  // Three full load, render, state and unload rounds; each round's wrapper is destroyed at the end
  // of the loop body.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    LoadedWrapper wrapper(TORVALIN_VST3_MODULE);
    auto effect = wrapper.instance();
    ASSERT_NE(effect, nullptr);
    effect->setInput(TestSignal(4096));
    AudioChannels out;
    effect->render(4096, out);
    EXPECT_EQ(lumo::host::measure(out[0]).nonFinite, 0);
    // The chunk is read and written back with the same four-character code.
    const std::vector<std::uint8_t> chunk = effect->getChunk(AAX_FourCC('\0', 'L', 'U', 'J'));
    EXPECT_GT(chunk.size(), 60u);
    EXPECT_EQ(effect->setChunk(AAX_FourCC('\0', 'L', 'U', 'J'), chunk), AAX_SUCCESS);
  }
}

class TestInstrument : public Vst3Peer {
protected:
  void SetUp() override { load(); }
  // Unloads the module at the end of each test before the fixture's members are destroyed.
  void TearDown() override { wrapper.reset(); }

  // Bundles the instrument and sets VST3_PATH before the wrapper is created, so the module is
  // loaded from that folder.
  void load() {
    place(TORVALIN_VST3_INSTRUMENT);
    ::setenv("VST3_PATH", (folders.root() / "vst3").c_str(), 1);
    wrapper = std::make_unique<LoadedWrapper>(TORVALIN_VST3_MODULE);
  }

  // Two notes struck at 0.05 s and held: the whole rendering.
  static AudioChannels Play(HostedEffect& effect, const std::vector<lumo::host::ScheduledMidi>& extra = {}) {
    // Frame 2205 is 0.05 s at 44100 Hz; pitches 57 and 64 at velocities 100 and 90, then 22050
    // frames, half a second, are rendered and only the first two channels kept.
    effect.scheduleMidi({{2205, {0x90, 57, 100}}, {2205, {0x90, 64, 90}}});
    effect.scheduleMidi(extra);
    AudioChannels out;
    effect.render(22050, out);
    out.resize(2);
    return out;
  }

  std::unique_ptr<LoadedWrapper> wrapper;
};

TEST_F(TestInstrument, PlaysNotesSentAsMidi) {
  auto effect = wrapper->instance();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->parameterName("0"), "Level");
  const AudioChannels out = Play(*effect);
  // Split at the note frame: everything before must be exactly silent.
  const std::vector<float> before(out[0].begin(), out[0].begin() + 2205);
  const std::vector<float> after(out[0].begin() + 2205, out[0].end());
  EXPECT_EQ(lumo::host::measure(before).peak, 0.0) << "silent until the notes";
  EXPECT_GT(lumo::host::measure(after).peak, 0.05) << "then it plays";
  EXPECT_EQ(out[0], out[1]);
}

TEST_F(TestInstrument, ChannelVolumeReachesItThroughItsMidiMapping) {
  auto effect = wrapper->instance();
  ASSERT_NE(effect, nullptr);
  // Controller 7 at 0 arrives at frame 1000, before the notes at 2205, so no note should sound.
  const AudioChannels out = Play(*effect, {{1000, {0xB0, 7, 0}}});
  EXPECT_EQ(lumo::host::measure(out[0]).peak, 0.0) << "controller 7 at 0 silences it";
}

TEST_F(TestInstrument, AStateRoundTripRestoresTheSameOutput) {
  std::vector<std::uint8_t> chunk;
  AudioChannels original;
  {
    auto effect = wrapper->instance();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->setParameter("0", 0.9), AAX_SUCCESS);  // Level
    ASSERT_EQ(effect->setParameter("1", 0.8), AAX_SUCCESS);  // Brightness
    AudioChannels warmUp;
    // The parameter changes reach the processor only in a render, so the chunk is taken after one.
    effect->render(512, warmUp);  // the processor takes the changes
    chunk = effect->getChunk(AAX_FourCC('\0', 'L', 'U', 'J'));
    ASSERT_GT(chunk.size(), 68u);
  }
  // Four instances: the first saved the state, fresh plays the defaults, restored plays the chunk
  // and reference has the same two values set directly.
  auto fresh = wrapper->instance();
  ASSERT_NE(fresh, nullptr);
  const AudioChannels plainDefault = Play(*fresh);

  auto restored = wrapper->instance();
  ASSERT_NE(restored, nullptr);
  ASSERT_EQ(restored->setChunk(AAX_FourCC('\0', 'L', 'U', 'J'), chunk), AAX_SUCCESS);
  auto reference = wrapper->instance();
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->setParameter("0", 0.9), AAX_SUCCESS);
  ASSERT_EQ(reference->setParameter("1", 0.8), AAX_SUCCESS);
  const AudioChannels fromState = Play(*restored);
  const AudioChannels fromParameters = Play(*reference);
  EXPECT_EQ(fromState[0], fromParameters[0]) << "the restored state plays as the parameters it holds";
  EXPECT_NE(fromState[0], plainDefault[0]) << "and not as the defaults";
}

// The editor needs the X server before the module loads: the instrument's
// toolkit connects to $DISPLAY (which the private display sets) when it starts.
class TestInstrumentEditorInX11 : public TestInstrument {
protected:
  void SetUp() override {
    // Skips the test before the instrument is loaded if no X server could be started.
    if (!display.running()) GTEST_SKIP() << "Xvfb could not be started: " << display.error();
    std::string error;
    // The host window is opened at 200 × 100, so the checks below show it taking the editor's 360
    // × 150.
    ASSERT_TRUE(window.open(display.name().c_str(), 200, 100, error)) << error;
    load();
  }

  lumo::testing::TestDisplay display;
  lumo::torvalinhost::X11ViewContainer window;
};

TEST_F(TestInstrumentEditorInX11, OpensInTheHostsWindowClosesAndReopens) {
  constexpr int kWidth = 360, kHeight = 150;  // the instrument's editor
  auto effect = wrapper->instance();
  ASSERT_NE(effect, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(effect->openEditor(&window));
    // Ten ticks let the editor's run loop and the X event queue settle before the sizes are read.
    for (int tick = 0; tick < 10; ++tick) {
      effect->idleEditor();  // drives the run loop the editor registered with
      window.pump();
    }
    int width = 0, height = 0;
    ASSERT_TRUE(window.windowSize(width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_GE(window.childCount(), 1) << "the editor's window inside the host's";
    const AAX_Point size = effect->editorSize();
    EXPECT_EQ(size.horz, float(kWidth));
    EXPECT_EQ(size.vert, float(kHeight));
    effect->closeEditor();
    // Pumping processes the X events of the close, so the child window is counted as gone.
    window.pump();
    EXPECT_EQ(window.childCount(), 0) << "and gone with it";
  }
}

}  // namespace
