// The motion recorder's tracks in the engine: recording a parameter while a
// key is held, the events and markers the editor learns of, playback with its
// markers, loop, speed and quantisation, per voice. The curves are exactly
// 384 floats on the heap, so a read or write past a curve shows under the
// address sanitizer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "EngineFixture.h"

namespace {

constexpr int kPoints = 384;

class MotionRecorder : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    setVoiceCount(4);
    EngineMessage mode;
    mode.keyboardMode = 3;
    send(mode, MSG_KEYBOARD_MODE);
    openVoiceChain(0);
    for (int k = 0; k < 4; ++k) {
      curves[k].assign(kPoints, 0.0f);
      engine->setMotionCurve(k, curves[k].data());
    }
    engine->setMarkerArray(markers);
    engine->setMotionRecorderOn(1.0f);
  }

  void renderBlocks(int blocks) {
    std::vector<float> left(44), right(44);
    for (int i = 0; i < blocks; ++i) engine->renderFrames(left.data(), right.data(), 44);
  }

  std::vector<std::vector<int>> editorMessages() {
    std::vector<std::vector<int>> messages;
    int32_t m[4];
    while (engine->editorQueue().pop(m)) messages.push_back({m[0], m[1], m[2], m[3]});
    return messages;
  }

  // A ramp from -0.5 to 0.5 over the curve, and a route that reads track 0.
  void playRamp(int track = 0) {
    for (int i = 0; i < kPoints; ++i) curves[track][i] = float(i) / kPoints - 0.5f;
    for (int v = 0; v < 4; ++v) ASSERT_EQ(engine->connectModulation(32 + track, 16, v), 0);  // the cutoff
  }

  const CMotionRecorderTrack& track(int k) { return engine->motionTrack(k); }

  std::vector<float> curves[4];
  float markers[8] = {-1, -1, -1, -1, 1, 1, 1, 1};
};

TEST_F(MotionRecorder, ARecordingPassFollowsTheParameterWhileTheKeyIsHeld) {
  engine->setMotionRecordArm(0, 0.75f);
  EXPECT_EQ(engine->getMotionRecordState(0), 1) << "armed at once";
  renderBlocks(2);
  noteOn(60);
  renderBlocks(1);
  EXPECT_EQ(engine->getMotionRecordState(0), 2);
  EXPECT_EQ(editorMessages(), (std::vector<std::vector<int>>{{0, 0, 0, 0}}));

  engine->recordParameterChange(7, 0.8f);  // the first parameter moved is recorded
  renderBlocks(2000);
  engine->recordParameterChange(9, 0.1f);  // another one is not
  engine->recordParameterChange(7, 0.2f);
  renderBlocks(5999);
  noteOff(60);
  renderBlocks(1);  // 8000 blocks from the key press: point 192

  EXPECT_EQ(editorMessages(), (std::vector<std::vector<int>>{{1, 0, 7, 0}}));
  EXPECT_EQ(engine->getMotionRecordState(0), 0);
  EXPECT_NEAR(markers[4], 0.0f, 1e-6);
  float stop = -5.0f;
  EXPECT_TRUE(engine->takeFinishedRecording(0, stop));
  EXPECT_NEAR(stop, 0.0f, 1e-6);
  EXPECT_FALSE(engine->takeFinishedRecording(0, stop)) << "once";
  EXPECT_FLOAT_EQ(curves[0][0], 0.3f) << "caught late: the points already passed take the value";
  EXPECT_FLOAT_EQ(curves[0][40], 0.3f);
  EXPECT_FLOAT_EQ(curves[0][100], -0.3f);
  for (int i = 192; i < kPoints; ++i) ASSERT_FLOAT_EQ(curves[0][i], curves[0][192]) << i;
  EXPECT_TRUE(std::all_of(curves[1].begin(), curves[1].end(), [](float p) { return p == 0.0f; }))
      << "other tracks untouched";
}

