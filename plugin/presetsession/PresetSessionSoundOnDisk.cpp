// The sound the session's preset holds on disk as far as the session knows:
// the one it loaded or stored there last. Another program may save a new
// sound into that preset meanwhile; a rename made here without an edit of
// the session's own then renames the preset and keeps that sound, instead
// of writing this session's older copy over it.

#include "plugin/presetsession/PresetSession.h"
#include "presets/TextPresetFile.h"

namespace lumo::plugin {

void PresetSession::noteSoundOnDisk(const ProgramRecord& sound, int32_t freqEcout) {
  soundOnDisk_.sound = sound;
  soundOnDisk_.freqEcout = freqEcout;
  soundOnDisk_.chunks = chunksSet_.load(std::memory_order_acquire);
  soundOnDisk_.known = true;
}

bool PresetSession::soundEditedSinceOnDisk() {
  // A save that gave way stores the sound it was asked for, weighed against
  // what the preset held then.
  const SoundOnDisk& stored = askedSound_ != nullptr ? askedSound_->soundOnDisk : soundOnDisk_;
  const uint64_t chunks = askedSound_ != nullptr ? askedSound_->chunks : chunksSet_.load(std::memory_order_acquire);
  // A chunk's sound is the host's project, not the preset's: it counts as
  // the session's own.
  if (!stored.known || stored.chunks != chunks) return true;
  ProgramRecord sound;
  int32_t freqEcout = 0;
  copySoundToStore(sound, freqEcout);
  return !lumo::presets::sameSoundInFile(program_.parameterTable(), sound, freqEcout, stored.sound, stored.freqEcout);
}

}  // namespace lumo::plugin
