// The VST 3 host side of the wrapper, as the VST 3 probe sees it: module
// protocol and class choice, parameters in both directions (by index towards
// the host, by identifier towards the plug-in), MIDI as events and mapped
// parameter points with no controller call on the audio path, long buffers
// split into the promised block size, the state chunk and its damaged
// lengths, the editor's frame and run loop, and restart requests.

#include "tests/torvalin/support/Vst3Probe.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstring>

namespace {

using namespace torvalin_test;
using lumo::torvalinhost::AudioChannels;

// The host's output channel count, which the bus test expects the rendered buffer to have.
constexpr int kHostOutputs = 34;

// A sawtooth from 0 to 0.999 repeating every 1000 frames, negated on the right, so each sample's
// position and channel can be checked.
AudioChannels Ramp(std::size_t frames) {
  AudioChannels input(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    input[0][i] = static_cast<float>(i % 1000) / 1000.0f;
    input[1][i] = -input[0][i];
  }
  return input;
}

class Vst3Probe : public Vst3ProbeFixture {};

// The effect goes at the end of the block and the module with wrapper.reset(), so the teardown
// counters are read only after both.
TEST_F(Vst3Probe, TheAudioClassIsLoadedThroughTheModuleProtocolAndReleasedWithIt) {
  {
    auto effect = start();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(record().moduleEntries, 1);
    EXPECT_EQ(record().moduleEntryHandleSet, 1) << "ModuleEntry gets the library handle";
    EXPECT_EQ(record().instances, 1) << "the audio class, second of three";
    EXPECT_EQ(record().initializes, 1) << "a class that is its own controller is initialised once";
    EXPECT_EQ(record().setupSampleRate, 44100.0);
    EXPECT_GE(record().setupMaxSamples, 512);
    EXPECT_EQ(record().activations, 1);
    // The hidden parameter (index 2) is not offered; the others keep their index.
    EXPECT_EQ(effect->parameterIDs(), (std::vector<std::string>{kBypassID, "0", "1", "3"}));
    EXPECT_EQ(effect->parameterName("0"), "Gain");
    EXPECT_EQ(effect->parameterName("3"), "Program");
    EXPECT_DOUBLE_EQ(effect->parameterValue("1"), 0.25);
  }
  wrapper.reset();
  EXPECT_EQ(record().deactivations, 1);
  EXPECT_EQ(record().terminates, 1);
  EXPECT_EQ(record().moduleExits, 1) << "ModuleExit before the library goes";
}

TEST_F(Vst3Probe, ParametersCrossInBothDirectionsByIdentifier) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  // Host -> plug-in: index 1 is identifier 7; the controller hears it at once, the processor in the next buffer.
  ASSERT_EQ(effect->setParameter("1", 0.9), AAX_SUCCESS);
  ASSERT_EQ(controllerSetsOf(7).size(), 1u);
  EXPECT_EQ(controllerSetsOf(7)[0].value, 0.9);
  // The queued value reaches the processor at offset 0 of the next buffer.
  effect->render(512, out);
  ASSERT_EQ(changesOf(7).size(), 1u);
  EXPECT_EQ(changesOf(7)[0].value, 0.9);
  EXPECT_EQ(changesOf(7)[0].offset, 0);

  // Back to the default value: it still reaches the plug-in.
  ASSERT_EQ(effect->setParameter("1", 0.25), AAX_SUCCESS);
  effect->render(512, out);
  ASSERT_EQ(changesOf(7).size(), 2u);
  EXPECT_EQ(changesOf(7)[1].value, 0.25);

  // Plug-in editor -> host: an edit of identifier 100 moves the host's parameter "0" and the processor.
  ASSERT_EQ(probe.edit(100, 0.3), 0);
  EXPECT_DOUBLE_EQ(effect->parameterValue("0"), 0.3);
  // Two 512-frame renders have gone by, so the third reads input frames 1024–1535 and out[0][500]
  // comes from input frame 1524.
  const AudioChannels input = Ramp(1536);  // frames 1024 to 1535 are the next buffer
  effect->setInput(input);
  out.clear();
  effect->render(512, out);
  ASSERT_FALSE(changesOf(100).empty());
  EXPECT_EQ(changesOf(100).back().value, 0.3);
  // Gain 0.3 scales by 0.6 here, as gain 0.8 scales by 1.6 in the state test.
  EXPECT_FLOAT_EQ(out[0][500], input[0][1524] * 0.6f) << "the processor plays at the edited gain";
  EXPECT_EQ(record().controllerCallsDuringProcess, 0);
}

