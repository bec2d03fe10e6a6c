// The plug-in's real-time path built in-process: MIDI parsing, the audio
// callbacks, parameter dispatch into the routing state, and the state chunk
// with hostile input.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/sound/EngineThread.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"
#include "plugin/model/ParameterTable.h"
#include "tests/support/PluginTestAccess.h"
#include "tests/support/MidiEventList.h"
#include "tests/support/PluginFixture.h"
#include "presets/LibraryLock.h"
#include "tests/support/NonFiniteValues.h"

using namespace lumo::plugin;

namespace {

using lumo::testing::kNaN;

using lumo::testing::FakeHost;

using EventList = lumo::testing::MidiEventList;

class RealTimePath : public lumo::testing::PluginTest {
 protected:
  void SetUp() override {
    plugin = make();
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100.0f);
    render(64);  // lets the engine take what construction handed over
  }
  void TearDown() override { plugin.reset(); }

  void send(EventList& events) { plugin->processEvents(events.get()); }
  // Renders in host blocks of `block` frames; returns the left channel.
  std::vector<float> render(int frames, int block = 512) {
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      float* outs[2] = {left.data() + done, right.data() + done};
      plugin->processReplacing(nullptr, outs, n);
    }
    return left;
  }

  std::unique_ptr<LumoBrakV> plugin;
};

// ---- MIDI ----

TEST_F(RealTimePath, PitchBendModWheelAndPedalReachTheirParameters) {
  struct Case {
    unsigned char status, data1, data2;
    int parameter;
    float expected;
  };
  const Case cases[] = {{0xE0, 0x00, 0x00, PITCH_WHEEL_CONTROL, 0.0f},
                        {0xE0, 0x00, 0x40, PITCH_WHEEL_CONTROL, 0.5f},
                        {0xE0, 0x7F, 0x7F, PITCH_WHEEL_CONTROL, 16383.0f / 16384.0f},
                        {0xB0, 1, 127, MODULATION_WHEEL_CONTROL, 1.0f},
                        {0xB0, 11, 64, FOOT_WHEEL_CONTROL, 64.0f / 127.0f},
                        {0xB0, 4, 0, FOOT_WHEEL_CONTROL, 0.0f}};
  for (const Case& c : cases) {
    EventList events;
    events.add(0, c.status, c.data1, c.data2);
    send(events);
    EXPECT_FLOAT_EQ(plugin->getParameter(c.parameter), c.expected) << int(c.status) << " " << int(c.data1);
  }
}

TEST_F(RealTimePath, WhileALoadRewritesTheRecordWheelsWaitAndNotesStayQueued) {
  plugin->setParameter(PITCH_WHEEL_CONTROL, 0.25f);
  plugin->setParameter(MODULATION_WHEEL_CONTROL, 0.0f);
  plugin->setParameter(FOOT_WHEEL_CONTROL, 0.0f);
  EventList events;
  events.add(0, 0x90, 60, 100);
  events.add(0, 0xE0, 0x00, 0x20);  // the bend moving ...
  events.add(0, 0xE0, 0x00, 0x40);  // ... and back at the centre: the latest counts
  events.add(0, 0xB0, 1, 127);
  events.add(0, 0xB0, 11, 64);
  {
    ProcessLockImpl::Scope loading(plugin->liveProgram().processLock());
    send(events);
    EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_WHEEL_CONTROL), 0.25f) << "the record is left to the load";
    EXPECT_FLOAT_EQ(plugin->getParameter(MODULATION_WHEEL_CONTROL), 0.0f);
  }
  render(512);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_WHEEL_CONTROL), 0.5f);
  EXPECT_FLOAT_EQ(plugin->getParameter(MODULATION_WHEEL_CONTROL), 1.0f);
  EXPECT_FLOAT_EQ(plugin->getParameter(FOOT_WHEEL_CONTROL), 64.0f / 127.0f);
  EXPECT_EQ(plugin->engine().keysDown(), 1) << "the note was queued and played";
}

TEST_F(RealTimePath, ChannelFilterSkipsOtherChannelsButNotLaterEvents) {
  plugin->setParameter(CANAL_MIDI, 3.0f);
  EXPECT_EQ(plugin->parameterDispatch().midiChannelFilter(), 3);
  EventList events;
  events.add(0, 0xE0, 0x00, 0x00);  // channel 1: skipped
  events.add(0, 0xE2, 0x00, 0x40);  // channel 3: taken
  events.add(0, 0xE5, 0x7F, 0x7F);  // channel 6: skipped
  plugin->setParameter(PITCH_WHEEL_CONTROL, 0.25f);
  send(events);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_WHEEL_CONTROL), 0.5f);
  plugin->setParameter(CANAL_MIDI, 0.0f);
  EXPECT_EQ(plugin->parameterDispatch().midiChannelFilter(), 0) << "0 receives every channel";
}

TEST_F(RealTimePath, MidiClockPassesTheChannelFilterAndCountsEngineBlocks) {
  plugin->setParameter(CANAL_MIDI, 3.0f);
  EventList clock;
  clock.add(0, 0xF8, 0);
  send(clock);
  EXPECT_DOUBLE_EQ(plugin->parameterDispatch().tempo(), 350.0)
      << "two clocks within one engine block give the top tempo";
  // 21 engine blocks of 44 samples, in odd host blocks: 21 blocks, not one per call.
  render(21 * 44, 7);
  EXPECT_EQ(plugin->midiInput().blocksSinceClock(), 21);
  send(clock);
  EXPECT_NEAR(plugin->parameterDispatch().tempo(), 60.0 * 44100.0 / (21.0 * 44.0 * 24.0), 1e-3);
  EXPECT_EQ(plugin->midiInput().blocksSinceClock(), 0);
}

