// The three oscillator banks inside the engine: a held note drives VCO1-3 of
// its voice through the block loop, at the note's pitch, with the waveforms,
// sync and range the engine messages select.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "OscillatorTestSupport.h"

namespace {

using lumo::test::zeroCrossingFrequency;
using namespace lumo::engine;

class OscillatorEngineTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    EngineMessage drift;
    drift.value = 0.0f;
    send(drift, MSG_DRIFT);
  }

  // Waveform message of one oscillator for every voice, as the plug-in sends it.
  void setWave(int oscillator, int saw, int pulse, int triangle, float width = 0.5f) {
    for (int v = 0; v < kMaxVoices; ++v) {
      EngineMessage m;
      m.voice = v;
      m.pulseWidth = width;
      m.waveFlags[0] = saw;
      m.waveFlags[1] = pulse;
      m.waveFlags[2] = triangle;
      send(m, MSG_VCO1_WAVE + oscillator);
    }
    // A triangle switched on directly waits for its rings, as after a switch
    // in the audio callback: the plug-in's worker brings them.
    engine->serviceEffectLines();
  }

  int activeVoice() const {
    for (int v = 0; v < kMaxVoices; ++v) {
      if (engine->getVoiceGate(v) != 0) return v;
    }
    return -1;
  }

  // Renders block by block and collects the audio port of each oscillator of a voice.
  std::vector<std::vector<float>> renderOscillators(int voice, int blocks) {
    std::vector<std::vector<float>> out(3);
    const int sources[3] = {SRC_VCO1, SRC_VCO2, SRC_VCO3};
    SignalPort* ports[3];
    for (int n = 0; n < 3; ++n) ports[n] = engine->modulationSource(sources[n], voice);
    for (int b = 0; b < blocks; ++b) {
      renderBlocks(1);
      for (int n = 0; n < 3; ++n) out[n].insert(out[n].end(), ports[n]->samples, ports[n]->samples + 44);
    }
    for (int n = 0; n < 3; ++n) engine->releaseModulationSource(sources[n], voice);
    return out;
  }
};

TEST_F(OscillatorEngineTest, HeldNoteDrivesThreeOscillatorsAtItsPitch) {
  setWave(0, 1, 0, 0);
  setWave(1, 0, 1, 0);
  setWave(2, 0, 0, 1);
  noteOn(69);
  renderBlocks(1);
  const int voice = activeVoice();
  ASSERT_GE(voice, 0);
  const auto out = renderOscillators(voice, 1000);  // about a second
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(engine->oscillatorBank(n).voiceState(voice).started) << n;
    EXPECT_NEAR(zeroCrossingFrequency(out[n], 44100, 4410), 440.0, 0.05) << "VCO" << n + 1;
    const auto [lo, hi] = std::minmax_element(out[n].begin() + 4410, out[n].end());
    EXPECT_NEAR(*hi - *lo, 1.0f, 0.2f) << "VCO" << n + 1;
  }
  // The other voice's oscillators stay idle.
  EXPECT_FALSE(engine->oscillatorBank(0).voiceState(1 - voice).started);
}

TEST_F(OscillatorEngineTest, RangeAndSyncMessagesReachTheBanks) {
  setWave(0, 1, 0, 0);
  setWave(1, 1, 0, 0);
  setWave(2, 1, 0, 0);
  for (int v = 0; v < kMaxVoices; ++v) {
    EngineMessage range;  // VCO2 an octave and a fourth up (4' + 5), VCO3 a fifth up
    range.voice = v;
    range.range = 4;
    range.semitones = 5;
    send(range, MSG_VCO2_RANGE);
    range.range = 3;
    range.semitones = 7;
    send(range, MSG_VCO3_RANGE);
  }
  noteOn(57);  // 220 Hz
  renderBlocks(1);
  const int voice = activeVoice();
  ASSERT_GE(voice, 0);
  auto out = renderOscillators(voice, 500);
  EXPECT_NEAR(zeroCrossingFrequency(out[0], 44100, 4410), 220.0, 0.05);
  const double vco2 = 440.0 * std::pow(2.0, 5.0 / 12.0);
  EXPECT_NEAR(zeroCrossingFrequency(out[1], 44100, 4410), vco2, 0.05);
  EXPECT_NEAR(zeroCrossingFrequency(out[2], 44100, 4410), 220.0 * std::pow(2.0, 7.0 / 12.0), 0.05);

  // VCO2 synced to VCO1 runs at VCO1's period: 220 Hz appears, its own pitch goes.
  EngineMessage sync;
  sync.voice = voice;
  sync.vco2Sync = 1;
  send(sync, MSG_VCO2_SYNC);
  out = renderOscillators(voice, 500);
  EXPECT_EQ(engine->oscillatorBank(1).voiceState(voice).syncApplied, 1);
  const auto db = lumo::test::spectrumDb(out[1], 14);
  const float own = lumo::test::peakDb(db, 14, 44100, vco2 - 5, vco2 + 5);
  const float master = lumo::test::peakDb(db, 14, 44100, 215, 225);
  EXPECT_GT(master, -30.0f);
  EXPECT_LT(own, master - 30.0f);
}

