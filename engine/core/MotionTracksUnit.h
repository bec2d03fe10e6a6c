#pragma once
// The motion recorder's four tracks as an engine unit: their sources (one
// curve value per voice and block) and gates. It lives with the engine: the
// tracks report their recordings to it, and take the recorder's settings,
// which any thread hands to the engine, at each block.

#include "engine/dsp/EngineUnit.h"
#include "engine/units/motion/MotionRecorderTrack.h"

class CLumo;

namespace lumo::engine {

class MotionTracksUnit final : public EngineUnit {
 public:
  static constexpr int kTracks = 4;

  explicit MotionTracksUnit(CLumo& engine);

  CMotionRecorderTrack tracks[kTracks];

  int prepare(const UnitSetup& setup) override;
  void release() override;
  void setSampleRate(float sampleRate) override;
  void idleVoice(int voice, const VoiceSettings&) override;
  void updateVoice(int voice, const VoiceSettings& settings) override;
  void updateVoices(uint32_t voices, const VoiceSettings* const* settings) override {
    updateEachVoice(*this, voices, settings);
  }
  // Records while armed, plays back while some route reads the track.
  void render(const UnitBlock&) override;
  // Every track's outputs silent and its play positions at rest.
  void clear() override;
  SignalPort* source(int source, int voice, bool take) override;
  int input(int destination, SignalPort* port, int voice, int source, bool wire) override;

 private:
  CLumo& engine_;
};

}  // namespace lumo::engine