TEST_F(RealTimePath, RpnPitchBendRangeOfTwelveGivesTwelveSemitones) {
  EventList rpn;
  rpn.add(0, 0xB0, 101, 0);
  rpn.add(0, 0xB0, 100, 0);
  rpn.add(0, 0xB0, 6, 12);
  send(rpn);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_BEND_COARSE), 1.0f);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_BEND_ACTIF), 1.0f);
  EXPECT_STREQ(plugin->editorServices().formatParameterValue(PITCH_BEND_COARSE), "12 semi tone");

  plugin->midiInput().onPitchBendRange(7);
  EXPECT_STREQ(plugin->editorServices().formatParameterValue(PITCH_BEND_COARSE), "07 semi tone");
  plugin->midiInput().onPitchBendRange(36);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_BEND_COARSE), 1.0f);
  plugin->midiInput().onPitchBendRange(0);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_BEND_COARSE), 0.0f);
  EXPECT_FLOAT_EQ(plugin->getParameter(PITCH_BEND_ACTIF), 0.0f);
}

TEST_F(RealTimePath, ProgramChangeSelectsThePresetOnTheWorkerThread) {
  lumo::plugin::TestAccess::setPresetCounts(plugin->presetSession(), 3, 2, 4);
  plugin->setParameter(PRESET_POSITION, 0.0f);
  const int directBefore = plugin->presetSession().presetPositionsAppliedDirectly();

  EventList programChange;
  programChange.add(0, 0xC0, 2);
  {
    // The worker's load waits for the library lock: what is seen here is
    // what the audio thread did on its own.
    const lumo::presets::LibraryLock holdTheWorker;
    send(programChange);
    EXPECT_FLOAT_EQ(plugin->getParameter(PRESET_POSITION), 0.5f);
    EXPECT_EQ(plugin->presetSession().presetPositionsAppliedDirectly(), directBefore)
        << "the audio thread hands the load over";
  }
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  EXPECT_EQ(plugin->presetSession().presetPositionsAppliedByWorker(), 1);
  EXPECT_FALSE(plugin->presetSession().programChangePending());

  // Beyond the preset count: the last preset; controller 0 on channel 16 is a program change.
  lumo::plugin::TestAccess::setPresetCounts(plugin->presetSession(), 3, 2, 4);
  EventList beyond;
  beyond.add(0, 0xBF, 0, 9);
  {
    const lumo::presets::LibraryLock holdTheWorker;
    send(beyond);
    EXPECT_FLOAT_EQ(plugin->getParameter(PRESET_POSITION), 0.75f);
  }
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  EXPECT_EQ(plugin->presetSession().presetPositionsAppliedByWorker(), 2);
}

TEST_F(RealTimePath, SameProgramAgainLeavesNothingPending) {
  lumo::plugin::TestAccess::setPresetCounts(plugin->presetSession(), 3, 2, 4);
  plugin->setParameter(PRESET_POSITION, 0.25f);
  EventList programChange;
  programChange.add(0, 0xC0, 1);
  send(programChange);
  EXPECT_FALSE(plugin->presetSession().programChangePending());
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  EXPECT_EQ(plugin->presetSession().presetPositionsAppliedByWorker(), 0);
}

TEST_F(RealTimePath, ProgramChangeWithoutPresetsIsIgnored) {
  lumo::plugin::TestAccess::setPresetCounts(plugin->presetSession(), 0, 0, 0);
  plugin->setParameter(PRESET_POSITION, 0.25f);
  EventList events;
  events.add(0, 0xC0, 3);
  events.add(0, 0xB0, 0, 2);   // bank select
  events.add(0, 0xB0, 32, 2);  // sub-bank select
  send(events);
  EXPECT_FLOAT_EQ(plugin->getParameter(PRESET_POSITION), 0.25f);
  EXPECT_FALSE(plugin->presetSession().programChangePending());
}

TEST_F(RealTimePath, ControllerZeroOnChannel16IsSkippedByAnotherChannelFilter) {
  lumo::plugin::TestAccess::setPresetCounts(plugin->presetSession(), 3, 2, 8);
  plugin->setParameter(PRESET_POSITION, 0.0f);
  plugin->setParameter(CANAL_MIDI, 2.0f);
  EventList events;
  events.add(0, 0xBF, 0, 5);
  send(events);
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  EXPECT_FLOAT_EQ(plugin->getParameter(PRESET_POSITION), 0.0f);
}

TEST_F(RealTimePath, NotesReachTheEngineAtTheirFrameOffsets) {
  struct Case {
    int offFrame;
    int keysAfterBlock;
    int waitingAfterBlock;
    int keysAfterNextBlock;
  };
  // Note-on at frame 0 of a 512-frame block, note-off at:
  const Case cases[] = {
      {300, 0, 0, 0},  // inside the block: released by the engine step that starts after it
      {500, 1, 1, 0},  // after the last engine step that starts in the block: taken by the next one
      {600, 1, 1, 0},  // beyond the block (a host's mistake): a release is never dropped, the next step takes it
  };
  for (const Case& c : cases) {
    EventList events;
    events.add(0, 0x90, 60, 100);
    events.add(c.offFrame, 0x80, 60, 0);
    send(events);
    render(512);
    EXPECT_EQ(plugin->engine().keysDown(), c.keysAfterBlock) << "note-off at " << c.offFrame;
    EXPECT_EQ(plugin->engine().pendingNoteEvents(), c.waitingAfterBlock) << "note-off at " << c.offFrame;
    render(512);
    EXPECT_EQ(plugin->engine().keysDown(), c.keysAfterNextBlock) << "note-off at " << c.offFrame;
    EventList allOff;
    allOff.add(0, 0xB0, 123, 0);  // all notes off
    send(allOff);
    render(512);
    EXPECT_EQ(plugin->engine().keysDown(), 0);
  }
}

TEST_F(RealTimePath, ANoteOnBeyondTheBlockIsDropped) {
  // A note-on at the block's very end still plays (the next engine step
  // takes it); one beyond the block is dropped.
  for (const auto& [frame, keys] : {std::pair{512, 1}, std::pair{600, 0}}) {
    EventList events;
    events.add(frame, 0x90, 60, 100);
    send(events);
    render(512);
    EXPECT_EQ(plugin->engine().pendingNoteEvents(), keys) << "note-on at " << frame;
    render(512);
    EXPECT_EQ(plugin->engine().keysDown(), keys) << "note-on at " << frame;
    EventList allOff;
    allOff.add(0, 0xB0, 123, 0);
    send(allOff);
    render(512);
  }
}