// Above about 4.9 kHz the master restarts again while the slave still holds
// back the sync it took, D samples long. The slave keeps taking every
// restart: it sounds at the master's pitch and at the level of the same note
// unsynced (its ramp used to run away while each restart put the sync off).
TEST_F(OscillatorEngineTest, SlaveFollowsAMasterFasterThanTheSyncDelay) {
  setWave(0, 1, 0, 0);
  setWave(1, 1, 0, 0);
  for (int v = 0; v < kMaxVoices; ++v) {
    EngineMessage range;  // VCO1 at 2', VCO2 at 8'
    range.voice = v;
    range.range = 5;
    send(range, MSG_VCO1_RANGE);
  }
  const auto rmsDb = [](const std::vector<float>& x) {
    double sum = 0.0;
    for (size_t i = 4410; i < x.size(); ++i) sum += double(x[i]) * x[i];
    return 10.0 * std::log10(sum / double(x.size() - 4410));
  };
  for (const int note : {84, 91, 103, 108}) {  // masters from 4186 to 16744 Hz
    noteOn(note);
    renderBlocks(1);
    const int voice = activeVoice();
    ASSERT_GE(voice, 0);
    const double masterHz = 4.0 * 440.0 * std::pow(2.0, (note - 69) / 12.0);
    EngineMessage sync;
    sync.voice = voice;
    sync.vco2Sync = 0;
    send(sync, MSG_VCO2_SYNC);
    const double free = rmsDb(renderOscillators(voice, 400)[1]);
    sync.vco2Sync = 1;
    send(sync, MSG_VCO2_SYNC);
    const auto synced = renderOscillators(voice, 400)[1];
    EXPECT_NEAR(rmsDb(synced), free, 4.0) << "note " << note;
    for (float s : synced) ASSERT_LE(std::fabs(s), 0.7f) << "note " << note;
    const auto db = lumo::test::spectrumDb(synced, 14);
    EXPECT_GT(lumo::test::peakDb(db, 14, 44100, masterHz - 10, masterHz + 10),
              lumo::test::peakDb(db, 14, 44100, masterHz / 2 - 10, masterHz / 2 + 10) + 30.0f)
        << "note " << note;
    noteOff(note);
    renderBlocks(20);
  }
}

TEST_F(OscillatorEngineTest, HeldNoteSoundsAtTheEngineOutput) {
  openVoiceChain(0);  // VCO1 into the main mix
  setWave(0, 1, 0, 0);
  noteOn(69);
  const auto left = renderBlocks(1000);
  constexpr int kOrder = 15;
  const auto db = lumo::test::spectrumDb(left, kOrder);
  const float at440 = lumo::test::peakDb(db, kOrder, 44100, 438, 442);
  EXPECT_GT(at440, -50.0f);
  EXPECT_GT(at440, lumo::test::peakDb(db, kOrder, 44100, 100, 400) + 40.0f);
  EXPECT_GT(at440, lumo::test::peakDb(db, kOrder, 44100, 460, 860) + 40.0f);
}

TEST_F(OscillatorEngineTest, KeyboardSwitchesHoldVco2AndVco3AtTheirFixedPitch) {
  setWave(0, 1, 0, 0);
  setWave(1, 1, 0, 0);
  setWave(2, 1, 0, 0);
  EngineMessage switches;
  switches.vco2Keyboard = 0;
  switches.vco3Keyboard = 0;
  send(switches, MSG_VOICE_SWITCHES);
  noteOn(81);  // 880 Hz
  renderBlocks(1);
  const int voice = activeVoice();
  ASSERT_GE(voice, 0);
  const auto out = renderOscillators(voice, 500);
  EXPECT_NEAR(zeroCrossingFrequency(out[0], 44100, 4410), 880.0, 0.05);
  EXPECT_NEAR(zeroCrossingFrequency(out[1], 44100, 4410), CLumo::kFixedFrequency, 0.05);
  EXPECT_NEAR(zeroCrossingFrequency(out[2], 44100, 4410), CLumo::kFixedFrequency, 0.05);
}

