// The map builder reads presets through SoundMapSupportBase apart from the
// live program, so a build changes nothing the user hears and calls back
// neither host nor editor; only the operations here touch the live sound.

#include "plugin/soundmapsupport/LiveSoundMapSupport.h"

#include <optional>

#include "plugin/presetsession/ProcessWideState.h"
#include "plugin/sound/RecordLock.h"
#include "presets/BankLibrary.h"
#include "presets/LibraryLock.h"
#include "soundmap/PresetId.h"

namespace lumo::plugin {

LiveSoundMapSupport::LiveSoundMapSupport(const Collaborators& collaborators)
    : host_(collaborators.host),
      program_(collaborators.program),
      link_(collaborators.link),
      session_(collaborators.session),
      fileSettings_(collaborators.fileSettings) {}

BankLibrary* LiveSoundMapSupport::soundMapLibrary() const { return processWideState().theBankLibrary; }

ISoundMapSupport::ProgramRecord LiveSoundMapSupport::getCurrentProgram() {
  if (!program_.hasRecord()) return getDefaultProgram();
  const RecordLock owner = program_.lockRecord();
  return program_.record();
}

void LiveSoundMapSupport::setCurrentProgram(const ProgramRecord& record) {
  if (!program_.hasRecord()) return;
  const uint64_t since = program_.latestSetting();  // values set meanwhile come after the blend
  const lumo::presets::LibraryLock libraryLock;     // the order of RecordLock.h
  const LiveProgram::PreparedLines lines(program_, record);
  const LiveProgram::RecordRewrite rewrite(program_, &lines, since);
  program_.record() = record;
  host_.setProgram(host_.getProgram());
  // Notes held meanwhile glide to the blend; a voice that sounds nothing
  // starts its next note at the blend, with nothing of its last note left.
  link_.settleSilentVoices();
}

void LiveSoundMapSupport::notifyPresetChanged() {
  if (auto* edit = program_.editor()) edit->presetChanged();
}

void LiveSoundMapSupport::closeSoundMap() {
  if (auto* edit = program_.editor()) edit->closeSoundMap();
}

namespace {
// The position an identifier names when a preset is listed there.
std::optional<PresetPosition> listedPreset(int32_t id) {
  if (id < packPresetId(0, 0, 0)) return std::nullopt;
  const PresetPosition p = unpackPresetId(id);
  BankLibrary* library = processWideState().theBankLibrary;
  if (library == nullptr || library->presetRecordAt(p.bank, p.subBank, p.preset) == nullptr) return std::nullopt;
  return p;
}
}  // namespace

int32_t LiveSoundMapSupport::loadPresetAt(int32_t index) {
  const PresetSession::SessionCall call(session_);
  // An identifier that names no preset would otherwise wrap round to another.
  const std::optional<PresetPosition> p = listedPreset(index);
  if (!p) return 1;
  return session_.selectPreset(p->bank, p->subBank, p->preset);
}

std::string LiveSoundMapSupport::presetNameAt(int32_t index) {
  const lumo::presets::LibraryLock lock;
  const std::optional<PresetPosition> p = listedPreset(index);
  return p ? session_.presetName(p->bank, p->subBank, p->preset) : std::string();
}

}  // namespace lumo::plugin