TEST_F(RealTimePath, NoteOnWithVelocityZeroReleases) {
  EventList events;
  events.add(0, 0x90, 64, 90);
  events.add(100, 0x90, 64, 0);
  send(events);
  render(512);
  EXPECT_EQ(plugin->engine().keysDown(), 0);
}

// ---- Audio callbacks ----

TEST_F(RealTimePath, SampleRateChangeAndProcessLockOutputSilence) {
  std::vector<float> left(256, 1.0f), right(256, 1.0f);
  float* outs[2] = {left.data(), right.data()};
  plugin->engineLink().holdSampleRateChange(true);
  plugin->processReplacing(nullptr, outs, 256);
  for (float s : left) ASSERT_EQ(s, 0.0f) << "a replacing callback never leaves the buffer stale";
  std::fill(left.begin(), left.end(), 1.0f);
  plugin->process(nullptr, outs, 256);
  EXPECT_EQ(left[0], 1.0f) << "the accumulating callback adds nothing";
  plugin->engineLink().holdSampleRateChange(false);

  plugin->setParameter(ON_A440, 1.0f);
  render(2048);
  {
    ProcessLockImpl::Scope lock(plugin->liveProgram().processLock());
    std::fill(left.begin(), left.end(), 1.0f);
    std::fill(right.begin(), right.end(), 1.0f);
    plugin->processReplacing(nullptr, outs, 256);
    for (size_t i = 0; i < left.size(); ++i) ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f);
  }
  plugin->processReplacing(nullptr, outs, 256);
}

TEST_F(RealTimePath, NullAndMonoOutputsAreSafe) {
  std::vector<float> left(100, 1.0f);
  float* mono[2] = {left.data(), nullptr};
  plugin->processReplacing(nullptr, mono, 100);
  plugin->processReplacing(nullptr, nullptr, 100);
  plugin->processReplacing(nullptr, mono, 0);
  plugin->processReplacing(nullptr, mono, -5);
  SUCCEED();
}

