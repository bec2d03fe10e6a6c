// The modulation rows on their own: a row scales its source by its amount,
// one value per block or sample by sample as the source gives it, keeps its
// history, zeroes a voice that falls silent once, and holds amounts to the
// matrix's range. Last, the set-up dimensions the rows and the LFO refuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/units/lfo/Lfo.h"
#include "engine/units/rows/ModulationRows.h"

namespace {

constexpr int kN = 44;
constexpr int kH = 9;

struct RowsRig {
  RowsRig() {
    RowMessage setup;
    setup.blockLength = kN;
    setup.historyLength = kH;
    initResult = rows.init(setup, CModulationRows::kSetupFromMessage, 44100);
  }
  void amount(int row, int voice, float value) {
    RowMessage m;
    m.row = row;
    m.voice = voice;
    m.amount = value;
    rows.setParam(m, CModulationRows::kMsgAmount);
  }
  void state(int voice, int32_t value) {
    RowMessage m;
    m.voice = voice;
    m.voiceState = value;
    rows.setParam(m, CModulationRows::kMsgVoiceState);
  }
  // A sounding voice whose row reads the source; the row's output port.
  SignalPort* play(int row, int voice, SignalPort& source) {
    state(voice, VOICE_ACTIVE);
    rows.connectSource(row, &source, voice);
    return rows.getOutputPort(row, voice);
  }
  CModulationRows rows;
  int initResult = -1;
};

// A source port with history; sample i of block b is b + i / 100.
struct RampSource {
  explicit RampSource(int controlFlag) {
    port.controlFlag = controlFlag;
    port.samples = buffer.data() + kH;
    port.historyLength = kH;
    port.blockLength = kN;
    next();
  }
  void next() {
    for (int i = 0; i < kN; ++i) port.samples[i] = float(block) + float(i) / 100.0f;
    ++block;
  }
  std::vector<float> buffer = std::vector<float>(kN + kH, 0.0f);
  SignalPort port;
  int block = 1;
};

struct RowCase {
  const char* name;
  int controlFlag;
  float amount;
  float expectedFirst;  // sample 0 of the second block
};

TEST(ModulationRows, ARowScalesItsSourceAsTheSourceGivesIt) {
  const RowCase cases[] = {
      {"per-block source, full amount", 1, 1.0f, 2.0f},
      {"per-block source, negative amount", 1, -0.5f, -1.0f},
      {"per-sample source, small amount", 0, 0.25f, 0.5f},
      {"per-sample source, amount beyond the range is held to 1", 0, 7.0f, 2.0f},
      {"per-block source, amount far below is held to -1", 1, -1e30f, -2.0f},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    RowsRig rig;
    ASSERT_EQ(rig.initResult, 0);
    RampSource source(c.controlFlag);
    const int row = 5, voice = 7;
    rig.amount(row, voice, c.amount);
    SignalPort* out = rig.play(row, voice, source.port);
    ASSERT_NE(out, nullptr);
    rig.rows.render();
    source.next();
    rig.rows.render();
    const float a = std::clamp(c.amount, -1.0f, 1.0f);
    EXPECT_EQ(out->controlFlag, c.controlFlag);
    EXPECT_FLOAT_EQ(out->samples[0], c.expectedFirst);
    if (c.controlFlag) {
      EXPECT_FLOAT_EQ(out->samples[-1], c.expectedFirst);
    } else {
      for (int i = 0; i < kN; ++i) EXPECT_FLOAT_EQ(out->samples[i], (2.0f + float(i) / 100.0f) * a) << i;
      // The history holds the end of the first block.
      for (int i = 1; i <= kH; ++i) EXPECT_FLOAT_EQ(out->samples[-i], (1.0f + float(kN - i) / 100.0f) * a) << i;
    }
  }
}

TEST(ModulationRows, WithoutASourceARowGivesZero) {
  RowsRig rig;
  RampSource source(1);
  SignalPort* out = rig.play(2, 0, source.port);
  rig.rows.render();
  ASSERT_EQ(out->samples[0], 1.0f);
  rig.rows.disconnectSource(2, 0);
  rig.rows.render();
  EXPECT_EQ(out->samples[0], 0.0f);
  EXPECT_EQ(out->samples[-1], 0.0f);
  EXPECT_EQ(out->controlFlag, 1);
}

TEST(ModulationRows, AVoiceThatFallsSilentIsZeroedOnce) {
  RowsRig rig;
  RampSource source(0);
  SignalPort* out = rig.play(0, 4, source.port);
  rig.rows.render();
  ASSERT_NE(out->samples[10], 0.0f);
  rig.state(4, VOICE_IDLE);
  rig.rows.render();
  for (int i = -kH; i < kN; ++i) EXPECT_EQ(out->samples[i], 0.0f) << i;
  out->samples[3] = 9.0f;  // not touched again while the voice stays silent
  rig.rows.render();
  EXPECT_EQ(out->samples[3], 9.0f);
}

TEST(ModulationRows, AnUnusedRowIsNotRenderedAndZeroedOnce) {
  RowsRig rig;
  RampSource source(1);
  SignalPort* out = rig.play(1, 0, source.port);
  rig.rows.getOutputPort(1, 0);  // two users
  rig.rows.render();
  ASSERT_EQ(out->samples[0], 1.0f);
  rig.rows.releaseOutputPort(1);
  EXPECT_TRUE(rig.rows.rowInUse(1));
  rig.rows.releaseOutputPort(1);
  EXPECT_FALSE(rig.rows.rowInUse(1));
  rig.rows.render();
  EXPECT_EQ(out->samples[0], 0.0f);
  out->samples[0] = 3.0f;
  rig.rows.render();
  EXPECT_EQ(out->samples[0], 3.0f);
}

TEST(ModulationRows, IndicesFromMessagesAreClampedAndVoicesAboveTheCountAreNotRendered) {
  RowsRig rig;
  RowMessage m;
  m.row = 1 << 30;
  m.voice = -(1 << 30);
  m.amount = 0.5f;
  rig.rows.setParam(m, CModulationRows::kMsgAmount);
  EXPECT_EQ(rig.rows.amount(7, 0), 1.0f);  // smoothed on the next render
  m.amount = NAN;
  rig.rows.setParam(m, CModulationRows::kMsgAmount);  // ignored
  m.voiceCount = 4;
  rig.rows.setParam(m, CModulationRows::kMsgVoiceCount);
  EXPECT_EQ(rig.rows.voiceCount(), 4);

  RampSource source(1);
  SignalPort* below = rig.play(7, 0, source.port);
  SignalPort* above = rig.play(7, 5, source.port);
  rig.rows.render();
  EXPECT_FLOAT_EQ(below->samples[0], 0.5f);
  EXPECT_EQ(above->samples[0], 0.0f);
  EXPECT_EQ(rig.rows.connectSource(8, &source.port, 0), 1);
  EXPECT_EQ(rig.rows.connectSource(0, &source.port, 32), 1);
  EXPECT_EQ(rig.rows.getOutputPort(-1, 0), nullptr);
}

TEST(ModulationRows, TheModulationUnitsRefuseDimensionsTheyCannotWorkWith) {
  struct Dimensions {
    int block, history;
    int expected;
  };
  const Dimensions cases[] = {{44, 9, 0}, {1, 1, 0}, {0, 9, 1}, {44, 0, 1}, {5000, 9, 1}, {44, -3, 1}};
  for (const Dimensions& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block << " + " << c.history);
    RowMessage rowSetup;
    rowSetup.blockLength = c.block;
    rowSetup.historyLength = c.history;
    CModulationRows rows;
    EXPECT_EQ(rows.init(rowSetup, CModulationRows::kSetupFromMessage, 44100), c.expected);
    LfoMessage lfoSetup;
    lfoSetup.blockLength = c.block;
    lfoSetup.historyLength = c.history;
    CLfo lfo;
    EXPECT_EQ(lfo.init(lfoSetup, CLfo::kSetupFromMessage, 44100), c.expected);
    // Another mode takes the units' own dimensions.
    EXPECT_EQ(rows.init(rowSetup, 0, 44100), 0);
    EXPECT_EQ(lfo.init(lfoSetup, 0, 44100), 0);
  }
}

}  // namespace
