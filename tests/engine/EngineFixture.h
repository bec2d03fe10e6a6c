#pragma once
// A ready engine at 44100 Hz and helpers to drive it through messages.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/CLumo.h"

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