TEST_F(Vst3Probe, MidiBecomesEventsAndMappedPointsAndTheControllerHearsItOnTheGuiThread) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  // The second argument marks packets immediate: only the note-on of this first batch must carry
  // kIsLive.
  effect->scheduleMidi({{17, {0x90, 60, 127}}, {20, {0xB0, 7, 127}}, {30, {0xE0, 0x00, 0x40}}}, true);
  effect->scheduleMidi({{40, {0x80, 60, 0}}, {50, {0xC0, 3, 0}}, {60, {0xB1, 7, 10}}}, false);
  AudioChannels out;
  effect->render(512, out);

  // Only the two note messages become events; controller, pitch bend and program change become
  // points, and controller 7 on channel 1 is dropped.
  ASSERT_EQ(record().eventCount, 2);
  EXPECT_EQ(record().events[0].type, Steinberg::Vst::Event::kNoteOnEvent);
  EXPECT_EQ(record().events[0].offset, 17);
  EXPECT_EQ(record().events[0].value, 1.0f);
  EXPECT_EQ(record().events[0].flags, Steinberg::Vst::Event::kIsLive);
  EXPECT_EQ(record().events[1].type, Steinberg::Vst::Event::kNoteOffEvent);
  EXPECT_EQ(record().events[1].offset, 40);
  EXPECT_EQ(record().events[1].flags, 0);

  ASSERT_EQ(changesOf(7).size(), 1u) << "controller 7 of channel 0 only";
  EXPECT_EQ(changesOf(7)[0].offset, 20);
  EXPECT_EQ(changesOf(7)[0].value, 0.9999999962747097);
  ASSERT_EQ(changesOf(100).size(), 1u) << "pitch bend";
  EXPECT_EQ(changesOf(100)[0].value, 0.5000305194408838);
  ASSERT_EQ(changesOf(400).size(), 1u) << "program change of unit 1";
  EXPECT_EQ(changesOf(400)[0].offset, 50);
  EXPECT_EQ(changesOf(400)[0].value, 3.0 / 7.0);

  EXPECT_EQ(record().controllerCallsDuringProcess, 0);
  EXPECT_TRUE(controllerSetsOf(7).empty()) << "not from the audio path";
  // The mapped points reach the controller only once idleEditor runs, not during render.
  RecordingContainer container;
  ASSERT_TRUE(effect->openEditor(&container));
  effect->idleEditor();
  ASSERT_EQ(controllerSetsOf(7).size(), 1u);
  EXPECT_EQ(controllerSetsOf(7)[0].value, 0.9999999962747097);
  EXPECT_EQ(controllerSetsOf(400).size(), 1u);
  effect->closeEditor();
}

TEST_F(Vst3Probe, ProcessorOutputChangesReachTheControllerOnTheGuiThread) {
  // Set before start so the processor reports an output value of 0.75 for identifier 7 in its
  // first render.
  record().emitOutputChange = 1;
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  effect->render(512, out);
  EXPECT_TRUE(controllerSetsOf(7).empty());
  RecordingContainer container;
  ASSERT_TRUE(effect->openEditor(&container));
  effect->idleEditor();
  ASSERT_EQ(controllerSetsOf(7).size(), 1u);
  EXPECT_EQ(controllerSetsOf(7)[0].value, 0.75);
  effect->closeEditor();
}

TEST_F(Vst3Probe, LongBuffersAreSplitIntoThePromisedBlockSize) {
  EffectSettings settings;
  settings.blockSize = 10000;
  auto effect = start(settings);
  ASSERT_NE(effect, nullptr);
  const int promised = record().setupMaxSamples;
  ASSERT_LT(promised, 10000);
  const AudioChannels input = Ramp(10000);
  effect->setInput(input);
  effect->scheduleMidi({{9000, {0x90, 64, 100}}});
  AudioChannels out;
  effect->render(10000, out);
  EXPECT_LE(record().largestBlock, promised);
  EXPECT_EQ(record().samplesProcessed, 10000);
  // Ceiling division: if 512 were promised, 10000 frames take 20 calls, and the note at frame 9000
  // lands in call 9000/512 + 1 = 18 at offset 9000 % 512 = 296.
  const int calls = (10000 + promised - 1) / promised;
  EXPECT_EQ(record().processCalls, calls);
  ASSERT_EQ(record().eventCount, 1);
  EXPECT_EQ(record().events[0].call, 9000 / promised + 1);
  EXPECT_EQ(record().events[0].offset, 9000 % promised);
  // The effect passes audio through, so equality proves each block was taken from and written to
  // the right place.
  EXPECT_EQ(out[0], input[0]) << "every part of the buffer went through, at its place";
  EXPECT_EQ(out[1], input[1]);
}