TEST_F(MotionRecorder, AKeyHeldPastTheCurveEndsThePassAtTheLastPoint) {
  engine->setMotionRecordArm(2, 1.0f);
  noteOn(60);
  renderBlocks(1);
  engine->recordParameterChange(3, 0.9f);
  renderBlocks(16100);
  EXPECT_EQ(engine->getMotionRecordState(2), 0);
  EXPECT_FLOAT_EQ(markers[6], 1.0f);
  EXPECT_FLOAT_EQ(curves[2][383], 0.4f);
  const auto messages = editorMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(MotionRecorder, PlaybackFollowsMarkersLoopAndSpeed) {
  struct Case {
    const char* name;
    float start, stop, loop, speed;
    int blocks;
    int point;  // curve point voice 0 reads afterwards
  } cases[] = {
      {"full curve, looped, recorded speed: back at the start", -1, 1, 1, 0.5f, 16001, 0},
      {"loop off: holds the stop position", -1, 0, 0, 0.5f, 9000, 192},
      {"double speed", -1, 1, 1, 1.0f, 4010, 192},
      {"start at the very end, looped", 1, 1, 1, 0.5f, 50, 383},
      {"markers beyond the record are held to it", 5, 7, 0, 0.5f, 50, 383},
      {"start after stop: stays at the start", 0.5f, -0.5f, 1, 0.5f, 500, 288},
  };
  playRamp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->setMotionMarker(0, 0, c.start);
    engine->setMotionMarker(0, 1, c.stop);
    engine->setMotionLoop(0, c.loop);
    engine->setMotionSpeed(0, c.speed);
    noteOn(60);
    renderBlocks(c.blocks);
    const double position = track(0).readPosition(0);
    EXPECT_EQ(int(position), c.point) << position;
    EXPECT_LT(position, double(kPoints));
    EXPECT_NEAR(track(0).output(0), curves[0][c.point], 0.003) << "the curve at the read position";
    noteOff(60);
    renderBlocks(1);
  }
}

// The render thread takes a track's settings only when they were sent since
// the last block: every setting sent mid-note still reaches the next block,
// and so does sending it back.
TEST_F(MotionRecorder, SettingsSentMidNoteReachTheNextBlock) {
  playRamp();
  curves[1].assign(kPoints, 0.3f);
  auto lerp = [&](const std::vector<float>& curve) {
    const double position = track(0).readPosition(0);
    const int i = int(position);
    const float frac = float(position - i);
    return (1.0f - frac) * curve[i] + frac * curve[std::min(i + 1, kPoints - 1)];
  };
  struct Case {
    const char* name;
    std::function<void()> change, back;
    std::function<void(double previousPosition)> check;
  } cases[] = {
      {"amount", [&] { engine->setMotionAmount(0, 0.25f); }, [&] { engine->setMotionAmount(0, 1.0f); },
       [&](double) { EXPECT_FLOAT_EQ(track(0).output(0), lerp(curves[0]) * 0.25f); }},
      {"curve", [&] { engine->setMotionCurve(0, curves[1].data()); },
       [&] { engine->setMotionCurve(0, curves[0].data()); },
       [&](double) { EXPECT_FLOAT_EQ(track(0).output(0), 0.3f); }},
      {"quantize", [&] { engine->setMotionQuantize(0, 4); }, [&] { engine->setMotionQuantize(0, 0); },
       [&](double) { EXPECT_FLOAT_EQ(track(0).output(0), curves[0][int(track(0).readPosition(0)) / 12 * 12]); }},
      {"speed", [&] { engine->setMotionSpeed(0, 1.0f); }, [&] { engine->setMotionSpeed(0, 0.5f); },
       [&](double previous) { EXPECT_NEAR(track(0).readPosition(0) - previous, 2 * 0.024, 1e-9); }},
      {"stop marker behind the read position, looped", [&] { engine->setMotionMarker(0, 1, -0.5f); },
       [&] { engine->setMotionMarker(0, 1, 1.0f); }, [&](double) { EXPECT_EQ(track(0).readPosition(0), 0.0); }},
      {"loop off with the stop marker behind", [&] {
         engine->setMotionMarker(0, 1, -0.5f);
         engine->setMotionLoop(0, 0.0f);
       },
       [&] {
         engine->setMotionMarker(0, 1, 1.0f);
         engine->setMotionLoop(0, 1.0f);
       },
       [&](double) { EXPECT_EQ(track(0).readPosition(0), 96.0); }},
  };
  noteOn(60);
  renderBlocks(5000);  // past point 96
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(track(0).readPosition(0), 100.0);
    const float plain = lerp(curves[0]);
    ASSERT_FLOAT_EQ(track(0).output(0), plain);
    // Sent and sent back before a block: the block plays as before.
    c.change();
    c.back();
    double previous = track(0).readPosition(0);
    renderBlocks(1);
    EXPECT_NEAR(track(0).readPosition(0) - previous, 0.024, 1e-9);
    EXPECT_FLOAT_EQ(track(0).output(0), lerp(curves[0]));
    // Sent between blocks: the next block follows it.
    c.change();
    previous = track(0).readPosition(0);
    renderBlocks(1);
    c.check(previous);
    // Sent back: the next block follows that too.
    c.back();
    previous = track(0).readPosition(0);
    renderBlocks(1);
    EXPECT_NEAR(track(0).readPosition(0) - previous, 0.024, 1e-9);
    EXPECT_FLOAT_EQ(track(0).output(0), lerp(curves[0]));
    // Back past point 96 for the next case.
    renderBlocks(std::max(0, int((101.0 - track(0).readPosition(0)) / 0.024) + 1));
  }
}

