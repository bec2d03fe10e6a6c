// Storms of messages, connection changes and input pushes with values far
// outside what the plug-in sends: the engine must neither crash nor read or
// write outside its tables, and its voice bookkeeping must stay consistent.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "EngineFixture.h"

namespace {

// Message types the storm draws from, each with equal chance; the list also holds 0, 999 and -5,
// which handleMessage receives like any other type.
constexpr int32_t kTypes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,   16,  17,  18,  20,  21,  33,  39,
                              41, 49, 51, 52, 55, 56, 80, 81, 82,  85,  86,  87,  96,  98,  103, 256,
                              257, 258, 259, 260, 261, 262, 263, 264, 265, 272, 273, 274, 275, 276, 0, 999, -5};

// Seeded source of random engine messages: the same seed always yields the same sequence. In
// extreme mode every field comes from a small pool of boundary values; otherwise floats fall in
// [-2, 10) and ints in [-1, 127].
class MessageStorm {
 public:
  MessageStorm(uint32_t seed, bool extreme) : rng_(seed), extreme_(extreme) {}

  EngineMessage message() {
    EngineMessage m;
    // Every float field gets its own draw in a fixed order, so a seed reproduces the same
    // messages.
    float* floats[] = {&m.sampleRate, &m.pulseWidth, &m.value, &m.emphasis, &m.cutoff, &m.pitchWheel,
                       &m.modWheel, &m.pressure, &m.mixModulation, &m.glideTime, &m.level, &m.amount,
                       &m.amount2, &m.mix, &m.rate, &m.tempo, &m.syncRatio, &m.timeMs};
    for (float* f : floats) *f = nextFloat();
    for (float& f : m.envelope) f = nextFloat();
    int32_t* ints[] = {&m.voiceCount, &m.code, &m.note, &m.velocity, &m.keyboardMode, &m.legatoMode,
                       &m.voice, &m.vco3Keyboard, &m.vco2Keyboard, &m.semitones, &m.range, &m.vco2Sync,
                       &m.vco3Sync, &m.on, &m.index, &m.oscModulation, &m.shape, &m.syncOn, &m.arpOn,
                       &m.arpHold, &m.arpOctaves, &m.arpRepeats, &m.arpMode};
    for (int32_t* i : ints) *i = nextInt();
    for (int32_t& i : m.waveFlags) i = nextInt() & 1;
    // In plausible mode about one message in four carries a note-on or note-off code, with even
    // odds, so notes actually start and stop; extreme mode keeps the random code.
    if (!extreme_ && pick(4) == 0) m.code = pick(2) ? NOTE_CODE_ON : NOTE_CODE_OFF;
    if (!extreme_) m.sampleRate = 44100.0f;
    return m;
  }
  // type() draws from the same generator as message(), so the order of the two calls is part of
  // what a seed reproduces.
  int32_t type() { return kTypes[pick(sizeof(kTypes) / sizeof(kTypes[0]))]; }
  // Returns 0 to n - 1 inclusive.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  float nextFloat() {
    if (extreme_) {
      // The pool holds 1e-40f, which is below the smallest normal float and so subnormal, as well
      // as NaN and both infinities.
      static const float pool[] = {0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e30f, 1e-40f, 127.0f, -200.0f,
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity()};
      return pool[pick(sizeof(pool) / sizeof(pool[0]))];
    }
    return std::uniform_real_distribution<float>(-2.0f, 10.0f)(rng_);
  }
  int32_t nextInt() {
    static const int32_t extremePool[] = {0, 1, -1, 2, 3, 4, 5, 6, 7, 31, 32, 33, 64, 127, 128, -128,
                                          INT_MAX, INT_MIN, 104, 105, -72};
    if (extreme_) return extremePool[pick(sizeof(extremePool) / sizeof(extremePool[0]))];
    // Both ends included: -1 and 127 can occur.
    return std::uniform_int_distribution<int32_t>(-1, 127)(rng_);
  }

  std::mt19937 rng_;
  bool extreme_;
};

class EngineRobustness : public EngineFixture {
 protected:
  // Each of 300 rounds sends 20 messages, makes 4 connection changes, pushes one input block,
  // renders 1 to 3 blocks, then checks the bookkeeping. A failed ASSERT returns from this helper
  // only.
  void storm(uint32_t seed, bool extreme, bool expectFiniteOutput) {
    MessageStorm storm(seed, extreme);
    std::vector<float> input(9000, 0.3f);
    for (int round = 0; round < 300; ++round) {
      for (int i = 0; i < 20; ++i) {
        EngineMessage m = storm.message();
        engine->handleMessage(m, storm.type());
      }
      for (int i = 0; i < 4; ++i) {
        // The ranges run past both ends: source -2 to 37, destination -2 to 70, voice -2 to 33.
        // Note that disconnectModulation takes destination before source.
        const int source = storm.pick(40) - 2, destination = storm.pick(73) - 2, voice = storm.pick(36) - 2;
        if (storm.pick(2))
          engine->connectModulation(source, destination, voice);
        else
          engine->disconnectModulation(destination, source, voice);
      }
      // Count runs from -100 to 8899, never past the 9000-sample buffer; the second channel is
      // null half the time.
      engine->pushAudioInput(input.data(), storm.pick(2) ? input.data() : nullptr, storm.pick(9000) - 100);
      std::vector<float> out = renderBlocks(1 + storm.pick(3));
      // In extreme mode, non-finite output is allowed; only crashes and the bookkeeping checks
      // count.
      if (expectFiniteOutput) {
        for (float s : out) ASSERT_TRUE(std::isfinite(s)) << "round " << round;
      }
      checkBookkeeping();
    }
  }