TEST_F(Vst3Probe, BusesTheHostDoesNotFeedWriteIntoScratchNotTheHostsChannels) {
  record().auxOutputChannels = 40;  // more than the host's 34 outputs
  EffectSettings settings;
  // The host's buffers start filled with 7.0, so any channel the plug-in writes to is visible.
  settings.outputFill = 7.0f;
  auto effect = start(settings);
  ASSERT_NE(effect, nullptr);
  effect->setInput(Ramp(256));
  AudioChannels out;
  effect->render(256, out);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kHostOutputs));
  EXPECT_EQ(record().outputBuses, 2);
  EXPECT_EQ(out[0], Ramp(256)[0]);
  // Only the main pair carries the effect's output; channels 2 to 33 must keep the 7.0 fill even
  // though the plug-in has 40 aux channels.
  for (int c = 2; c < kHostOutputs; ++c) EXPECT_EQ(out[c][100], 7.0f) << "aux stem " << c << " left alone";
}

TEST_F(Vst3Probe, TheStateIsComponentAndControllerStateBehindTheirLengths) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  const std::vector<std::uint8_t> saved = effect->getChunk(kProductCode);
  // The payload starts at byte 56: a 4-byte length and a 12-byte component state, then a 4-byte
  // length and a 12-byte controller state.
  ASSERT_EQ(saved.size(), 60u + 8u + 12u + 12u);
  const std::uint8_t* payload = saved.data() + 56;
  EXPECT_EQ(payload[0], 12);
  EXPECT_EQ(std::memcmp(payload + 4, "PRB1", 4), 0);
  // The controller's length sits at 4 + 12 = 16, its bytes from 20.
  EXPECT_EQ(payload[16], 12);
  EXPECT_EQ(std::memcmp(payload + 20, "PRB1", 4), 0);

  // A state with gain 0.8: the component takes it, the controller gets the component's state, then its own.
  std::vector<std::uint8_t> restored = saved;
  const double gain = 0.8;
  // Writes the gain into the component state right after its four-byte tag, and renames the
  // controller state so its arrival can be seen.
  std::memcpy(restored.data() + 56 + 8, &gain, sizeof gain);
  std::memcpy(restored.data() + 56 + 20, "CTRL", 4);
  ASSERT_EQ(effect->setChunk(kProductCode, restored), AAX_SUCCESS);
  EXPECT_EQ(record().setStates, 2);
  EXPECT_EQ(record().componentStatesToController, 2) << "once at start, once at the restore";
  EXPECT_EQ(std::memcmp(record().lastState, "CTRL", 4), 0) << "the controller's own state last";
  effect->setInput(Ramp(256));
  AudioChannels out;
  effect->render(256, out);
  // Gain 0.8 gives a factor of 1.6.
  EXPECT_FLOAT_EQ(out[0][100], Ramp(256)[0][100] * 1.6f);
}

struct CorruptLength {
  const char* name;
  std::size_t at;  // payload byte of the length to damage
  std::uint8_t value;
};

class Vst3ProbeDamagedState : public Vst3ProbeFixture, public ::testing::WithParamInterface<CorruptLength> {};

TEST_P(Vst3ProbeDamagedState, IsRefusedBeforeThePluginSeesIt) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  std::vector<std::uint8_t> chunk = effect->getChunk(kProductCode);
  ASSERT_EQ(chunk.size(), 92u);
  chunk[56 + GetParam().at] = GetParam().value;
  EXPECT_EQ(effect->setChunk(kProductCode, chunk), AAX_ERROR_MALFORMED_CHUNK);
  // A refused chunk must reach neither the component nor the controller.
  EXPECT_EQ(record().setStates, 0);
}

