/*
 * Forwards the widgets' requests to the plug-in and answers with a neutral value (0, false, an
 * empty text or kOtherHost) when no plug-in was given. getKnobMode answers linear without asking
 * the plug-in. The MIDI-learn operations are left to the derived editor.
 */
#include "widgets/InstrumentInterface.h"

#include <cstring>

void InstrumentInterface::setParameter(int id, float value) {
  if (plugin_ != nullptr) plugin_->setParameterAutomated(id, value);
}

float InstrumentInterface::getParameter(int id) { return plugin_ != nullptr ? plugin_->getParameter(id) : 0.0f; }

void InstrumentInterface::getParameterWithFlag(int id, float* value, bool* flag) {
  // The flag is cleared before the value is read, and either pointer may be null.
  if (flag != nullptr) *flag = false;
  if (value != nullptr) *value = getParameter(id);
}

// index is not passed on: the plug-in reports a single lamp state.
int InstrumentInterface::getLampState(int index) { return plugin_ != nullptr ? plugin_->getLampState() : 0; }

const char* InstrumentInterface::getParameterName(int id) {
  return plugin_ != nullptr ? plugin_->getDisplayLabel(id) : "";
}

const char* InstrumentInterface::getParameterDisplay(int id) {
  return plugin_ != nullptr ? plugin_->formatParameterValue(id) : "";
}

bool InstrumentInterface::isParameterLearnable(int id) { return plugin_ != nullptr && plugin_->isLearnable(id); }

void InstrumentInterface::setEditedParameter(int id) {
  if (plugin_ != nullptr) plugin_->setEditedParameter(id);
}

void InstrumentInterface::beginEdit(int id) {
  if (plugin_ != nullptr) plugin_->beginEdit(id);
}

void InstrumentInterface::endEdit(int id) {
  if (plugin_ != nullptr) plugin_->endEdit(id);
}

void InstrumentInterface::noteOn(int note, int velocity, int channel) {
  if (plugin_ != nullptr) plugin_->onNoteEvent(note, velocity, channel);
}

void InstrumentInterface::noteOff(int note, int channel) {
  // A note-off is sent as the same note event with velocity 0.
  if (plugin_ != nullptr) plugin_->onNoteEvent(note, 0, channel);
}

bool InstrumentInterface::sizeWindow(int width, int height) {
  return plugin_ != nullptr && plugin_->sizeWindow(width, height);
}

int InstrumentInterface::getHostType() {
  // Compared over each text's own length: a prefix, case-sensitive.
  static constexpr struct {
    const char* text;
    HostType type;
  } kHosts[] = {
      {"CorvaneAudioUnit", kCorvaneAudioUnitHost}, {"ProTools", kProToolsHost},
      {"Image-Line", kImageLineHost},              {"FXpansion Audio", kFxpansionHost},
      {"DigitalPerformer", kDigitalPerformerHost}, {"Logic", kLogicHost},
      {"Corvane Plexitone", kPlexitoneHost},
  };
  // The buffer is zeroed and its last byte forced to 0 after the call, so the vendor text is
  // terminated even when the plug-in fills all 128 bytes.
  char vendor[128] = {};
  if (plugin_ == nullptr || !plugin_->getHostVendorString(vendor)) return kOtherHost;
  vendor[sizeof vendor - 1] = '\0';
  for (const auto& host : kHosts) {
    // A vendor "Logic Pro" matches "Logic" and gives kLogicHost; the first entry that matches
    // wins.
    if (std::strncmp(vendor, host.text, std::strlen(host.text)) == 0) return host.type;
  }
  return kOtherHost;
}

int InstrumentInterface::getKnobMode() { return kLinearKnobs; }
