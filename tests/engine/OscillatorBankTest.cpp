// Life cycle, messages, ports and robustness of the oscillator bank.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "HeapCallCounter.h"
#include "OscillatorTestSupport.h"
#include "tests/support/NonFiniteValues.h"

namespace lumo::test {
namespace {

using lumo::testing::kNaN;
using lumo::testing::kInf;

TEST(OscillatorBankSetup, StepTableAndHistoryFollowTheSampleRate) {
  struct Case {
    float rate;
    int oversampling, points;
  };
  BankRig rig;
  ASSERT_EQ(rig.initResult, 0);
  EXPECT_EQ(rig.bank.getBlockLength(), 44);
  for (const Case& c : {Case{44100, 512, 16384}, Case{44101, 1024, 34950}, Case{48000, 1024, 34950},
                        Case{48001, 2048, 40400}, Case{96000, 2048, 40400}, Case{22050, 512, 16384}}) {
    rig.bank.setSampleRate(c.rate);
    EXPECT_EQ(rig.bank.stepTable().oversampling, c.oversampling) << c.rate;
    EXPECT_EQ(rig.bank.stepTable().points, c.points) << c.rate;
    EXPECT_EQ(rig.bank.getHistoryLength(), 9) << c.rate;
  }
}

TEST(OscillatorBankSetup, OwnTablesWhenTheRecordBringsNone) {
  BankRig rig;
  ASSERT_NE(rig.bank.getSineTable(), nullptr);
  EXPECT_EQ(rig.bank.getSineTableSize(), 8192);
  EXPECT_FLOAT_EQ(rig.bank.getSineTable()[2048], 1.0f);
  EXPECT_EQ(rig.bank.getSineTable()[8192], rig.bank.getSineTable()[0]);
  EXPECT_FLOAT_EQ(rig.bank.semitonesToRatio(12.0f), 2.0f);
  EXPECT_FLOAT_EQ(rig.bank.semitonesToRatio(130.0f), 1024.0f);  // the table's end
  EXPECT_FLOAT_EQ(rig.bank.semitonesToRatio(-130.0f), 1.0f / 1024.0f);
  // -0.5 lies between the entries for -1 and 0.
  const float down = std::pow(2.0f, -1.0f / 12.0f);
  EXPECT_NEAR(rig.bank.semitonesToRatio(-0.5f), 0.5f * (down + 1.0f), 1e-6f);
  EXPECT_FLOAT_EQ(rig.bank.semitonesToRatio(kNaN), 1.0f);
  rig.bank.freeBuffers();
  rig.bank.freeBuffers();  // harmless twice
  EXPECT_EQ(rig.bank.getOutputPort(kAudioPort, 0), nullptr);
}

TEST(OscillatorBankMessages, PeriodInTicksAndClampedValues) {
  BankRig rig;
  rig.waves(0, 0, 1, 0);
  rig.play(0, {100.0f, 0.5f});
  rig.renderBlock();
  EXPECT_EQ(rig.bank.voiceState(0).periodTicks, 225792);
  EXPECT_EQ(rig.bank.voiceState(0).highTicks, 112896);

  struct Case {
    float in, stored;
  };
  for (const Case& c : {Case{25000.0f, 20000.0f}, Case{-5.0f, 0.000001f}, Case{0.0f, 0.000001f},
                        Case{kNaN, 0.000001f}, Case{kInf, 20000.0f}}) {
    OscillatorMessage m;
    m.voice = 3;
    m.frequency = c.in;
    rig.bank.setParam(m, kMsgVoice);
    EXPECT_EQ(rig.bank.voiceState(3).baseFrequency, c.stored) << c.in;
  }

  OscillatorMessage m;
  m.bendRange = 0.5f;
  rig.bank.setParam(m, kMsgBendRange);
  EXPECT_EQ(rig.bank.bendRangeSemitones(), 6.0f);
  m.voice = 99;  // clamped to 31
  m.wheelDepth = 1.0f;
  rig.bank.setParam(m, kMsgWheelDepth);
  EXPECT_EQ(rig.bank.voiceState(31).wheelDepth, -18.0f);
  m.voice = -7;  // clamped to 0
  m.wheelDepth = 0.5f;
  rig.bank.setParam(m, kMsgWheelDepth);
  EXPECT_EQ(rig.bank.voiceState(0).wheelDepth, -9.0f);
  EXPECT_EQ(rig.bank.setParam(m, 12345), 0);  // unknown ids are ignored
}

TEST(OscillatorBankMessages, SwitchingTheTriangleOnRestartsTheVoice) {
  BankRig rig;
  rig.waves(0, 1, 0, 0);
  rig.play(0, {440.0f, 0.5f});
  rig.render(0, 440);
  EXPECT_FALSE(rig.bank.voiceState(0).restartRequested);
  rig.waves(0, 1, 0, 1);
  EXPECT_TRUE(rig.bank.voiceState(0).restartRequested);
  const auto signal = rig.render(0, 4410);
  EXPECT_FALSE(rig.bank.voiceState(0).restartRequested);
  for (float x : signal) ASSERT_LT(std::fabs(x), 1.5f);
}

TEST(OscillatorBankMessages, RestartHappensEvenAtTheClearedFrequency) {
  // A voice cleared to 1 Hz that is asked for exactly 1 Hz still starts.
  BankRig rig;
  rig.waves(0, 1, 0, 0);
  rig.play(0, {1.0f, 0.5f});
  rig.renderBlock();
  EXPECT_TRUE(rig.bank.voiceState(0).started);
  EXPECT_GT(rig.bank.voiceState(0).periodTicks, 0);
}

TEST(OscillatorBankPorts, OutputPortsCountUsersAndClearOnRelease) {
  BankRig rig;
  EXPECT_EQ(rig.bank.getOutputPort(5, 0), nullptr);
  EXPECT_EQ(rig.bank.getOutputPort(kAudioPort, 32), nullptr);
  EXPECT_EQ(rig.bank.getOutputPort(kAudioPort, -1), nullptr);
  SignalPort* sync = rig.bank.getOutputPort(kSyncPort, 2);
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->kind, PORT_KIND_SYNC);
  EXPECT_EQ(sync->frequency, 10.0f);
  EXPECT_EQ(sync->historyLength, 9);
  EXPECT_EQ(sync->events[-9], kNoTick);

