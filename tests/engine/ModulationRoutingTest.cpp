// The modulation matrix inside the engine: every source kind reaches a row
// (one value per block or sample by sample), every destination of the matrix
// changes the sound, the direction of a route is heard as a user expects it,
// and an LFO swings the brightness (on the cutoff) or the vocal filter's
// cursor at the LFO's rate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "EngineFixture.h"
#include "tests/support/SignalMeasures.h"

using namespace lumo::engine;
using lumo::testing::crossingFrequency;
using lumo::testing::rms;

namespace {

constexpr int kBlock = 44;
constexpr int kNoteOff = 0;
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

struct NoteEvent {
  int block;
  int note;
  int velocity;  // kNoteOff releases the note
};

struct Stereo {
  std::vector<float> left, right;
};

// A measure of brightness without a spectrum: the energy of the first
// difference over the energy of the signal (rises with the spectral centroid).
double brightness(const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0) {
  if (to == 0) to = x.size();
  double diff = 0.0, energy = 0.0;
  for (std::size_t i = from + 1; i < to; ++i) {
    const double d = double(x[i]) - x[i - 1];
    diff += d * d;
    energy += double(x[i]) * x[i];
  }
  return energy > 0.0 ? diff / energy : 0.0;
}

// Pitch of a waveform from its upward crossings of its mean.
double pitchOf(const std::vector<float>& x, double sampleRate) {
  std::vector<double> track(x.begin(), x.end());
  return crossingFrequency(track, sampleRate);
}

class Routing : public EngineFixture {
 protected:
  // Every voice plays one saw through a moderately closed filter, with a
  // quick, fully sustained amplifier envelope.
  void simplePatch() {
    setKeyboardMode(1);
    for (int v = 0; v < 32; ++v) {
      EngineMessage wave;
      wave.voice = v;
      wave.waveFlags[0] = 1;
      send(wave, MSG_VCO1_WAVE);
      EngineMessage filterAmount;
      filterAmount.voice = v;
      send(filterAmount, MSG_FILTER_AMOUNT);
    }
    openVoiceChain(0);
    setCutoff(1000.0f, 0.5f);
  }

  // Everything a matrix destination can act on is audible: three pulse
  // oscillators, noise and the external input in the mix, a resonant filter
  // with its envelope, moving envelopes, the wheel opening the modulation mix
  // into the filter, and the LFO on the cutoff through row 7.
  void richPatch() {
    setKeyboardMode(3);  // the lowest free voice: both notes on voice 0
    for (int v = 0; v < 32; ++v) {
      for (int osc = 0; osc < 3; ++osc) {
        EngineMessage wave;
        wave.voice = v;
        wave.pulseWidth = 0.3f;
        wave.waveFlags[1] = 1;
        send(wave, MSG_VCO1_WAVE + osc);
      }
      const float levels[5] = {0.4f, 0.4f, 0.4f, 0.3f, 0.3f};
      for (int channel = 0; channel < 5; ++channel) {
        EngineMessage level;
        level.voice = v;
        level.index = channel;
        level.level = levels[channel];
        send(level, MSG_MIXER_LEVEL);
      }
      EngineMessage filterAmount;
      filterAmount.voice = v;
      filterAmount.amount = 0.5f;
      send(filterAmount, MSG_FILTER_AMOUNT);
      const float envelopes[2][6] = {{50.0f, 200.0f, 100.0f, 0.0f, 1.0f, 0.3f},
                                     {30.0f, 200.0f, 100.0f, 0.0f, 1.0f, 0.5f}};
      for (int index = 0; index < 2; ++index) {
        EngineMessage envelope;
        envelope.voice = v;
        envelope.index = index;
        for (int i = 0; i < 6; ++i) envelope.envelope[i] = envelopes[index][i];
        send(envelope, MSG_ENVELOPE);
      }
      EngineMessage volume;
      volume.voice = v;
      volume.level = 1.0f;
      send(volume, MSG_VOLUME);
    }
    setCutoff(800.0f, 1.5f);
    EngineMessage switches;
    switches.mixModulation = 0.3f;
    switches.code = 1;  // filter modulation
    switches.vco2Keyboard = switches.vco3Keyboard = 1;
    send(switches, MSG_VOICE_SWITCHES);
    EngineMessage wheel;
    wheel.modWheel = 0.6f;
    send(wheel, MSG_MOD_WHEEL);
    EngineMessage glide;
    glide.code = 1;  // glide on with no time: only a modulated glide time glides
    send(glide, MSG_GLIDE);
    EngineMessage pitchWheel;
    pitchWheel.pitchWheel = 0.5f;
    send(pitchWheel, MSG_PITCH_WHEEL);
    EngineMessage foot;
    foot.modWheel = 0.5f;
    send(foot, MSG_EXPRESSION_PEDAL);
    setLfo(CLfo::kWaveSine, 3.0f);
    route(7, SRC_LFO, DST_FILTER_CUTOFF, 0.05f);
  }