TEST_F(MotionRecorder, QuantisationHoldsEachValueForItsSpan) {
  playRamp();
  engine->setMotionQuantize(0, 4);  // 12 points a step
  noteOn(60);
  renderBlocks(1);
  for (int block = 1; block < 3000; ++block) {
    renderBlocks(1);
    const int point = int(track(0).readPosition(0));
    ASSERT_FLOAT_EQ(track(0).output(0), curves[0][(point / 12) * 12]) << block;
  }
  EXPECT_EQ(engine->getMotionQuantize(0), 4);
  EXPECT_EQ(engine->getMotionQuantize(-1), engine->getMotionQuantize(3));
}

TEST_F(MotionRecorder, EachVoiceReadsFromItsOwnKeyPress) {
  playRamp();
  noteOn(60);
  renderBlocks(1000);
  noteOn(64);
  renderBlocks(1000);
  EXPECT_NEAR(track(0).readPosition(0), 48.0, 0.05);
  EXPECT_NEAR(track(0).readPosition(1), 24.0, 0.05);
  EXPECT_NEAR(track(0).output(1), curves[0][24], 0.001);
  // The play history reaches the editor about every 200 blocks.
  EXPECT_TRUE(engine->hasMotionDisplayUpdate());
  // Newest first, taken within the last 201 blocks (4.8 points).
  const float* history = engine->getMotionPlayHistory(0);
  EXPECT_GE(history[0], 43.0f);
  EXPECT_LE(history[0], 48.0f);
  EXPECT_GT(history[0], history[1]);
  EXPECT_GE(history[10], 19.0f);
  EXPECT_LE(history[10], 24.0f);
}