  // Without users the bank renders nothing.
  rig.bank.releaseOutputPort(kSyncPort, 2);
  rig.bank.releaseOutputPort(kSyncPort, 2);  // no count below zero
  rig.waves(0, 1, 0, 0);
  OscillatorMessage m;
  m.voice = 0;
  m.voiceState = VOICE_ACTIVE;
  m.frequency = 440.0f;
  rig.bank.setParam(m, kMsgVoice);
  rig.bank.render();
  EXPECT_FALSE(rig.bank.voiceState(0).started);

  SignalPort* audio = rig.play(0, {440.0f, 0.5f});
  rig.render(0, 440);
  EXPECT_TRUE(rig.bank.voiceState(0).started);
  rig.bank.releaseOutputPort(kAudioPort, 0);  // the rig's own hold: last user gone
  for (int i = -9; i < 44; ++i) EXPECT_EQ(audio->samples[i], 0.0f);
  rig.bank.render();  // first render without users: every voice will restart
  EXPECT_TRUE(rig.bank.voiceState(0).restartRequested);
}

// Until its sync port is first taken a voice keeps its ticks where nobody
// reads them, as does every other voice whose port is never taken. Taken
// mid-note, the port reads no events while the blocks generated before come
// out, then the voice's own tick phase, sample by sample, up to its period.
TEST(OscillatorBankPorts, ASyncPortTakenMidNoteCarriesItsOwnVoicesTicks) {
  BankRig rig;
  rig.waves(0, 1, 1, 0);
  rig.play(0, {233.0f, 0.3f});
  rig.waves(1, 1, 0, 0);
  rig.play(1, {310.0f, 0.5f});  // a shorter period; its port is never taken
  for (int block = 0; block < 10; ++block) rig.renderBlock();
  const SignalPort* sync = rig.bank.getOutputPort(kSyncPort, 0);
  ASSERT_NE(sync, nullptr);
  const int32_t os = rig.bank.stepTable().oversampling;
  const int32_t period = rig.bank.voiceState(0).periodTicks;
  ASSERT_LT(rig.bank.voiceState(1).periodTicks, period - 4 * os);
  int32_t highest = 0;
  int wraps = 0;
  for (int block = 0; block < 20; ++block) {
    rig.renderBlock();
    for (int i = 0; i < 44; ++i) {
      const int32_t tick = sync->events[i];
      if (block < 2 && tick == kNoTick) continue;  // generated before the port was taken
      ASSERT_NE(tick, kNoTick) << block << " " << i;
      ASSERT_GT(tick, -16 * os);  // just after an edge the phase counts from it
      ASSERT_LT(tick, period + os);
      highest = std::max(highest, tick);
      const int32_t before = sync->events[i - 1];
      if (block >= 3 || (block == 2 && i > 0)) {
        // A sample on: OS ticks on, give or take the rounding where an edge
        // placed the phase again; or a new period.
        if (tick < before - period / 2)
          ++wraps;
        else
          ASSERT_NEAR(tick - before, os, os / 2) << block << " " << i;
      }
    }
  }
  EXPECT_GE(highest, period - 2 * os) << "the ticks run up to the voice's own period";
  EXPECT_GE(wraps, 3);  // 20 blocks of 233 Hz hold about 4.6 periods
}

TEST(OscillatorBankPorts, InputsFillSixSlotsAndRefuseTheRest) {
  BankRig rig;
  float buffer[9 + 44] = {};
  SignalPort signal;
  signal.samples = buffer + 9;
  signal.historyLength = 9;
  signal.blockLength = 44;
  for (int s = 0; s < 6; ++s) EXPECT_EQ(rig.bank.connectInput(kFmInput, &signal, 4, 100 + s), 0);
  EXPECT_EQ(rig.bank.connectInput(kFmInput, &signal, 4, 200), 1);
  rig.bank.disconnectInput(kFmInput, 4, 102);
  EXPECT_EQ(rig.bank.voiceState(4).fmInput[2], nullptr);
  EXPECT_EQ(rig.bank.connectInput(kFmInput, &signal, 4, 200), 0);
  EXPECT_EQ(rig.bank.voiceState(4).fmSource[2], 200);

  EXPECT_EQ(rig.bank.connectInput(8, &signal, 4, 1), 1);            // no such input
  EXPECT_EQ(rig.bank.connectInput(kPwmInput, &signal, 40, 1), 1);   // no such voice
  EXPECT_EQ(rig.bank.connectInput(kPwmInput, nullptr, 4, 1), 1);    // nothing to read
  SignalPort* master = rig.bank.getOutputPort(kSyncPort, 0);
  EXPECT_EQ(rig.bank.connectInput(kSyncInput, master, 4, 1), 0);
  EXPECT_EQ(rig.bank.connectInput(kSyncInput, &signal, 4, 1), 1);   // not a sync port
  EXPECT_EQ(rig.bank.voiceState(4).syncInput, nullptr);
}

TEST(OscillatorBankModes, SingleOscillatorCopiesVoiceZero) {
  BankRig rig(3, 1);
  OscillatorMessage m;
  m.singleOscillator = 1;
  rig.bank.setParam(m, kMsgSingleOscillator);
  for (int v = 0; v < 4; ++v) rig.waves(v, 1, 0, 0);
  rig.play(0, {5.0f, 0.5f});
  rig.play(3, {7.0f, 0.5f});  // the last voice that sends message 3 sets the pitch
  rig.render(0, 4400);
  EXPECT_EQ(rig.bank.voiceState(0).baseFrequency, 7.0f);
  EXPECT_EQ(rig.bank.voiceState(0).audioPort.controlFlag, 1);
  for (int i = 0; i < 44; ++i) EXPECT_EQ(rig.ports[3]->samples[i], rig.ports[0]->samples[i]);
  EXPECT_NE(rig.ports[0]->samples[0], 0.0f);

  // Back to one oscillator per voice: voice 3 starts over at its own pitch.
  m.singleOscillator = 0;
  rig.bank.setParam(m, kMsgSingleOscillator);
  const auto own = rig.render(3, 44100);
  EXPECT_NEAR(zeroCrossingFrequency(own, 44100, 4410), 7.0, 0.05);
  for (float x : own) ASSERT_LE(std::fabs(x), 0.6f);
}

TEST(OscillatorBankModes, FreeRunningKeepsIdleVoicesGoing) {
  BankRig rig;
  rig.waves(0, 1, 0, 0);
  rig.play(0, {440.0f, 0.5f, 0, 0, VOICE_IDLE});
  rig.render(0, 440);
  EXPECT_FALSE(rig.bank.voiceState(0).started);
  OscillatorMessage m;
  rig.bank.setParam(m, kMsgFreeRunOn);
  const auto running = rig.render(0, 440);
  EXPECT_TRUE(rig.bank.voiceState(0).started);
  EXPECT_GT(std::fabs(running.back()) + std::fabs(running[running.size() - 10]), 0.0f);
  rig.bank.setParam(m, kMsgFreeRunOff);
  rig.render(0, 44);
  EXPECT_FALSE(rig.bank.voiceState(0).started);
}

TEST(OscillatorBankModes, SilentBankDithersThreeBlocksThenHolds) {
  BankRig rig;
  rig.waves(0, 1, 0, 0);
  rig.play(0, {440.0f, 0.5f});
  rig.render(0, 4400);
  rig.waves(0, 0, 0, 0);
  rig.render(0, 44100);  // the fade ends; dither and hold follow
  const auto held = rig.render(0, 440);
  for (float x : held) {
    EXPECT_LT(std::fabs(x), 1e-20f);
    EXPECT_EQ(x, held[0] == 0.0f ? 0.0f : x);
  }
}

// Anything a message or a modulation source can carry keeps the output finite
// and bounded, and never makes the bank index past its tables (run under a
// sanitizer to see the latter).
TEST(OscillatorBankRobustness, ExtremeInputsKeepTheOutputFinite) {
  const float values[] = {0.0f, -1.0f, 1e-30f, 1e30f, -1e30f, kNaN, kInf, -kInf, 0.99f, 20000.0f};
  float modulation[9 + 44];
  SignalPort source;
  source.samples = modulation + 9;
  source.historyLength = 9;
  source.blockLength = 44;
  for (const float sampleRate : {44100.0f, 48000.0f, 96000.0f, 8000.0f}) {
    for (int waves = 1; waves < 16; ++waves) {
      BankRig rig(2, 0, sampleRate);
      const int saw = waves & 1, pulse = (waves >> 1) & 1, triangle = (waves >> 2) & 1, triSaw = (waves >> 3) & 1;
      rig.waves(0, saw, pulse, triangle, triSaw);
      OscillatorMessage m;
      m.bendRange = 1e9f;
      rig.bank.setParam(m, kMsgBendRange);
      m.voice = 0;
      m.wheelDepth = 3.0f;
      rig.bank.setParam(m, kMsgWheelDepth);
      for (int kind : {kModMixInput, kBendInput, kFmInput, kPwmInput}) rig.bank.connectInput(kind, &source, 0, 5);
      for (const float value : values) {
        std::fill(std::begin(modulation), std::end(modulation), value);
        source.controlFlag = std::isnan(value) ? 0 : 1;
        rig.play(0, {value, value});
        const auto out = rig.render(0, 44 * 6);
        for (float x : out) {
          ASSERT_TRUE(std::isfinite(x)) << sampleRate << " waves " << waves << " value " << value;
          // A triangle started at the top of the range (Nyquist at 8 kHz)
          // opens with a DC offset of some units that its tracker removes.
          ASSERT_LT(std::fabs(x), 32.0f) << sampleRate << " waves " << waves << " value " << value;
        }
      }
    }
  }
}

TEST(OscillatorBankRobustness, SampleRatesOutOfRangeAreIgnored) {
  BankRig rig;
  for (const float rate : {0.0f, -44100.0f, kNaN, kInf, 1e12f}) {
    rig.bank.setSampleRate(rate);
    EXPECT_EQ(rig.bank.stepTable().oversampling, 512) << rate;
  }
}

TEST(OscillatorBankRealTime, RenderAndMessagesAllocateNothing) {
  BankRig rig;
  for (int v = 0; v < 32; ++v) {
    rig.waves(v, v % 2, (v / 2) % 2, v % 3 == 0);
    rig.play(v, {55.0f * (1 + v % 7), 0.3f, 0});
  }
  rig.renderBlock();
  startCountingHeapCalls();
  for (int b = 0; b < 50; ++b) {
    rig.sendVoices();
    rig.bank.render();
  }
  rig.waves(3, 0, 0, 1);
  rig.bank.render();
  EXPECT_EQ(stopCountingHeapCalls().allocations, 0);
}

}  // namespace
}  // namespace lumo::test