  // The vocal filter fully wet, its cursor in the middle of the square.
  void vocalFilterOn() {
    engine->setFormantOn(1);
    engine->setFormantMix(1.0f);
    engine->setFormantPoint(CFormantFilter::kCursor, 0.5f, 0.5f);
  }

  void setCutoff(float hz, float emphasis) {
    for (int v = 0; v < 32; ++v) {
      EngineMessage filter;
      filter.voice = v;
      filter.cutoff = hz;
      filter.emphasis = emphasis;
      send(filter, MSG_FILTER_VOICE);
    }
  }

  void setLfo(int wave, float rate, int syncOn = 0, float tempo = 120.0f, float ratio = 1.0f) {
    EngineMessage m;
    m.shape = wave;
    m.rate = rate;
    m.syncOn = syncOn;
    m.tempo = tempo;
    m.syncRatio = ratio;
    send(m, MSG_LFO);
  }

  // Wires a row for every voice as the plug-in does: source into the row,
  // the row into the destination, the amount for every voice.
  void route(int row, int source, int destination, float amount) {
    for (int v = 0; v < 32; ++v) {
      engine->connectModulation(source, DST_ROW_FIRST + row, v);
      engine->connectModulation(SRC_ROW_FIRST + row, destination, v);
      EngineMessage m;
      m.voice = v;
      m.index = row;
      m.level = amount;
      send(m, MSG_MOD_AMOUNT);
    }
  }

  // Renders block by block with a 330 Hz sine on the external input, the
  // notes at their blocks and channel pressure on the sounding voices.
  Stereo play(const std::vector<NoteEvent>& events, int blocks) {
    Stereo out;
    out.left.resize(std::size_t(blocks) * kBlock);
    out.right.resize(out.left.size());
    float input[kBlock];
    for (int b = 0; b < blocks; ++b) {
      for (const NoteEvent& e : events)
        if (e.block == b) e.velocity == kNoteOff ? noteOff(e.note) : noteOn(e.note, e.velocity);
      EngineMessage pressure;
      pressure.note = -1;
      pressure.pressure = 0.7f;
      send(pressure, MSG_AFTERTOUCH);
      for (int i = 0; i < kBlock; ++i) input[i] = 0.5f * float(std::sin(2.0 * M_PI * 330.0 * (b * kBlock + i) / 44100.0));
      engine->pushAudioInput(input, nullptr, kBlock);
      engine->renderFrames(out.left.data() + b * kBlock, out.right.data() + b * kBlock, kBlock);
    }
    return out;
  }

  // Two notes on voice 0, the second while the first still sounds its release
  // (a glide has a note to come from; glide time is read before the rows
  // render, so it follows the row of a voice already sounding).
  Stereo playTwoNotes() { return play({{0, 48, 100}, {250, 48, kNoteOff}, {300, 60, 100}}, 800); }

  // Control flag of row 0's output for voice 0 after a block.
  int rowControlFlag() {
    SignalPort* port = engine->modulationSource(SRC_ROW_FIRST, 0);
    const int flag = port != nullptr ? port->controlFlag : -1;
    engine->releaseModulationSource(SRC_ROW_FIRST, 0);
    return flag;
  }
};

double difference(const Stereo& a, const Stereo& b) {
  double diff = 0.0, energy = 0.0;
  for (std::size_t i = 0; i < a.left.size(); ++i) {
    const double dl = double(a.left[i]) - b.left[i], dr = double(a.right[i]) - b.right[i];
    diff += dl * dl + dr * dr;
    energy += double(b.left[i]) * b.left[i] + double(b.right[i]) * b.right[i];
  }
  return std::sqrt(diff / energy);
}

struct SourceCase {
  const char* name;
  int source;
  int rowControlFlag;  // one value per block (1) or sample by sample (0)
};

TEST_F(Routing, EverySourceOfTheMatrixMovesTheCutoff) {
  const SourceCase cases[] = {
      {"VCO 3", SRC_VCO3, 0},         {"EG VCF", SRC_FILTER_ENVELOPE, 1},
      {"EG VCA", SRC_AMP_ENVELOPE, 1}, {"Pitch Bend", SRC_PITCH_WHEEL, 1},
      {"Mod. Wheel", SRC_MOD_WHEEL, 1}, {"AfterTouch", SRC_PRESSURE, 1},
      {"Foot Exp", SRC_EXPRESSION, 1}, {"Velocity", SRC_VELOCITY, 0},
      {"Lfo", SRC_LFO, 1},            {"Kbd. Follow", SRC_KEYBOARD, 1},
      {"Ext. In", SRC_EXTERNAL_INPUT, 0}, {"Vca Out", SRC_AMP_VCA_OUT, 0},
      {"Voice Num", SRC_VOICE_NUMBER, 1}, {"Trigged S&H1", SRC_RANDOM_1, 1},
      {"Trigged S&H2", SRC_RANDOM_2, 1},
  };
  richPatch();
  const Stereo reference = playTwoNotes();
  ASSERT_GT(rms(reference.left), 1e-3);
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    richPatch();
    route(0, c.source, DST_FILTER_CUTOFF, 0.3f);
    const Stereo routed = playTwoNotes();
    EXPECT_EQ(rowControlFlag(), c.rowControlFlag);
    EXPECT_GT(difference(routed, reference), 0.05);
    for (float x : routed.left) ASSERT_TRUE(std::isfinite(x));
  }
}

