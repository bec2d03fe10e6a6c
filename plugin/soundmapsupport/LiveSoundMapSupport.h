#pragma once
// The plug-in's door for the sound map: what the map asks of the library and
// the parameter table comes from SoundMapSupportBase; this adds what touches
// the instrument's live sound, its editor and its process lock. The walk,
// load and name by packed identifier are shared with the vendor calls' test
// interface.

#include <cstdint>
#include <string>

#include "platform/vst2/AudioEffectX.h"
#include "plugin/presetsession/PresetSession.h"
#include "plugin/sound/LiveProgram.h"
#include "soundmap/SoundMapSupportBase.h"

namespace lumo::presets {
class PresetFileSettings;
}

namespace lumo::plugin {

class LiveSoundMapSupport final : public SoundMapSupportBase {
 public:
  struct Collaborators {
    // The plug-in as its host sees it: a live parameter change goes through
    // its setParameter, a replaced program is applied by its setProgram.
    AudioEffectX& host;
    LiveProgram& program;
    EngineLink& link;
    PresetSession& session;
    lumo::presets::PresetFileSettings* fileSettings;
  };
  explicit LiveSoundMapSupport(const Collaborators& collaborators);
  LiveSoundMapSupport(const LiveSoundMapSupport&) = delete;
  LiveSoundMapSupport& operator=(const LiveSoundMapSupport&) = delete;

  ProgramRecord getCurrentProgram() override;
  // Replaces the live program and applies it, with the audio silenced.
  void setCurrentProgram(const ProgramRecord& record) override;
  void notifyPresetChanged() override;
  void closeSoundMap() override;
  lumo::presets::PresetFileSettings* getPresetFileSettings() override { return fileSettings_; }
  // Loads the preset the identifier names; one that names none loads nothing.
  int32_t loadPresetAt(int32_t index) override;
  // "" when the identifier names no preset.
  std::string presetNameAt(int32_t index) override;
  ProcessLockImpl* getProcessLock() override { return &program_.processLock(); }

 private:
  const ParameterTable& soundMapParameterTable() const override { return program_.parameterTable(); }
  BankLibrary* soundMapLibrary() const override;
  void setLiveParameter(int index, float value) override { host_.setParameter(index, value); }

  AudioEffectX& host_;
  LiveProgram& program_;
  EngineLink& link_;
  PresetSession& session_;
  lumo::presets::PresetFileSettings* fileSettings_;
};

}  // namespace lumo::plugin