  void checkBookkeeping() {
    ASSERT_GE(engine->heldCount(), 0);
    ASSERT_LE(engine->heldCount(), 128);
    ASSERT_GE(engine->voiceCount(), 1);
    ASSERT_LE(engine->voiceCount(), 32);
    // All 32 voice slots are checked whatever the current voice count.
    for (int v = 0; v < 32; ++v) {
      const VoiceSnapshot s = engine->inspectVoice(v);
      ASSERT_LE(std::abs(s.note), 127);
      ASSERT_TRUE(s.gate.gate == 0 || s.gate.gate == 1);
      ASSERT_TRUE(std::isfinite(s.glideNote));
    }
    // The write position may equal the FIFO length, but not exceed it.
    ASSERT_LE(engine->inputFifoWritePosition(), CLumo::kInputFifoLength);
  }
};

TEST_F(EngineRobustness, ExtremeValuesNeitherCrashNorCorruptTheVoices) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    // Each seed reruns the fixture's SetUp before its storm.
    SetUp();
    storm(seed, true, false);
  }
}

TEST_F(EngineRobustness, PlausibleValuesKeepTheOutputFinite) {
  for (uint32_t seed : {11u, 12u}) {
    SetUp();
    storm(seed, false, true);
  }
}

TEST_F(EngineRobustness, NonFiniteValuesAreRefusedAndTheOldSettingStays) {
  setKeyboardMode(3);
  EngineMessage tune;
  tune.value = std::numeric_limits<float>::quiet_NaN();
  send(tune, MSG_TUNE);
  EngineMessage glide;
  glide.glideTime = std::numeric_limits<float>::infinity();
  glide.code = 1;
  send(glide, MSG_GLIDE);
  // The infinite glide time is refused, so the coefficient keeps its value of 1.0.
  EXPECT_EQ(engine->glideCoefficient(), 1.0f);
  noteOn(69);
  renderBlocks(1);
  // Note 69 sounds at 440 Hz only if the NaN tune was ignored.
  EXPECT_NEAR(engine->inspectVoice(0).oscFrequency[0], 440.0f, 0.1f);
}

// Huge but finite values in the messages that reach a voice's pitch, spread
// and gain: the engine holds what it derives from them in bounds, so four
// voices of a sawtooth stay within the level of their loudest settings (a
// voice detune of 50 used to give peaks of 3, larger ones peaks of 1e36).
TEST_F(EngineRobustness, HugeValuesKeepTheOutputLevel) {
  // perVoice sends the message once to each of the 32 voice indices; otherwise it goes to voice 0
  // only.
  struct Case {
    const char* name;
    int32_t type;
    bool perVoice;
    void (*set)(EngineMessage& m, float value);
  };
  const Case cases[] = {
      {"voice detune", MSG_VOICE_DETUNE, false, [](EngineMessage& m, float x) { m.value = x; }},
      {"drift", MSG_DRIFT, false, [](EngineMessage& m, float x) { m.value = x; }},
      {"tune", MSG_TUNE, false, [](EngineMessage& m, float x) { m.value = x; }},
      {"VCO1 fine tune", MSG_VCO1_FINE, true, [](EngineMessage& m, float x) { m.value = x; }},
      {"volume", MSG_VOLUME, true, [](EngineMessage& m, float x) { m.level = x; }},
      {"mixer level", MSG_MIXER_LEVEL, true, [](EngineMessage& m, float x) { m.level = x; }},
      {"cutoff", MSG_FILTER_VOICE, true, [](EngineMessage& m, float x) { m.cutoff = x; }},
      {"emphasis", MSG_FILTER_VOICE, true, [](EngineMessage& m, float x) { m.emphasis = x; m.cutoff = 1000.0f; }},
      {"contour amount", MSG_FILTER_AMOUNT, true, [](EngineMessage& m, float x) { m.amount = x; }},
      {"mix modulation", MSG_VOICE_SWITCHES, false, [](EngineMessage& m, float x) { m.mixModulation = x; }},
  };
  for (const Case& c : cases) {
    // Each case is tried at large and huge magnitudes of both signs, each time on a freshly set-up
    // engine with four sawtooth notes held.
    for (float value : {1e6f, -1e6f, 1e30f, -1e30f}) {
      SetUp();
      setVoiceCount(4);
      setKeyboardMode(1);
      openVoiceChain(0);
      sawOnEveryVoice();
      for (int note : {48, 55, 60, 64}) noteOn(note);
      renderBlocks(20);
      for (int v = 0; v < (c.perVoice ? 32 : 1); ++v) {
        EngineMessage m;
        m.voice = v;  // mixer channel 0 (index), the one the voice chain opened
        c.set(m, value);
        send(m, c.type);
      }
      float peak = 0.0f;
      for (float s : renderBlocks(200)) {
        ASSERT_TRUE(std::isfinite(s)) << c.name << " " << value;
        peak = std::max(peak, std::fabs(s));
      }
      // The peak must stay below 2.0 over 200 blocks after the message.
      EXPECT_LT(peak, 2.0f) << c.name << " " << value;
    }
  }
}

}  // namespace