// Byte 0 to 200 runs the component past the end; byte 3 to 0xFF sets a length's top byte; 13
// against 12 controller bytes runs past; 11 leaves a trailing byte; byte 19 to 0x80 makes the
// controller length huge.
INSTANTIATE_TEST_SUITE_P(Wrapper, Vst3ProbeDamagedState,
                         ::testing::Values(CorruptLength{"ComponentPastTheEnd", 0, 200},
                                           CorruptLength{"ComponentHuge", 3, 0xFF},
                                           CorruptLength{"ControllerPastTheEnd", 16, 13},
                                           CorruptLength{"ControllerShort", 16, 11},
                                           CorruptLength{"ControllerHuge", 19, 0x80}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vst3Probe, TheEditorAttachesAsAnX11WindowInsideAFrameThatRunsItsDescriptors) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  RecordingContainer container;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The view's call record and the container's sizes are reset each round, so each round is
    // checked on its own.
    std::memset(record().viewCalls, 0, sizeof record().viewCalls);
    container.sizes.clear();
    ASSERT_TRUE(effect->openEditor(&container));
    EXPECT_STREQ(record().attachedType, "X11EmbedWindowID");
    EXPECT_EQ(record().attachedParent, RecordingContainer::kWindow);
    EXPECT_EQ(record().frameSetBeforeAttach, 1) << "the view finds the run loop while it attaches";
    ASSERT_EQ(container.sizes.size(), 1u) << "the container takes the editor's size";
    EXPECT_EQ(container.sizes[0].horz, 320.0f);
    EXPECT_EQ(container.sizes[0].vert, 200.0f);
    const AAX_Point size = effect->editorSize();
    EXPECT_EQ(size.horz, 320.0f);

    const int before = record().descriptorCalls;
    effect->idleEditor();
    effect->idleEditor();
    EXPECT_EQ(record().descriptorCalls, before + 1) << "the readable descriptor, once";

    // A resize requested by the plug-in goes through the frame to the container.
    EXPECT_EQ(probe.resize(400, 300), 0);
    ASSERT_EQ(container.sizes.size(), 2u);
    EXPECT_EQ(container.sizes[1].horz, 400.0f);
    EXPECT_EQ(container.sizes[1].vert, 300.0f);

    effect->closeEditor();
    EXPECT_STREQ(record().viewCalls, "FASRf") << "removed while the frame exists, then the frame is taken away";
    EXPECT_EQ(record().viewsAlive, 0);
  }
  // One view per open: closing the editor releases its view and reopening creates a new one.
  EXPECT_EQ(record().viewsCreated, 2);
}

TEST_F(Vst3Probe, RestartRequestsRebuildWhatTheyNameWithTheAudioThreadKeptOut) {
  auto effect = start();
  ASSERT_NE(effect, nullptr);
  AudioChannels out;
  effect->render(256, out);
  EXPECT_EQ(record().outputBuses, 1);

  record().auxOutputChannels = 2;
  // An I/O change deactivates and reactivates the processor, and the next render uses the new bus
  // layout.
  EXPECT_EQ(probe.restart(Steinberg::Vst::kIoChanged), Steinberg::kResultOk);
  EXPECT_EQ(record().deactivations, 1);
  EXPECT_EQ(record().activations, 2);
  effect->render(256, out);
  EXPECT_EQ(record().outputBuses, 2) << "the new bus layout";

  record().cc7Target = 100;
  EXPECT_EQ(probe.restart(Steinberg::Vst::kMidiCCAssignmentChanged), Steinberg::kResultOk);
  // 512 frames have been rendered, so frame 517 falls at offset 5 of the next buffer, after the
  // new mapping is read.
  effect->scheduleMidi({{512 + 5, {0xB0, 7, 64}}});
  effect->render(256, out);
  ASSERT_EQ(changesOf(100).size(), 1u) << "controller 7 now drives identifier 100";

  EXPECT_EQ(probe.restart(Steinberg::Vst::kParamValuesChanged), Steinberg::kResultOk);
  // Reloading the component is refused with kResultFalse.
  EXPECT_EQ(probe.restart(Steinberg::Vst::kReloadComponent), Steinberg::kResultFalse);
}

}  // namespace