TEST_F(Routing, EveryDestinationOfTheMatrixChangesTheSound) {
  // The destinations the matrix offers, but the envelopes' level inputs,
  // which the envelopes take but hold at 1. The formant filter's two move
  // its cursor, heard with the filter on.
  const int destinations[] = {
      DST_VCO1_FM,         DST_VCO1_PWM,        DST_MIXER_AM_FIRST,    DST_VCO2_FM,          DST_VCO2_PWM,
      DST_MIXER_AM_FIRST + 1, DST_VCO3_FM,     DST_VCO3_PWM,          DST_MIXER_AM_FIRST + 2, DST_MIXER_AM_FIRST + 3,
      DST_MIXER_AM_LAST,   DST_FILTER_CUTOFF,   DST_FILTER_EMPHASIS,   DST_FILTER_ENV_ATTACK, DST_FILTER_ENV_DECAY,
      DST_FILTER_ENV_SUSTAIN, DST_AMP_ENV_ATTACK, DST_AMP_ENV_DECAY, DST_AMP_ENV_SUSTAIN, DST_GLIDE_TIME,      DST_MIX_BALANCE,       DST_WHEEL_DEPTH,       DST_AMP_AM,
      DST_LFO_RATE,        DST_LFO_AMOUNT,      DST_VCO12_FM,          DST_VCO123_FM,         DST_VCO12_PWM,
      DST_VCO123_PWM,      DST_VCO12_AM,        DST_PAN,
  };
  richPatch();
  const Stereo reference = playTwoNotes();
  for (int destination : destinations) {
    SCOPED_TRACE(destination);
    SetUp();
    richPatch();
    route(0, SRC_VELOCITY, destination, 0.5f);
    const Stereo routed = playTwoNotes();
    EXPECT_GT(difference(routed, reference), 0.05);
    for (float x : routed.left) ASSERT_TRUE(std::isfinite(x));
  }

  auto vocalPatch = [&] {
    SetUp();
    richPatch();
    vocalFilterOn();
  };
  vocalPatch();
  const Stereo vocalReference = playTwoNotes();
  for (int destination : {DST_FORMANT_X, DST_FORMANT_Y}) {
    SCOPED_TRACE(destination);
    vocalPatch();
    route(0, SRC_VELOCITY, destination, 0.5f);
    const Stereo routed = playTwoNotes();
    EXPECT_GT(difference(routed, vocalReference), 0.05);
    for (float x : routed.left) ASSERT_TRUE(std::isfinite(x));
  }
}

TEST_F(Routing, AnLfoThroughARowSwingsTheVocalCursorAtItsRate) {
  simplePatch();
  vocalFilterOn();
  setLfo(CLfo::kWaveSine, 2.0f);
  route(1, SRC_LFO, DST_FORMANT_X, 0.3f);
  noteOn(48, 100);
  std::vector<double> track;
  double low = 1.0, high = 0.0;
  for (int b = 0; b < 3000; ++b) {  // about 3 s
    renderBlocks(1);
    float x, y;
    engine->formantFilter().modulatedCursor(x, y);
    track.push_back(x);
    low = std::min(low, double(x));
    high = std::max(high, double(x));
    ASSERT_FLOAT_EQ(y, 0.5f);
  }
  EXPECT_NEAR(crossingFrequency(track, 44100.0 / kBlock), 2.0, 0.04);
  EXPECT_NEAR(low, 0.2, 0.01);
  EXPECT_NEAR(high, 0.8, 0.01);
  // The user's cursor stays where it was put; only the heard one swings.
  float x, y;
  engine->getFormantPoint(CFormantFilter::kCursor, x, y);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 0.5f);
}

struct Played {
  int note = 60;
  int velocity = 100;
  float wheel = 0.0f;
};

enum class Measure { Brightness, Level, RightOverLeft, Pitch };

