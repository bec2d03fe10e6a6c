/*
 * Checks how CLumo takes control messages. Out-of-range notes, velocities, pulse widths, voice
 * counts and modes are clamped. Note events wait in a bounded ring until the next rendered block,
 * where surplus note-ons are dropped but every release is kept. Messages posted through
 * postMessage, even from several threads, are handed over at the next block. A last test compares
 * the smoothed performance controls against a reference engine that steps them every block.
 * Looping tests call SetUp again for each case, which replaces the fixture's engine with a fresh
 * one at 2 voices and 44100 Hz.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "tests/support/PlainPaths.h"

namespace {

using EngineMessages = EngineFixture;
// Used as the modulation source in the posted connection test, and read back from connectionAt.
constexpr int SRC_VELOCITY_ID = 14;

TEST_F(EngineMessages, NoteOnIsClampedToTheNoteAndVelocityRanges) {
  setKeyboardMode(3);
  // Note 10 is stored as 21 and note 200 as 127. Velocity 127 is stored as 126/127, so the stored
  // velocity never reaches 1.
  struct Case { int note, velocity, storedNote; float storedVelocity; } cases[] = {
      {10, 127, 21, 126.0f / 127.0f}, {200, 0, 127, 0.0f}, {60, 64, 60, 64.0f / 127.0f}};
  for (const Case& c : cases) {
    // A fresh engine per case, so the keyboard mode must be set again after it.
    SetUp();
    setKeyboardMode(3);
    noteOn(c.note, c.velocity);
    // Note messages take effect only when a block is rendered.
    renderBlocks(1);
    const VoiceSnapshot v = engine->inspectVoice(0);
    EXPECT_EQ(v.note, c.storedNote) << c.note;
    EXPECT_NEAR(v.velocity, c.storedVelocity, 1e-6f) << c.note;
  }
}

TEST_F(EngineMessages, NoteOffForAllNotesReleasesEveryVoice) {
  setKeyboardMode(3);
  noteOn(60);
  noteOn(64);
  renderBlocks(1);
  // Note -1 acts as all-notes-off.
  noteOff(-1);
  renderBlocks(1);
  for (int v = 0; v < 2; ++v) {
    EXPECT_LT(engine->inspectVoice(v).note, 0);
    EXPECT_EQ(engine->getVoiceGate(v), 0);
  }
  EXPECT_EQ(engine->heldCount(), 0);
}

TEST_F(EngineMessages, NoteOffOfALowNoteReleasesOnlyThatNote) {
  setKeyboardMode(3);
  noteOn(1);   // stored as 21
  noteOn(60);
  renderBlocks(1);
  noteOff(1);  // must not act as "all notes off"
  renderBlocks(1);
  // A released voice keeps its note negated: note 1 was clamped to 21 and now reads -21.
  EXPECT_EQ(engine->inspectVoice(0).note, -21);
  EXPECT_EQ(engine->inspectVoice(1).note, 60);
  noteOff(-7);  // nonsense note: no note-on, no crash
  renderBlocks(1);
  EXPECT_EQ(engine->inspectVoice(1).note, 60);
  EXPECT_EQ(engine->heldCount(), 1);
}

TEST_F(EngineMessages, MessagesTakeEffectOnlyAtTheNextBlock) {
  setKeyboardMode(3);
  noteOn(60);
  EXPECT_EQ(engine->getVoiceGate(0), 0);
  EXPECT_EQ(engine->pendingNoteEvents(), 1);
  renderBlocks(1);
  EXPECT_EQ(engine->getVoiceGate(0), 1);
}

TEST_F(EngineMessages, NoteFloodBetweenBlocksDropsTheSurplus) {
  setKeyboardMode(3);
  for (int i = 0; i < 80; ++i) noteOn(30 + i);
  // Of 80 note-ons sent before one block, the ring keeps 63 and drops the other 17.
  EXPECT_EQ(engine->pendingNoteEvents(), 63);
  EXPECT_EQ(engine->droppedNoteEvents(), 17);
  renderBlocks(1);
  EXPECT_EQ(engine->heldCount(), 63);
  // The oldest events are kept and the newest refused.
  EXPECT_EQ(engine->inspectVoice(0).note, 30);  // the first events were kept
}

// More note events between two blocks than the ring holds: the surplus of
// note-ons is refused, but every release is taken, so no note hangs.
TEST_F(EngineMessages, NoReleaseIsLostInAFloodedBlock) {
  struct Case {
    const char* name;
    int heldBefore;  // notes from 21 up, held over earlier blocks
    int noteOns;     // note-ons in the flooded block, from note 21 up
    int noteOffs;    // then note-offs, cycling through the notes from 21 up
    bool allNotesOff;
  };
  // 107 held notes are notes 21 to 127. Of the 128 note-offs, the first 107 release each note once
  // and the last 21 repeat notes already released.
  const Case cases[] = {
      {"128 note-offs of 107 held notes", 107, 0, 128, false},
      {"70 note-ons, then all-notes-off", 0, 70, 0, true},
      {"64 note-ons, then their 64 note-offs", 0, 64, 64, false},
  };
  for (const Case& c : cases) {
    SetUp();
    setVoiceCount(32);
    setKeyboardMode(1);
    for (int i = 0; i < c.heldBefore; ++i) {
      noteOn(21 + i);
      // Rendering after every 50 note-ons hands them over before the ring fills.
      if (i % 50 == 49) renderBlocks(1);
    }
    renderBlocks(1);
    ASSERT_EQ(engine->heldCount(), c.heldBefore) << c.name;
    for (int i = 0; i < c.noteOns; ++i) noteOn(21 + i);
    // i % 107 keeps every note-off within notes 21 to 127.
    for (int i = 0; i < c.noteOffs; ++i) noteOff(21 + i % 107);
    if (c.allNotesOff) noteOff(-1);
    renderBlocks(1);
    EXPECT_EQ(engine->heldCount(), 0) << c.name;
    EXPECT_EQ(engine->keysDown(), 0) << c.name;
    for (int v = 0; v < 32; ++v) {
      EXPECT_EQ(engine->getVoiceGate(v), 0) << c.name << ", voice " << v;
      // Idle or released voices hold zero or a negated note.
      EXPECT_LE(engine->inspectVoice(v).note, 0) << c.name << ", voice " << v;
    }
  }
}

TEST_F(EngineMessages, ArpeggiatorStepTime) {
  // At 120 BPM a beat is 500 ms. Ratio 2 gives 250 ms, 4 gives 125 ms, -2 gives 1000 ms and 0
  // gives the 500 ms beat. A tempo of 0 is taken as 120. With sync off, timeMs is used as it is.
  struct Case { int syncOn; float tempo, ratio, timeMs, stepMs, tempoAfter; } cases[] = {
      {1, 0.0f, 2.0f, 0.0f, 250.0f, 120.0f},
      {1, 120.0f, -2.0f, 0.0f, 1000.0f, 120.0f},
      {1, 120.0f, 4.0f, 0.0f, 125.0f, 120.0f},
      {1, 120.0f, 0.0f, 0.0f, 500.0f, 120.0f},  // a zero ratio must not divide by zero
      {0, 90.0f, 1.0f, 333.0f, 333.0f, 90.0f},
  };
  for (const Case& c : cases) {
    EngineMessage m;
    m.syncOn = c.syncOn;
    m.tempo = c.tempo;
    m.syncRatio = c.ratio;
    m.timeMs = c.timeMs;
    send(m, MSG_ARPEGGIATOR);
    EXPECT_FLOAT_EQ(engine->arpeggiatorStepMs(), c.stepMs) << c.ratio;
  }
  EngineMessage m;
  m.syncOn = 1;
  m.syncRatio = 2.0f;
  // handleMessage is called directly because send takes its message by copy, so only this way can
  // the written-back tempo be seen in m.
  engine->handleMessage(m, MSG_ARPEGGIATOR);
  EXPECT_EQ(m.tempo, 120.0f);  // written back into the message
}

TEST_F(EngineMessages, TogglingTheArpeggiatorDropsPendingNotesAndReleasesVoices) {
  setKeyboardMode(3);
  noteOn(60);
  renderBlocks(1);
  noteOn(64);
  EngineMessage arp;
  arp.arpOn = 0;
  // arpOn 0 matches the current state, so the pending note-on for 64 stays queued.
  send(arp, MSG_ARPEGGIATOR);  // same state: nothing dropped
  EXPECT_EQ(engine->pendingNoteEvents(), 1);
  arp.arpOn = 1;
  // Switching the arpeggiator on clears the queued note-on and releases the voice holding 60.
  send(arp, MSG_ARPEGGIATOR);
  EXPECT_EQ(engine->pendingNoteEvents(), 0);
  EXPECT_EQ(engine->inspectVoice(0).gate.gate, 0);
  EXPECT_EQ(engine->heldCount(), 0);
}

TEST_F(EngineMessages, PulseWidthIsClampedAndWrittenBack) {
  // Pulse width is clamped to 0..0.99, and the clamped value is written back into the caller's
  // message.
  struct Case { float in, out; } cases[] = {{1.5f, 0.99f}, {-0.2f, 0.0f}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    EngineMessage m;
    m.pulseWidth = c.in;
    engine->handleMessage(m, MSG_VCO2_WAVE);
    EXPECT_FLOAT_EQ(m.pulseWidth, c.out);
  }
}

TEST_F(EngineMessages, KeyboardModeSetsFreeRunningForUnisonOrFewVoices) {
  struct Case { int voices, mode; bool freeRunning; } cases[] = {
      {3, 1, true}, {8, 1, false}, {8, 4, true}, {8, 6, true}, {32, 3, false}};
  for (const Case& c : cases) {
    setVoiceCount(c.voices);
    setKeyboardMode(c.mode);
    EXPECT_EQ(engine->freeRunning(), c.freeRunning) << c.voices << " voices, mode " << c.mode;
  }
}

TEST_F(EngineMessages, GlideTimeZeroOrBelowMeansNoGlide) {
  for (float t : {0.0f, -5.0f}) {
    EngineMessage m;
    m.glideTime = t;
    m.code = 1;
    send(m, MSG_GLIDE);
    // A coefficient of exactly 1 is the no-glide case. A positive time gives a value strictly
    // between 0 and 1.
    EXPECT_EQ(engine->glideCoefficient(), 1.0f);
  }
  EngineMessage m;
  m.glideTime = 100.0f;
  m.code = 1;
  send(m, MSG_GLIDE);
  EXPECT_GT(engine->glideCoefficient(), 0.0f);
  EXPECT_LT(engine->glideCoefficient(), 1.0f);
}

TEST_F(EngineMessages, OutOfRangeValuesAreLimited) {
  setVoiceCount(100);
  // The voice count is clamped to 1..32, and an unknown keyboard mode falls back to 3.
  EXPECT_EQ(engine->voiceCount(), 32);
  setVoiceCount(0);
  EXPECT_EQ(engine->voiceCount(), 1);
  setKeyboardMode(9);
  EXPECT_EQ(engine->keyboardMode(), 3);
  EngineMessage range;
  range.voice = 99;
  range.range = 12;
  range.semitones = 500;
  send(range, MSG_VCO3_RANGE);  // clamped, no out-of-bounds table read
  setSampleRate(0.0f);          // ignored: the engine keeps rendering at its rate
  setTestTone(true);
  // Every sample must stay finite after all the out-of-range messages.
  for (float s : renderBlocks(4)) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(EngineMessages, PostedMessagesArriveAtTheNextBlockInOrder) {
  setKeyboardMode(3);
  EngineMessage on;
  on.code = NOTE_CODE_ON;
  on.note = 60;
  on.velocity = 100;
  EngineMessage off = on;
  off.code = NOTE_CODE_OFF;
  ASSERT_TRUE(engine->postMessage(on, MSG_NOTE));
  // Posted messages wait in their own queue, so the note ring stays empty until a block is
  // rendered.
  EXPECT_EQ(engine->pendingNoteEvents(), 0);  // not yet handed over
  renderBlocks(1);
  EXPECT_EQ(engine->getVoiceGate(0), 1);
  ASSERT_TRUE(engine->postMessage(off, MSG_NOTE));
  renderBlocks(1);
  EXPECT_EQ(engine->getVoiceGate(0), 0);
}

TEST_F(EngineMessages, PostedConnectionChangesArriveAtTheNextBlock) {
  ASSERT_TRUE(engine->postConnectModulation(SRC_VELOCITY_ID, 16, 5));
  // The connection stays absent until the block after it was posted.
  EXPECT_EQ(engine->connectionAt(16, 5, 0), -1);
  renderBlocks(1);
  EXPECT_EQ(engine->connectionAt(16, 5, 0), SRC_VELOCITY_ID);
  ASSERT_TRUE(engine->postDisconnectModulation(16, SRC_VELOCITY_ID, 5));
  renderBlocks(1);
  EXPECT_EQ(engine->connectionAt(16, 5, 0), -1);
}

TEST_F(EngineMessages, PostingFromSeveralThreadsWhileRenderingLosesNothing) {
  setKeyboardMode(3);
  std::atomic<bool> stop{false};
  // One thread renders nonstop while two threads each post 2000 tune messages. A post that returns
  // false, with no room, is retried after a yield.
  std::thread renderer([&] {
    std::vector<float> left(44), right(44);
    while (!stop.load()) engine->renderFrames(left.data(), right.data(), 44);
  });
  auto poster = [&](float value) {
    for (int i = 0; i < 2000; ++i) {
      EngineMessage m;
      m.value = value;
      while (!engine->postMessage(m, MSG_TUNE)) std::this_thread::yield();
    }
  };
  std::thread a(poster, 1.0f), b(poster, 1.0f);
  a.join();
  b.join();
  EngineMessage on;
  on.code = NOTE_CODE_ON;
  on.note = 69;
  // The note is posted after all 4000 tune messages. Waiting for voice 0's gate, then reading note
  // 69, shows that posts made during rendering got through.
  ASSERT_TRUE(engine->postMessage(on, MSG_NOTE));
  while (engine->getVoiceGate(0) == 0) std::this_thread::yield();
  stop = true;
  renderer.join();
  EXPECT_EQ(engine->inspectVoice(0).note, 69);
}

// The wheel, the pedal and the pitch wheel pass over their smoothing steps
// while a step would change nothing: they must give the values of an engine
// that steps every block, through settings that rest, stall short of their
// targets, move again, and coefficients that change with the rate.
TEST_F(EngineMessages, PerformanceControlsAtRestGiveTheValuesOfEveryBlockSteps) {
  // The reference engine has performance rest turned off, so it steps its smoothing every block.
  // The fixture's engine keeps the resting behaviour under test.
  CLumo plain;
  EngineMessage setup;
  setup.voiceCount = 2;
  ASSERT_EQ(plain.init(setup), 0);
  lumo::engine::PlainPaths::allowPerformanceRest(plain, false);
  // Every message goes to both engines, so they receive identical input.
  const auto both = [&](EngineMessage m, int32_t type) {
    send(m, type);
    plain.handleMessage(m, type);
  };
  const auto control = [&](int32_t type, float value) {
    EngineMessage m;
    m.modWheel = value;
    // Both fields are set so this one helper serves the wheel, pedal and pitch-wheel messages.
    m.pitchWheel = value;
    both(m, type);
  };
  const auto rate = [&](float fs) {
    EngineMessage m;
    m.sampleRate = fs;
    both(m, MSG_SAMPLE_RATE);
  };
  rate(44100.0f);
  struct Step {
    int block;
    std::function<void()> apply;
  };
  // Each step is applied at the start of its block, within the 18000 blocks rendered. The list
  // includes a repeated setting, a denormal-range value and negative zero.
  const Step steps[] = {
      {10, [&] { control(MSG_MOD_WHEEL, 0.6f); }},
      {20, [&] { control(MSG_PITCH_WHEEL, -0.9f); }},
      {400, [&] { control(MSG_EXPRESSION_PEDAL, 0.37f); }},
      {4000, [&] { rate(22050.0f); }},  // stalled short of their targets, they move on
      {7000, [&] { control(MSG_PITCH_WHEEL, 0.2f); }},
      {9000, [&] { control(MSG_MOD_WHEEL, 0.0f); }},
      {11000, [&] { control(MSG_EXPRESSION_PEDAL, -0.5f); }},
      {13000, [&] { rate(96000.0f); }},
      {14000, [&] { control(MSG_EXPRESSION_PEDAL, -0.5f); }},  // the same setting again
      {15000, [&] { control(MSG_MOD_WHEEL, 1e-38f); }},
      {16000, [&] { control(MSG_PITCH_WHEEL, -0.0f); }},
  };
  const int signals[] = {CLumo::SIGNAL_MOD_WHEEL, CLumo::SIGNAL_EXPRESSION, CLumo::SIGNAL_PITCH_WHEEL};
  std::vector<float> left(44), right(44);
  int rested = 0;
  for (int block = 0; block < 18000; ++block) {
    for (const Step& step : steps)
      if (step.block == block) step.apply();
    float before[3];
    // These are the reference values before the block, used to spot blocks in which no control
    // moved.
    for (int n = 0; n < 3; ++n) before[n] = plain.engineSignal(signals[n], 0)->samples[0];
    engine->renderFrames(left.data(), right.data(), 44);
    plain.renderFrames(left.data(), right.data(), 44);
    bool still = true;
    for (int n = 0; n < 3; ++n) {
      const float fast = engine->engineSignal(signals[n], 0)->samples[0];
      const float reference = plain.engineSignal(signals[n], 0)->samples[0];
      // memcmp compares bit patterns. Unlike ==, it tells -0.0 from 0.0, which the last steps
      // depend on.
      ASSERT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0) << "signal " << signals[n] << ", block " << block;
      still = still && std::memcmp(&before[n], &reference, sizeof reference) == 0;
    }
    // A block counts as resting when all three reference signals kept their previous bits.
    rested += still ? 1 : 0;
  }
  // More than 6000 of the 18000 blocks must be at rest, showing the smoothing settles rather than
  // drifting forever.
  EXPECT_GT(rested, 6000) << "the controls come to rest (" << rested << " blocks)";
}

}  // namespace