TEST_F(RealTimePath, SetSampleRateOfZeroGivesOneHertz) {
  plugin->setSampleRate(0.0f);
  plugin->setSampleRate(kNaN);
  plugin->setSampleRate(48000.0f);
  const auto out = render(1024);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

// ---- Parameter dispatch ----

TEST_F(RealTimePath, MatrixRowsAreWiredOnlyWhileTheMatrixIsOpen) {
  plugin->setParameter(TRAPPE_MODUL, 0.0f);
  plugin->setParameter(MODULATION03_OUTPUT, 3.0f);
  plugin->setParameter(MODULATION03_INPUT, 1.0f);
  EXPECT_EQ(plugin->parameterDispatch().rowOutputTarget(2), -1);
  EXPECT_EQ(plugin->parameterDispatch().rowInputSource(2), -1);
  EXPECT_FLOAT_EQ(plugin->getParameter(MODULATION03_OUTPUT), 3.0f);

  plugin->setParameter(TRAPPE_MODUL, 1.0f);
  EXPECT_EQ(plugin->parameterDispatch().rowOutputTarget(2), 7);
  EXPECT_EQ(plugin->parameterDispatch().rowInputSource(2), 7);

  plugin->setParameter(MODULATION01_INPUT, 20.0f);
  EXPECT_FLOAT_EQ(plugin->getParameter(MODULATION01_INPUT), 12.0f) << "no such source: none";
  EXPECT_EQ(plugin->parameterDispatch().rowInputSource(0), -1);

  plugin->setParameter(MODULATION02_OUTPUT, 40.0f);  // no such destination: nothing changes
  plugin->setParameter(MODULATION02_OUTPUT, -3.0f);
  plugin->setParameter(MODULATION02_OUTPUT, kNaN);
  plugin->setParameter(MODULATION03_OUTPUT, 32.0f);
  EXPECT_EQ(plugin->parameterDispatch().rowOutputTarget(2), -1) << "32 is none";

  plugin->setParameter(TRAPPE_MODUL, 0.0f);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(plugin->parameterDispatch().rowOutputTarget(row), -1);
    EXPECT_EQ(plugin->parameterDispatch().rowInputSource(row), -1);
  }
  const auto out = render(2048);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(RealTimePath, ExternalInputStepsThroughItsThreeStates) {
  plugin->setParameter(ON_EXT, 0.9f);
  EXPECT_EQ(plugin->parameterDispatch().externalInputState(), 1);
  plugin->setParameter(ON_EXT, 0.5f);
  EXPECT_EQ(plugin->parameterDispatch().externalInputState(), 2);
  plugin->setParameter(ON_EXT, 0.1f);
  EXPECT_EQ(plugin->parameterDispatch().externalInputState(), 0);
}

// Host blocks longer than the engine's input FIFO (8192 samples) are pushed
// and rendered a part at a time: with 16384-frame blocks of a counting
// input, every engine block reads the next 44 numbers, two blocks late.
TEST_F(RealTimePath, ExternalInputIsContinuousWithLongHostBlocks) {
  constexpr int kFrames = 16384;
  std::vector<float> input(kFrames), left(kFrames), right(kFrames);
  const SignalPort* port = plugin->engine().engineSignal(CLumo::SIGNAL_EXTERNAL_INPUT, 0);
  ASSERT_NE(port, nullptr);
  const int64_t blocksBefore = plugin->engine().renderedBlockCount();
  float next = 1.0f;  // sample n of the input is n + 1
  for (int hostBlock = 0; hostBlock < 3; ++hostBlock) {
    for (float& s : input) s = next++;
    float* ins[2] = {input.data(), input.data()};
    float* outs[2] = {left.data(), right.data()};
    plugin->processReplacing(ins, outs, kFrames);
    const int64_t blocks = plugin->engine().renderedBlockCount() - blocksBefore;
    const float first = float((blocks - 1) * 44 - 88 + 1);  // the 88 samples of latency come first
    for (int i = -port->historyLength; i < 44; ++i)
      ASSERT_EQ(port->samples[i], first + float(i)) << "host block " << hostBlock << ", sample " << i;
  }
}

TEST_F(RealTimePath, MotionTrackSettings) {
  // The plug-in owns the markers; the editor reads a copy of them.
  plugin->setParameter(COURBE2_START, 1.5f);
  plugin->setParameter(COURBE3_STOP, -4.0f);
  const float* markers = plugin->editorServices().getMotionMarkers();
  ASSERT_NE(markers, nullptr);
  EXPECT_FLOAT_EQ(markers[1], 1.0f);
  EXPECT_FLOAT_EQ(markers[6], -1.0f);
  const auto& settings = plugin->engine().motionFormantSettings();
  EXPECT_FLOAT_EQ(settings.tracks[1].startMarker.load(), 1.0f) << "held to -1..1";

  plugin->setParameter(COURBE1_DEST, 3.0f);
  EXPECT_EQ(plugin->parameterDispatch().curveTarget(0), 7);
  plugin->setParameter(COURBE1_DEST, 40.0f);
  EXPECT_EQ(plugin->parameterDispatch().curveTarget(0), 7) << "outside 0..35 nothing changes";

  const struct {
    float choice;
    int steps;
  } quantisations[] = {{1, 16}, {3, 8}, {7, 2}, {0, 0}, {8, 0}, {kNaN, 0}};
  for (const auto& q : quantisations) {
    plugin->setParameter(COURBE4_QUANT, q.choice);
    EXPECT_EQ(settings.tracks[3].quantizeSteps.load(), q.steps) << q.choice;
  }
}

TEST_F(RealTimePath, FormantListenerIsNotOfferedToTheMotionRecorder) {
  const auto& settings = plugin->engine().motionFormantSettings();
  plugin->setParameter(CUT_OFF, 0.3f);
  EXPECT_EQ(settings.lastRecordedIndex.load(), CUT_OFF);
  float x = 0.0f, y = 0.0f;
  plugin->setParameter(FORMANT_LISTENER_X, 0.7f);
  plugin->engine().getFormantPoint(5, x, y);
  EXPECT_FLOAT_EQ(x, 0.7f);
  EXPECT_EQ(settings.lastRecordedIndex.load(), CUT_OFF);
  plugin->setParameter(FORMANT_I_Y, 0.2f);
  plugin->engine().getFormantPoint(2, x, y);
  EXPECT_FLOAT_EQ(y, 0.2f);
  plugin->setParameter(ARP_MODE, 0.2f);
  EXPECT_EQ(settings.lastRecordedIndex.load(), CUT_OFF) << "internal parameters are not recorded";
}

TEST_F(RealTimePath, OnlyHostParametersAreAutomated) {
  FakeHost::automated.clear();
  plugin->setParameterAutomated(5, 0.4f);
  plugin->setParameterAutomated(105, 0.4f);
  ASSERT_EQ(FakeHost::automated.size(), 1u);
  EXPECT_EQ(FakeHost::automated[0].first, 5);
  EXPECT_FLOAT_EQ(plugin->getParameter(105), 0.4f);
}

TEST_F(RealTimePath, WaveformChangeResetsTheWidthButAProgramLoadKeepsIt) {
  plugin->setParameter(WAVE_OSC1, 0.0f);
  plugin->setParameter(WIDTH_OSC1, 0.3f);
  plugin->setParameter(WAVE_OSC1, 0.6f);
  EXPECT_FLOAT_EQ(plugin->getParameter(WIDTH_OSC1), 0.48f);
  plugin->setParameter(WIDTH_OSC1, 0.3f);
  plugin->setProgram(0);
  EXPECT_FLOAT_EQ(plugin->getParameter(WIDTH_OSC1), 0.3f);
}

TEST_F(RealTimePath, MotionCurveDataAndArming) {
  std::vector<float> points(384, 0.25f);
  plugin->editorServices().setMotionCurveData(1, points.data());
  plugin->editorServices().setMotionCurveData(9, points.data());  // beyond the last track: track 3
  plugin->editorServices().setMotionCurveData(-2, points.data());  // before the first: track 0
  EXPECT_TRUE(plugin->currentRecord()->curveHasData(0));
  EXPECT_TRUE(plugin->currentRecord()->curveHasData(1));
  EXPECT_FALSE(plugin->currentRecord()->curveHasData(2));
  EXPECT_TRUE(plugin->currentRecord()->curveHasData(3));
  plugin->editorServices().armFirstEmptyMotionTrack();
  EXPECT_FLOAT_EQ(plugin->getParameter(COURBE3_RECORD_ARM), 0.75f);
}

// A callback owned the record alone since the one before spares comparing
// the record's curves with the tracks'; a curve the editor stores between
// any two callbacks must reach the tracks all the same, also after a run of
// such quiet callbacks.
TEST_F(RealTimePath, ACurveStoredBetweenCallbacksReachesTheTracks) {
  plugin->setParameter(ON_MOTION_RECORDER, 1.0f);
  plugin->setParameter(COURBE2_DEST, 3.0f);  // track 1 moves a voice setting
  const float amount = plugin->currentRecord()->curves[1].amount;
  int note = 60;
  for (float value : {0.25f, -0.4f, 0.1f}) {
    render(64 * 20, 64);  // quiet callbacks
    const std::vector<float> points(MotionCurve::kPointCount, value);
    plugin->editorServices().storeMotionCurve(1, points.data());
    render(64, 64);
    EventList events;
    events.add(0, 0x90, note, 100);
    send(events);
    render(128, 64);
    int playing = 0;
    for (int voice = 0; voice < 32; ++voice)
      if (std::fabs(plugin->engine().motionTrack(1).output(voice) - value * amount) < 1e-6f) ++playing;
    EXPECT_GE(playing, 1) << "no voice reads the curve stored with " << value;
    ++note;
  }
}

// A callback owns the record only when it has work for it. Work that comes
// up without anyone owning the record (the engine clears the play positions
// with the recorder off) must still reach the editor by the next callback.
TEST_F(RealTimePath, QuietCallbacksLeaveTheRecordAloneButTakeWhatTheTracksLeave) {
  plugin->setParameter(ON_MOTION_RECORDER, 1.0f);
  plugin->setParameter(COURBE1_DEST, 3.0f);
  const std::vector<float> points(MotionCurve::kPointCount, 0.3f);
  plugin->editorServices().storeMotionCurve(0, points.data());
  EventList note;
  note.add(0, 0x90, 60, 100);
  send(note);
  render(44100, 64);  // a second of play: positions reach the display
  const auto shownPositions = [this] {
    const float* history = plugin->editorServices().getMotionPlayHistory(0);
    return std::count_if(history, history + 32 * CMotionRecorderTrack::kHistoryEntries, [](float v) { return v != 0.0f; });
  };
  ASSERT_GT(shownPositions(), 0) << "the track played";

  plugin->setParameter(ON_MOTION_RECORDER, 0.0f);
  render(64, 64);
  EXPECT_GT(shownPositions(), 0) << "switched off, the track keeps its positions";
  render(64, 64);  // meets the record after the editor's read
  const uint64_t ownerships = plugin->liveProgram().recordOwnerships();
  render(64 * 50, 64);
  EXPECT_EQ(plugin->liveProgram().recordOwnerships(), ownerships) << "quiet callbacks try no lock";

  // The editor owned the record meanwhile: the next callback meets it.
  const std::vector<float> stored(MotionCurve::kPointCount, 0.6f);
  plugin->editorServices().storeMotionCurve(0, stored.data());
  render(64, 64);
  const float* played = plugin->engine().motionFormantSettings().tracks[0].curve.load();
  ASSERT_NE(played, nullptr);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), played)) << "the stored curve reached the tracks";

  plugin->engine().clearMotionHistory();  // not an owner of the record
  render(64, 64);
  EXPECT_EQ(shownPositions(), 0) << "the cleared positions reach the editor";
}

