#pragma once
// A ready engine at 44100 Hz and helpers to drive it through messages.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/CLumo.h"

// An envelope's settings in a message: attack, decay, release and sustain,
// with no delay and full attack level.
inline void writeEnvelope(EngineMessage& m, int index, float attack, float decay, float release, float sustain) {
  m.index = index;
  m.envelope[0] = attack;
  m.envelope[1] = decay;
  m.envelope[2] = release;
  m.envelope[3] = 0.0f;
  m.envelope[4] = 1.0f;
  m.envelope[5] = sustain;
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<CLumo>();
    EngineMessage setup;
    setup.voiceCount = 2;
    ASSERT_EQ(engine->init(setup), 0);
    setSampleRate(44100.0f);
  }

  void send(EngineMessage m, int32_t type) { engine->handleMessage(m, type); }

  void setSampleRate(float fs) {
    EngineMessage m;
    m.sampleRate = fs;
    send(m, MSG_SAMPLE_RATE);
  }

  void noteOn(int note, int velocity = 100) {
    EngineMessage m;
    m.code = NOTE_CODE_ON;
    m.note = note;
    m.velocity = velocity;
    send(m, MSG_NOTE);
  }

  void noteOff(int note) {
    EngineMessage m;
    m.code = NOTE_CODE_OFF;
    m.note = note;
    send(m, MSG_NOTE);
  }

  // Makes every voice audible through one mixer channel: quick attack and full
  // sustain on the amplifier envelope, full volume, the channel at full level
  // and the filter wide open.
  void openVoiceChain(int mixerChannel) {
    for (int v = 0; v < 32; ++v) {
      EngineMessage envelope;
      envelope.voice = v;
      envelope.index = 1;
      envelope.envelope[0] = 1.0f;
      envelope.envelope[1] = 5.0f;
      envelope.envelope[2] = 5.0f;
      envelope.envelope[4] = 1.0f;
      envelope.envelope[5] = 1.0f;
      send(envelope, MSG_ENVELOPE);
      EngineMessage volume;
      volume.voice = v;
      volume.level = 1.0f;
      send(volume, MSG_VOLUME);
      EngineMessage level;
      level.voice = v;
      level.index = mixerChannel;
      level.level = 1.0f;
      send(level, MSG_MIXER_LEVEL);
      EngineMessage filter;
      filter.voice = v;
      filter.cutoff = 15000.0f;
      filter.emphasis = 0.0f;
      send(filter, MSG_FILTER_VOICE);
    }
  }

  // Oscillator 1 of every voice plays a sawtooth.
  void sawOnEveryVoice() {
    for (int v = 0; v < 32; ++v) {
      EngineMessage saw;
      saw.voice = v;
      saw.pulseWidth = 0.5f;
      saw.waveFlags[0] = 1;
      send(saw, MSG_VCO1_WAVE);
    }
  }

  void setVoiceCount(int count) {
    EngineMessage m;
    m.voiceCount = count;
    send(m, MSG_VOICE_COUNT);
  }

  void setKeyboardMode(int mode, int legato = 0) {
    EngineMessage m;
    m.keyboardMode = mode;
    m.legatoMode = legato;
    send(m, MSG_KEYBOARD_MODE);
  }

  void setTestTone(bool on) {
    EngineMessage m;
    m.code = on ? 1 : 0;
    send(m, MSG_TEST_TONE);
  }

  // Renders whole 44-sample blocks; returns the left channel.
  std::vector<float> renderBlocks(int blocks) {
    std::vector<float> left(44 * blocks), right(44 * blocks);
    engine->renderFrames(left.data(), right.data(), 44 * blocks);
    return left;
  }

  std::unique_ptr<CLumo> engine;
};