TEST_F(OscillatorEngineTest, LowMonoRunsOneVco3ForAllVoicesWithItsOwnLevels) {
  setWave(2, 0, 1, 0);  // square: VCO3 levels 0 and -1
  for (int v = 0; v < kMaxVoices; ++v) {
    EngineMessage range;
    range.voice = v;
    range.range = 0;  // the lowest range, "LowMono"
    range.on = 1;
    send(range, MSG_VCO3_RANGE);
  }
  noteOn(60);
  renderBlocks(200);
  const COscillatorBank& vco3 = engine->oscillatorBank(2);
  EXPECT_EQ(vco3.voiceState(0).audioPort.controlFlag, 1);
  EXPECT_TRUE(vco3.voiceState(0).started);
  for (int i = 0; i < 44; ++i) {
    EXPECT_EQ(vco3.voiceState(1).audioPort.samples[i], vco3.voiceState(0).audioPort.samples[i]);
    EXPECT_LE(vco3.voiceState(0).audioPort.samples[i], 0.05f);
    EXPECT_GE(vco3.voiceState(0).audioPort.samples[i], -1.05f);
  }
}

}  // namespace

namespace {

// The triangle rings of the three banks exist only while some oscillator
// plays a triangle: prepared with a program that switches one on, dropped
// once the last has faded out and freed by the next provider. Switched on
// directly (as in the audio callback) the triangle is silent until a
// provider brings them; then it plays at the note's pitch.
TEST_F(OscillatorEngineTest, TriangleRingsComeWithATriangleAndGoWithTheLast) {
  setWave(0, 1, 0, 0);
  setWave(1, 1, 0, 0);
  setWave(2, 0, 0, 0);
  renderBlocks(2);
  engine->serviceEffectLines();
  EXPECT_FALSE(engine->effectHasLines(kLinedTriangles));
  EXPECT_EQ(engine->effectLineBytes(), 0u);

  // Prepared for a program (a preset, a chunk): the rings come with it.
  lumo::engine::LineHandOver prepared[lumo::engine::kLinedEffectCount];
  const int count = engine->prepareEffectLines(1u << kLinedTriangles, prepared);
  ASSERT_EQ(count, 1);
  for (int v = 0; v < kMaxVoices; ++v) {
    EngineMessage m;
    m.voice = v;
    m.waveFlags[2] = 1;
    send(m, MSG_VCO2_WAVE);
  }
  engine->takePreparedEffectLines(prepared, count);
  renderBlocks(1);
  EXPECT_TRUE(engine->effectHasLines(kLinedTriangles));
  EXPECT_EQ(engine->effectLineBytes(), 3u * 2u * osc::kRingSize * kMaxVoices * sizeof(float));
  setWave(1, 1, 0, 0);  // idle voices: no fade
  renderBlocks(1);
  EXPECT_FALSE(engine->effectHasLines(kLinedTriangles));
  engine->serviceEffectLines();
  EXPECT_EQ(engine->effectLineBytes(), 0u);

  // Switched on directly while a note plays: silent until the rings come.
  noteOn(69);
  renderBlocks(1);
  const int voice = activeVoice();
  ASSERT_GE(voice, 0);
  EngineMessage m;
  m.voice = voice;
  m.waveFlags[2] = 1;
  send(m, MSG_VCO3_WAVE);
  const auto waiting = renderOscillators(voice, 10);
  for (float x : waiting[2]) ASSERT_LT(std::fabs(x), 1e-6f);
  EXPECT_FALSE(engine->effectHasLines(kLinedTriangles));
  engine->serviceEffectLines();
  const auto playing = renderOscillators(voice, 300);
  EXPECT_TRUE(engine->effectHasLines(kLinedTriangles));
  EXPECT_NEAR(zeroCrossingFrequency(playing[2], 44100, 4410), 440.0, 0.5);
  const auto [lo, hi] = std::minmax_element(playing[2].begin() + 4410, playing[2].end());
  EXPECT_NEAR(*hi - *lo, 1.0f, 0.2f);

  // Switched off while the note plays: the rings go once the triangle has faded out.
  m.waveFlags[2] = 0;
  send(m, MSG_VCO3_WAVE);
  renderBlocks(10);
  EXPECT_TRUE(engine->effectHasLines(kLinedTriangles)) << "still fading out";
  renderBlocks(500);
  EXPECT_FALSE(engine->effectHasLines(kLinedTriangles));
  engine->serviceEffectLines();
  EXPECT_EQ(engine->effectLineBytes(), 0u);
}

}  // namespace