// More changes between two blocks than the hand-over queue holds: the owner
// of the record calls the engine directly once the queue runs short (the
// render kept out meanwhile), so nothing overflows and the last value set
// is the engine's.
TEST_F(RealTimePath, TheValueSetLastWinsWhenTheHandOverQueueRunsShort) {
  auto cutoffAfter = [this](float value, int waveChanges) {
    // Two requests each (range and wave of every voice): 1200 fill the queue.
    for (int i = 0; i < waveChanges; ++i) plugin->setParameter(WAVE_OSC1, i % 2 ? 0.1f : 0.6f);
    plugin->setParameter(CUT_OFF, value);
    EXPECT_FALSE(plugin->engineLink().catchUpPending());
    render(1024);
    EXPECT_FALSE(plugin->engineLink().catchUpPending());
    return plugin->engine().inspectVoice(0).filterCutoff;
  };
  const float low = cutoffAfter(0.2f, 0);
  const float high = cutoffAfter(0.8f, 0);
  ASSERT_NE(low, high);
  EXPECT_EQ(cutoffAfter(0.2f, 1200), low) << "the record's value wins when the queue runs short";
  EXPECT_EQ(cutoffAfter(0.8f, 0), high);
}

// The last resort: an owner that must not wait finds the queue full while
// a block renders. Its hand-over does not fit; the next callback catches up
// by re-sending the record, and a recording pass under way goes on.
TEST_F(RealTimePath, ACatchUpLeavesARecordingPassRunning) {
  plugin->setParameter(ON_MOTION_RECORDER, 1.0f);
  plugin->setParameter(COURBE1_RECORD_ARM, 0.75f);
  render(512);
  EventList note;
  note.add(0, 0x90, 48, 100);
  send(note);
  render(4096);
  ASSERT_EQ(plugin->editorServices().getMotionRecordState(0), 2) << "the key started the pass";
  {
    // A block under way on another thread, and the queue filled meanwhile.
    std::atomic<bool> inside{false}, done{false};
    std::thread block([&] {
      const ProcessLockImpl::AudioSection section(plugin->liveProgram().processLock());
      inside = true;
      while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!inside.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EngineMessage tune{};
    tune.value = 1.0f;
    while (plugin->engine().postMessage(tune, MSG_TUNE)) {
    }
    {
      const NoWaitScope noWait(plugin->engineThreads());
      plugin->setParameter(WAVE_OSC1, 0.1f);
    }
    done = true;
    block.join();
  }
  ASSERT_TRUE(plugin->engineLink().catchUpPending());
  render(1024);
  EXPECT_FALSE(plugin->engineLink().catchUpPending());
  EXPECT_EQ(plugin->editorServices().getMotionRecordState(0), 2) << "the catch-up ended the pass";
  EXPECT_EQ(plugin->getParameter(COURBE1_RECORD_ARM), 0.75f);
}

// An effect switched on from the audio thread (automation) cannot allocate
// its lines there: the callback wakes the worker, which hands them over for
// a later block; switched off, the worker frees them again. So do an
// oscillator's triangle and its rings.
TEST_F(RealTimePath, EffectsSwitchedOnInTheCallbackGetTheirLinesFromTheWorker) {
  struct Case {
    int parameter;
    int effect;
    float on = 1.0f, off = 0.0f;
  };
  for (const Case& c : {Case{ON_CHORUS, lumo::engine::kLinedChorus}, Case{ON_DELAI, lumo::engine::kLinedDelay},
                        Case{SOFT_DIST, lumo::engine::kLinedClippers},
                        Case{WAVE_OSC2, lumo::engine::kLinedTriangles, 0.05f, 0.4f}}) {  // triangle, saw
    plugin->setParameter(c.parameter, c.off);
    plugin->setParameter(DRY_WET_DELAI, 0.5f);
    render(512);
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
    ASSERT_FALSE(plugin->engine().effectHasLines(c.effect)) << c.parameter;
    const std::size_t otherEffects = plugin->engine().effectLineBytes();
    const auto switchInCallback = [&](float on) {
      const EngineThreadScope audioThread(plugin->engineThreads(), true);
      plugin->setParameter(c.parameter, on);
    };
    switchInCallback(c.on);
    render(512);
    EXPECT_FALSE(plugin->engine().effectHasLines(c.effect)) << c.parameter;
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
    render(512);
    EXPECT_TRUE(plugin->engine().effectHasLines(c.effect)) << c.parameter;
    switchInCallback(c.off);
    render(512);
    ASSERT_TRUE(plugin->waitForPresetWorker(5000));
    EXPECT_FALSE(plugin->engine().effectHasLines(c.effect)) << c.parameter;
    EXPECT_EQ(plugin->engine().effectLineBytes(), otherEffects) << c.parameter << ": freed by the worker";
  }
}

// The delay's lines hold what its times read at the rate in use: a slower
// tempo (from the MIDI clock, inside the callback) lengthens a synchronised
// time and a host's higher rate reads more samples; either way the callback
// wakes the worker, which makes the larger lines for a later block.
TEST_F(RealTimePath, TheDelaysLinesFollowTheTempoAndTheRateThroughTheWorker) {
  plugin->setParameter(ON_DELAI, 1.0f);
  plugin->setParameter(DRY_WET_DELAI, 0.5f);
  plugin->setParameter(SYNC_DELAI, 1.0f);
  render(512);
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  render(512);
  const int32_t at120 = plugin->engine().effectLineLength(lumo::engine::kLinedDelay);
  ASSERT_GT(at120, 0);

  // Two clocks 42 engine blocks apart: about 60 BPM, half the tempo.
  EventList clock;
  clock.add(0, 0xF8, 0);
  send(clock);
  render(42 * 44, 44);
  send(clock);
  ASSERT_NEAR(plugin->parameterDispatch().tempo(), 59.7, 0.1);
  render(512);
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  render(512);
  const int32_t at60 = plugin->engine().effectLineLength(lumo::engine::kLinedDelay);
  EXPECT_GT(at60, at120 * 3 / 2) << "twice the time";

  plugin->setSampleRate(96000.0f);
  render(512);
  ASSERT_TRUE(plugin->waitForPresetWorker(5000));
  render(512);
  EXPECT_GT(plugin->engine().effectLineLength(lumo::engine::kLinedDelay), at60 * 3 / 2) << "more samples a second";
}

// ---- Programs and chunk ----

std::vector<unsigned char> chunkOf(LumoBrakV& plugin) {
  void* data = nullptr;
  const VstInt32 size = plugin.getChunk(&data, false);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

TEST_F(RealTimePath, AChunkReachesTheEngineWithoutAHandOver) {
  // A chunk replaces the whole record while no render runs and calls the
  // engine directly: however many come between two renders, none overflows
  // the hand-over (thousands of messages each), and the engine has the sound.
  plugin->setParameter(CUT_OFF, 0.2f);
  render(1024);
  const float restoredCutoff = plugin->engine().inspectVoice(0).filterCutoff;
  const auto saved = chunkOf(*plugin);
  plugin->setParameter(CUT_OFF, 0.8f);
  render(1024);
  for (int i = 0; i < 6; ++i) {
    auto copy = saved;
    plugin->setChunk(copy.data(), VstInt32(copy.size()), false);
  }
  EXPECT_FALSE(plugin->engineLink().catchUpPending());
  render(1024);
  EXPECT_EQ(plugin->engine().inspectVoice(0).filterCutoff, restoredCutoff);
}

TEST_F(RealTimePath, ChunkIsTheRecordAndRestoresEveryParameter) {
  plugin->setParameter(CUT_OFF, 0.31f);
  plugin->setParameter(ARP_SPEED, 0.77f);
  plugin->setParameter(LFO_WAVE_EXT, 0.4f);
  char name[] = "Glass Bells";
  plugin->setProgramName(name);
  const auto saved = chunkOf(*plugin);
  ASSERT_EQ(saved.size(), 7188u);

  plugin->setParameter(CUT_OFF, 0.9f);
  plugin->setParameter(ARP_SPEED, 0.1f);
  FakeHost::automated.clear();
  EXPECT_EQ(plugin->setChunk(const_cast<unsigned char*>(saved.data()), VstInt32(saved.size()), false), 0);
  EXPECT_EQ(chunkOf(*plugin), saved) << "byte for byte";
  EXPECT_FLOAT_EQ(plugin->getParameter(CUT_OFF), 0.31f);
  EXPECT_FLOAT_EQ(plugin->getParameter(ARP_SPEED), 0.77f);
  EXPECT_EQ(FakeHost::automated.size(), 48u) << "the host hears every host parameter";
  char out[kVstMaxProgNameLen];
  plugin->getProgramName(out);
  EXPECT_STREQ(out, "Glass Bells");
  EXPECT_TRUE(plugin->getProgramNameIndexed(0, 0, out));
  EXPECT_FALSE(plugin->getProgramNameIndexed(0, 1, out));
  EXPECT_FALSE(plugin->copyProgram(1));
  EXPECT_TRUE(plugin->copyProgram(0));
}

TEST_F(RealTimePath, ShortAndOversizedChunks) {
  plugin->setParameter(LFO_WAVE_EXT, 0.5f);  // a chunk as a restore leaves it
  auto chunk = chunkOf(*plugin);
  std::vector<unsigned char> big(10000, 0);
  std::memcpy(big.data(), chunk.data(), chunk.size());
  plugin->setParameter(CUT_OFF, 0.9f);
  plugin->setChunk(big.data(), VstInt32(big.size()), false);
  EXPECT_EQ(chunkOf(*plugin), chunk) << "at most the record's 7188 bytes";

  // 100 bytes: the first 100 bytes from the chunk, the rest the defaults.
  std::vector<unsigned char> shortChunk(100, 0);
  float osc1Range = 0.9f;
  std::memcpy(shortChunk.data(), &osc1Range, sizeof osc1Range);
  plugin->setChunk(shortChunk.data(), 100, false);
  EXPECT_FLOAT_EQ(plugin->getParameter(RANGE_OSC1), 0.9f);
  ProgramRecord defaults;
  std::memset(&defaults, 0, sizeof defaults);
  defaults.setDefaults();
  EXPECT_FLOAT_EQ(plugin->getParameter(CUT_OFF), defaults.cutoff);
}

// A short chunk is laid over what a program reset leaves: the defaults,
// and the fields a reset keeps (the reserved word, the library position and
// path, the program name past the default's, the sound attributes) as the
// record held them before.
TEST_F(RealTimePath, AShortChunkChangesOnlyItsBytesOverWhatAProgramResetKeeps) {
  ProgramRecord before;
  std::memset(&before, 0, sizeof before);
  before.setDefaults();
  before.cutoff = 0.2f;
  before.reserved120 = 0.37f;
  before.bankPosition = 0.25f;
  before.subBankPosition = 0.5f;
  before.presetPosition = 0.75f;
  std::strcpy(before.libraryPath, "Keys/Bells/Glass");
  std::strcpy(before.programName, "Glass Bells Long");
  for (std::size_t k = 0; k < kSoundAttributeCount; ++k) before.soundAttributes[k] = 0.5f + float(k);
  ASSERT_EQ(plugin->setChunk(&before, VstInt32(sizeof before), false), 0);

  std::vector<unsigned char> shortChunk(100, 0);
  const float osc1Range = 0.9f;
  std::memcpy(shortChunk.data(), &osc1Range, sizeof osc1Range);
  ASSERT_EQ(plugin->setChunk(shortChunk.data(), VstInt32(shortChunk.size()), false), 0);
  ProgramRecord after;
  const auto bytes = chunkOf(*plugin);
  ASSERT_EQ(bytes.size(), sizeof after);
  std::memcpy(&after, bytes.data(), sizeof after);

  EXPECT_FLOAT_EQ(after.osc1Range, 0.9f) << "the chunk's own bytes";
  EXPECT_FLOAT_EQ(after.osc2Range, 0.0f) << "the chunk's own bytes";
  EXPECT_FLOAT_EQ(after.cutoff, 0.5f) << "a default";
  EXPECT_FLOAT_EQ(after.reserved120, 0.37f);
  EXPECT_FLOAT_EQ(after.bankPosition, 0.25f);
  EXPECT_FLOAT_EQ(after.subBankPosition, 0.5f);
  EXPECT_FLOAT_EQ(after.presetPosition, 0.75f);
  EXPECT_STREQ(after.libraryPath, "Keys/Bells/Glass");
  EXPECT_STREQ(after.programName, "defaut") << "the default name";
  EXPECT_STREQ(after.programName + 7, "ells Long") << "the name's bytes past the default's and its end";
  for (std::size_t k = 0; k < kSoundAttributeCount; ++k)
    EXPECT_FLOAT_EQ(after.soundAttributes[k], 0.5f + float(k)) << "sound attribute " << k;
}

TEST_F(RealTimePath, ChunkWithoutBytesKeepsTheCurrentSound) {
  plugin->setParameter(CUT_OFF, 0.42f);
  const auto before = chunkOf(*plugin);
  unsigned char byte = 0;
  plugin->setChunk(&byte, -1, false);
  plugin->setChunk(&byte, 0, false);
  plugin->setChunk(nullptr, 7188, false);
  EXPECT_EQ(chunkOf(*plugin), before);
}

TEST_F(RealTimePath, HostValuesAreHeldToTheirParametersRange) {
  struct Case {
    int index;
    float sent, readBack;
  };
  const Case cases[] = {
      {VOLUME, 1e6f, 1.0f},          {VOLUME, -3.0f, 0.0f},         {DETUNE_VOIES, 50.0f, 1.0f},
      {DETUNE_VOIES, -1e30f, 0.0f},  {CUT_OFF, 0.25f, 0.25f},       {POLY_ON, 7.0f, 1.0f},
      {COURBE1_START, -5.0f, -1.0f}, {COURBE2_STOP, 9.0f, 1.0f},    {LFO_WAVE_EXT, -7.0f, -1.0f},
      {CANAL_MIDI, 2.0f, 2.0f},      {NBR_VOIES, 9.0f, 9.0f},       {MODULATION01_AMOUNT, 40.0f, 1.0f},
  };
  AEffect* effect = plugin->getAeffect();
  for (const Case& c : cases) {
    if (c.index < kHostParameterCount) {
      effect->setParameter(effect, c.index, c.sent);  // the host's own call
      EXPECT_FLOAT_EQ(effect->getParameter(effect, c.index), c.readBack) << c.index << " " << c.sent;
    } else {
      plugin->setParameter(c.index, c.sent);
      EXPECT_FLOAT_EQ(plugin->getParameter(c.index), c.readBack) << c.index << " " << c.sent;
    }
  }
}

// Every value with a parameter set to a huge finite number, in a chunk, with
// poly and unison on and off: a note stays within a small bound.
TEST_F(RealTimePath, HugeValuesInAChunkKeepTheOutputBounded) {
  ParameterTable table;
  table.build();
  const float hugeValues[] = {1e6f, -1e6f, 1e30f, -1e30f};
  for (float huge : hugeValues) {
    for (int mode = 0; mode < 4; ++mode) {
      ProgramRecord record;
      std::memset(&record, 0, sizeof record);
      record.setDefaults();
      for (const ParameterDescriptor& d : table) {
        if (d.curveData) continue;
        unsigned char* bytes = d.recordOffset >= 0
                                   ? reinterpret_cast<unsigned char*>(&record) + d.recordOffset
                                   : reinterpret_cast<unsigned char*>(&record.modulation[d.slot]) + d.slotOffset;
        std::memcpy(bytes, &huge, sizeof huge);
      }
      record.polyOn = (mode & 1) ? 1.0f : 0.0f;
      record.unisonOn = (mode & 2) ? 1.0f : 0.0f;
      ASSERT_EQ(plugin->setChunk(&record, VstInt32(sizeof record), false), 0);
      EventList notes;
      notes.add(0, 0x90, 60, 100);
      notes.add(0, 0x90, 67, 100);
      send(notes);
      float peak = 0.0f;
      for (float s : render(16384)) peak = std::max(peak, std::fabs(s));
      EXPECT_LT(peak, 4.0f) << "value " << huge << " poly " << (mode & 1) << " unison " << (mode >> 1);
      EventList off;
      off.add(0, 0xB0, 123, 0);
      send(off);
    }
  }
}

TEST_F(RealTimePath, HostileRawFieldsAreMadeSafe) {
  ProgramRecord hostile;
  std::memset(&hostile, 0, sizeof hostile);
  hostile.setDefaults();
  hostile.modulationMatrixOpen = 1.0f;
  hostile.polyOn = 1.0f;
  const float raw[] = {kNaN, -5.0f, 1e9f, -1e9f, std::numeric_limits<float>::infinity(), 8.5f, 200.0f};
  for (float value : raw) {
    hostile.voiceCount = value;
    hostile.midiChannel = value;
    hostile.cutoff = value;
    hostile.volume = value;
    hostile.osc2Coarse = value;
    hostile.osc3Range = value;
    hostile.lfoWaveExt = value;
    for (int slot = 0; slot < kModulationSlotCount; ++slot) {
      hostile.modulation[slot].destination = value;
      hostile.modulation[slot].source = value;
      hostile.modulation[slot].amount = value;
    }
    for (MotionCurve& curve : hostile.curves) {
      curve.destination = value;
      curve.quantisation = value;
      curve.points[0] = value;
    }
    plugin->setChunk(&hostile, VstInt32(sizeof hostile), false);
    EXPECT_GE(plugin->parameterDispatch().midiChannelFilter(), 0);
    EXPECT_LE(plugin->parameterDispatch().midiChannelFilter(), 16);
    for (int row = 0; row < 8; ++row) {
      EXPECT_GE(plugin->parameterDispatch().rowInputSource(row), -1);
      EXPECT_LE(plugin->parameterDispatch().rowInputSource(row), 31);
    }
    const ProgramRecord& restored = *plugin->currentRecord();
    EXPECT_TRUE(std::isfinite(restored.cutoff)) << value;
    EXPECT_TRUE(std::isfinite(restored.modulation[0].amount)) << value;
    EXPECT_TRUE(std::isfinite(restored.curves[0].points[0])) << value;
    const auto out = render(1024);
    for (float s : out) ASSERT_TRUE(std::isfinite(s)) << value;
  }
}

// One field of the record after another set to a huge but finite value, as
// a damaged or hostile chunk can bring, with poly and unison on and off:
// whatever the engine derives from it stays in bounds, and a chord of four
// voices never gets past a small bound (a voice detune of 50 used to give
// peaks of 3, larger values peaks of 1e36).
TEST_F(RealTimePath, HugeRecordValuesKeepTheOutputBounded) {
  std::vector<std::size_t> offsets;  // every number of the record but the curves' points
  for (std::size_t o = 0; o < offsetof(ProgramRecord, libraryPath); o += sizeof(float)) offsets.push_back(o);
  for (std::size_t o = offsetof(ProgramRecord, osc2Keyboard); o < offsetof(ProgramRecord, curves); o += sizeof(float))
    offsets.push_back(o);
  for (int c = 0; c < kMotionCurveCount; ++c)
    for (std::size_t o = offsetof(ProgramRecord, curves) + c * sizeof(MotionCurve) + sizeof(MotionCurve::points);
         o < offsetof(ProgramRecord, curves) + (c + 1) * sizeof(MotionCurve); o += sizeof(float))
      offsets.push_back(o);
  for (std::size_t o = offsetof(ProgramRecord, soundAttributes); o < offsetof(ProgramRecord, controlMapId);
       o += sizeof(float))
    offsets.push_back(o);
  offsets.push_back(offsetof(ProgramRecord, lfoWaveExt));
  offsets.push_back(0);  // stands for the curves' points, all at once

  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const bool points = i + 1 == offsets.size();
    for (float value : {1e6f, -1e6f, 1e30f, -1e30f}) {
      for (int keyboard = 0; keyboard < 3; ++keyboard) {  // poly, unison, neither
        ProgramRecord r;
        std::memset(&r, 0, sizeof r);
        r.setDefaults();
        r.ampAttack = 0.0f;  // a chord that sounds at once
        r.ampSustain = 1.0f;
        r.voiceCount = 3.0f;  // four voices
        r.polyOn = keyboard == 0 ? 1.0f : 0.0f;
        r.unisonOn = keyboard == 1 ? 1.0f : 0.0f;
        if (points) {
          for (MotionCurve& curve : r.curves)
            for (float& point : curve.points) point = value;
        } else {
          std::memcpy(reinterpret_cast<unsigned char*>(&r) + offsets[i], &value, sizeof value);
        }
        plugin->setChunk(&r, VstInt32(sizeof r), false);
        EventList chord;
        for (int note : {36, 48, 60, 72}) chord.add(0, 0x90, static_cast<unsigned char>(note), 100);
        send(chord);
        float peak = 0.0f;
        for (float s : render(4096)) peak = std::isfinite(s) ? std::max(peak, std::fabs(s)) : std::numeric_limits<float>::infinity();
        EXPECT_LT(peak, 4.0f) << (points ? std::string("curve points") : "byte " + std::to_string(offsets[i]))
                              << " = " << value << ", poly " << (keyboard == 0) << ", unison " << (keyboard == 1);
        EventList off;
        off.add(0, 0xB0, 123, 0);
        send(off);
        render(1024);
      }
    }
  }
}

}  // namespace