TEST_F(MotionRecorder, ACopyTakenWhenTheCountsMoveStaysTheSame) {
  // A reader that copies a track's play history and curve only when the
  // engine's counts move, as the plug-in does, must always hold what the
  // engine holds: through a recording pass (a parameter caught late with the
  // recorder off, points
  // written, the pass's end), playback with a route, a cleared history, the
  // recorder switched off and notes that end.
  const float* history = engine->getMotionPlayHistory(0);
  std::vector<float> historyCopy(history, history + 320), curveCopy = curves[0];
  uint32_t historyChanges = engine->getMotionPlayHistoryChanges(0), curveWrites = engine->getMotionCurveWrites(0);
  // The plug-in looks at the counts only when the engine's count of changes
  // moved: no count of any track may move without it.
  const auto trackCounts = [&] {
    uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) sum += engine->getMotionPlayHistoryChanges(k) + engine->getMotionCurveWrites(k);
    return sum;
  };
  uint32_t trackChanges = engine->motionTrackChanges(), counts = trackCounts();
  const auto check = [&](int block) {
    if (engine->motionTrackChanges() == trackChanges) {
      ASSERT_EQ(trackCounts(), counts) << "unannounced, block " << block;
    }
    trackChanges = engine->motionTrackChanges();
    counts = trackCounts();
    if (engine->getMotionPlayHistoryChanges(0) != historyChanges) {
      historyChanges = engine->getMotionPlayHistoryChanges(0);
      historyCopy.assign(history, history + 320);
    }
    if (engine->getMotionCurveWrites(0) != curveWrites) {
      curveWrites = engine->getMotionCurveWrites(0);
      curveCopy = curves[0];
    }
    ASSERT_TRUE(std::equal(historyCopy.begin(), historyCopy.end(), history)) << block;
    ASSERT_EQ(curveCopy, curves[0]) << block;
  };
  engine->setMotionRecordArm(0, 0.75f);
  noteOn(60);
  for (int block = 0; block < 3000; ++block) {
    // Switched off in the middle of the pass, the track still catches the
    // parameter that moves first, and writes it into the points passed.
    if (block == 100) engine->setMotionRecorderOn(0.0f);
    if (block == 200) engine->recordParameterChange(7, 0.5f);
    if (block == 300) engine->setMotionRecorderOn(1.0f);
    if (block == 500) engine->recordParameterChange(7, 0.8f);
    if (block == 1500) engine->recordParameterChange(7, 0.1f);
    if (block == 2500) noteOff(60);
    renderBlocks(1);
    check(block);
  }
  EXPECT_EQ(engine->getMotionRecordState(0), 0) << "the pass ended";
  playRamp();
  curveCopy = curves[0];  // written here, not by the engine
  for (int block = 0; block < 3000; ++block) {
    if (block == 10) noteOn(62);
    if (block == 900) noteOn(65);
    if (block == 1600) engine->clearMotionHistory();
    if (block == 2000) noteOff(62);
    if (block == 2400) engine->setMotionRecorderOn(0.0f);
    if (block == 2450) engine->clearMotionHistory();  // with the recorder off
    if (block == 2600) engine->setMotionRecorderOn(1.0f);
    renderBlocks(1);
    check(block);
  }
  EXPECT_GT(*std::max_element(historyCopy.begin(), historyCopy.end()), 0.0f) << "the history was shown";
}

TEST_F(MotionRecorder, WithoutARouteOrWithTheRecorderOffNothingPlays) {
  for (int i = 0; i < kPoints; ++i) curves[0][i] = 0.25f;
  noteOn(60);
  renderBlocks(10);
  EXPECT_EQ(track(0).output(0), 0.0f) << "no route reads the track";
  for (int v = 0; v < 4; ++v) ASSERT_EQ(engine->connectModulation(32, 16, v), 0);
  renderBlocks(2);
  EXPECT_FLOAT_EQ(track(0).output(0), 0.25f);
  engine->setMotionRecorderOn(0.0f);
  renderBlocks(1);
  EXPECT_EQ(track(0).output(0), 0.0f);
}

// A track's output modulates whatever a route reads it into, for as long as
// it holds its value: it must not hold a value it no longer plays. Neither
// all notes off (a new sound, after which the route may go elsewhere and the
// track stop rendering) nor a recording pass leaves the last value played.
TEST_F(MotionRecorder, NoOutputOutlivesThePlaybackThatWroteIt) {
  const auto playConstant = [&] {
    for (float& point : curves[0]) point = 0.75f;
    for (int v = 0; v < 4; ++v) ASSERT_EQ(engine->connectModulation(32, 16, v), 0);
    noteOn(60);
    renderBlocks(4);
    ASSERT_FLOAT_EQ(track(0).output(0), 0.75f);
  };
  playConstant();
  for (int v = 0; v < 4; ++v) engine->disconnectModulation(16, 32, v);  // the track stops rendering
  engine->allNotesOff();
  EXPECT_EQ(track(0).output(0), 0.0f) << "all notes off";
  EXPECT_EQ(track(0).readPosition(0), 0.0);
  renderBlocks(2);
  EXPECT_EQ(track(0).output(0), 0.0f);

  noteOff(60);
  renderBlocks(2);
  playConstant();
  engine->setMotionRecordArm(0, 0.75f);
  renderBlocks(1);
  EXPECT_EQ(track(0).output(0), 0.0f) << "armed, the track plays nothing back";
  noteOff(60);
  noteOn(62);
  renderBlocks(100);
  EXPECT_EQ(engine->getMotionRecordState(0), 2);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(track(0).output(v), 0.0f) << "recording, voice " << v;
}