struct DirectionCase {
  const char* name;
  int source;
  float amount;
  int destination;
  Played a, b;
  Measure measure;
  double lowest, highest;  // of measure(a) / measure(b)
};

TEST_F(Routing, ARouteActsInTheDirectionOfItsAmount) {
  const DirectionCase cases[] = {
      {"velocity opens the cutoff of hard notes", SRC_VELOCITY, 0.2f, DST_FILTER_CUTOFF, {60, 127}, {60, 20},
       Measure::Brightness, 1.5, kUnbounded},
      {"a negative amount opens soft notes", SRC_VELOCITY, -0.2f, DST_FILTER_CUTOFF, {60, 20}, {60, 127},
       Measure::Brightness, 1.5, kUnbounded},
      {"velocity on the amplifier makes hard notes louder", SRC_VELOCITY, 0.5f, DST_AMP_AM, {60, 127}, {60, 20},
       Measure::Level, 1.5, kUnbounded},
      {"the keyboard pans high notes right", SRC_KEYBOARD, 1.0f, DST_PAN, {84, 100}, {48, 100},
       Measure::RightOverLeft, 2.0, kUnbounded},
      {"the wheel raises VCO1 by an octave at half travel", SRC_MOD_WHEEL, 1.0f, DST_VCO1_FM, {60, 100, 0.5f},
       {60, 100, 0.0f}, Measure::Pitch, 1.98, 2.02},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto measure = [&](const Played& p) {
      SetUp();
      simplePatch();
      route(0, c.source, c.destination, c.amount);
      EngineMessage wheel;
      wheel.modWheel = p.wheel;
      send(wheel, MSG_MOD_WHEEL);
      // The wheel glides to its place in about a second.
      const Stereo out = play({{0, p.note, p.velocity}}, 1200);
      std::vector<float> tail(out.left.begin() + 1000 * kBlock, out.left.end());
      switch (c.measure) {
        case Measure::Brightness: return brightness(tail);
        case Measure::Level: return rms(tail);
        case Measure::RightOverLeft: return rms(out.right) / rms(out.left);
        case Measure::Pitch: return pitchOf(tail, 44100.0);
      }
      return 0.0;
    };
    const double a = measure(c.a), b = measure(c.b);
    ASSERT_GT(b, 0.0);
    EXPECT_GE(a / b, c.lowest) << a << " against " << b;
    EXPECT_LE(a / b, c.highest) << a << " against " << b;
  }
}

struct SwingCase {
  const char* name;
  int syncOn;
  float rate, tempo, ratio;
  double hz;
};

TEST_F(Routing, AnLfoOnTheCutoffSwingsTheBrightnessAtItsRate) {
  const SwingCase cases[] = {
      {"free 2 Hz", 0, 2.0f, 120.0f, 1.0f, 2.0},
      {"one cycle per beat at 120 BPM", 1, 0.3f, 120.0f, 1.0f, 2.0},
      {"a cycle per two beats at 150 BPM", 1, 7.0f, 150.0f, -2.0f, 1.25},
  };
  for (const SwingCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    simplePatch();
    setLfo(CLfo::kWaveSine, c.rate, c.syncOn, c.tempo, c.ratio);
    route(2, SRC_LFO, DST_FILTER_CUTOFF, 0.1f);
    const Stereo out = play({{0, 48, 100}}, 4000);  // about 4 s
    // Brightness every 10 ms from 0.2 s on, in windows of six periods of the
    // note (130.81 Hz), so where a window starts in the wave does not count.
    constexpr std::size_t kWindow = 2023;
    std::vector<double> track;
    for (std::size_t from = 8820; from + kWindow <= out.left.size(); from += 441)
      track.push_back(brightness(out.left, from, from + kWindow));
    EXPECT_NEAR(crossingFrequency(track, 100.0), c.hz, c.hz * 0.02);
  }
}

TEST_F(Routing, NotesDoNotRestartTheLfo) {
  // The LFO runs free: the same blocks give the same values with or without notes.
  std::vector<float> values[2];
  for (int withNotes = 0; withNotes < 2; ++withNotes) {
    SetUp();
    setLfo(CLfo::kWaveSawUp, 3.0f);
    SignalPort* lfo = engine->modulationSource(SRC_LFO, 0);
    ASSERT_NE(lfo, nullptr);
    for (int b = 0; b < 400; ++b) {
      if (withNotes && b % 50 == 10) noteOn(40 + b / 50, 100);
      if (withNotes && b % 50 == 30) noteOff(40 + b / 50);
      renderBlocks(1);
      values[withNotes].push_back(lfo->samples[0]);
    }
  }
  EXPECT_EQ(values[0], values[1]);
}

}  // namespace
