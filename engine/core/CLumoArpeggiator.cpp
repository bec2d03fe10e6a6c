// The arpeggiator's step in the block loop: it stops the last note and plays
// the next one through the engine's voice assignment, so the keyboard mode
// still chooses the voices.

#include "engine/core/CLumo.h"

namespace {

class ArpeggiatorVoices final : public Arpeggiator::Voices {
 public:
  ArpeggiatorVoices(CLumo& engine, int glideOrigin) : engine_(engine), glideOrigin_(glideOrigin) {}
  void release(int note) override { engine_.releaseVoiceNote(note, kReleaseVelocity, engine_.keyboardMode()); }
  void play(int note, int velocityIndex) override { engine_.assignVoice(note, velocityIndex, glideOrigin_); }

 private:
  static constexpr int kReleaseVelocity = 60;
  CLumo& engine_;
  int glideOrigin_;
};

}  // namespace

void CLumo::stepArpeggiator() {
  ArpeggiatorVoices voices(*this, lastNote_);
  arpeggiator_.step(voices, logistic_);
}