TEST_F(MotionRecorder, ATrackWithoutACurveDoesNothing) {
  engine->setMotionCurve(1, nullptr);
  engine->setMotionRecordArm(1, 1.0f);
  noteOn(60);
  engine->recordParameterChange(3, 0.9f);
  renderBlocks(100);
  noteOff(60);
  renderBlocks(2);
  EXPECT_TRUE(editorMessages().empty());
  EXPECT_EQ(engine->getMotionRecordState(1), 1) << "still waiting for a curve to record into";
}

}  // namespace

namespace {

// The tracks' joint passes over a voice state a track holds already. Fed the
// same states (steals, voices falling idle, a rate change's idle voices, a
// new set-up in between), its tracks play exactly as a track told every
// state every block.
TEST(MotionTracksJoint, StatesPassedOverPlayAsStatesSentEveryBlock) {
  CLumo engine;
  lumo::engine::MotionTracksUnit joint(engine);
  lumo::engine::UnitSetup setup;
  setup.geometry = lumo::engine::UnitDimensions{44, 12, lumo::engine::kMaxVoices};
  ASSERT_EQ(joint.prepare(setup), 0);
  CMotionRecorderTrack plain(0, nullptr);
  ASSERT_EQ(plain.init(44), 0);
  std::vector<float> curve(kPoints);
  for (int i = 0; i < kPoints; ++i) curve[i] = float(i % 7) * 0.1f - 0.3f;
  for (CMotionRecorderTrack& track : joint.tracks) track.setCurve(curve.data());
  plain.setCurve(curve.data());

  int32_t states[lumo::engine::kMaxVoices] = {};
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int block = 0; block < 3000; ++block) {
    if (block == 1500) {  // set up again: every track's voices idle
      ASSERT_EQ(joint.prepare(setup), 0);
      ASSERT_EQ(plain.init(44), 0);
    }
    for (int v = 0; v < lumo::engine::kMaxVoices; ++v) {
      const uint32_t draw = next() >> 24;
      if (draw < 12) states[v] = states[v] == VOICE_ACTIVE ? VOICE_IDLE : VOICE_ACTIVE;
      if (draw == 255) {
        joint.idleVoice(v, lumo::engine::VoiceSettings{});
        plain.setVoice(v, VOICE_IDLE);
      }
      lumo::engine::VoiceSettings settings;
      settings.state = states[v];
      joint.updateVoice(v, settings);
      plain.setVoice(v, states[v]);
    }
    const bool recorderOn = (block / 100) % 3 != 2;
    for (CMotionRecorderTrack& track : joint.tracks) recorderOn ? track.render() : track.silenceActiveVoices();
    recorderOn ? plain.render() : plain.silenceActiveVoices();
    for (const CMotionRecorderTrack& track : joint.tracks) {
      for (int v = 0; v < lumo::engine::kMaxVoices; ++v) {
        ASSERT_EQ(track.voiceState(v), plain.voiceState(v)) << block << " voice " << v;
        ASSERT_EQ(track.readPosition(v), plain.readPosition(v)) << block << " voice " << v;
        ASSERT_EQ(track.output(v), plain.output(v)) << block << " voice " << v;
      }
      ASSERT_TRUE(std::equal(track.playHistory(), track.playHistory() + lumo::engine::kMaxVoices * 10,
                             plain.playHistory()))
          << block;
    }
  }
}

}  // namespace
