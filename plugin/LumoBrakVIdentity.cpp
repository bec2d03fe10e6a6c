// What the plug-in tells the host about itself: names, vendor, capabilities,
// output pins and the host-visible parameter names and values.

#include <cstdio>
#include <cstring>

#include "plugin/LumoBrakV.h"
#include "platform/vst2/VstStrings.h"

namespace {
constexpr const char* kEffectName = "Lumo V2 Efx 64";
constexpr const char* kVendorName = "Corvane";

struct CanDoAnswer {
  const char* text;
  VstInt32 answer;
};

constexpr CanDoAnswer kCanDoAnswers[] = {
    {"receiveVstEvents", 1},
    {"receiveVstMidiEvent", 1},
    {"midiProgramNames", 1},
    {"1in2out", 1},
    // Asks a particular host family to treat the editor as its own configuration view.
    {"hasCockosViewAsConfig", VstInt32(0xBEEF0000u)},
};
}  // namespace

bool LumoBrakV::getEffectName(char* name) {
  if (name == nullptr) return false;
  vst_strncpy(name, kEffectName, kVstMaxEffectNameLen - 1);
  return true;
}

bool LumoBrakV::getProductString(char* text) {
  if (text == nullptr) return false;
  vst_strncpy(text, kEffectName, kVstMaxProductStrLen - 1);
  return true;
}

bool LumoBrakV::getVendorString(char* text) {
  if (text == nullptr) return false;
  vst_strncpy(text, kVendorName, kVstMaxVendorStrLen - 1);
  return true;
}

VstInt32 LumoBrakV::canDo(char* text) {
  if (text == nullptr) return -1;
  for (const auto& entry : kCanDoAnswers)
    if (std::strcmp(text, entry.text) == 0) return entry.answer;
  return -1;
}

bool LumoBrakV::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
  if (properties == nullptr || index < 0 || index >= numOutputPins_) return false;
  std::snprintf(properties->label, kVstMaxLabelLen, "lumobrak v %1ld", long(index) + 1);
  properties->flags = kVstPinIsActive | kVstPinIsStereo;
  return true;
}

void LumoBrakV::getParameterName(VstInt32 index, char* text) {
  if (text == nullptr) return;
  live_.parameterTable().getPresetKey(index, text, kVstParamNameBufferLen);
}

void LumoBrakV::getParameterLabel(VstInt32 index, char* label) {
  if (label != nullptr) vst_strncpy(label, " ", kVstMaxParamStrLen - 1);
}

void LumoBrakV::getParameterDisplay(VstInt32 index, char* text) {
  // The display text goes to the editor only.
  if (text != nullptr) text[0] = '\0';
}

float LumoBrakV::getParameter(VstInt32 index) { return live_.getParameter(index); }

void LumoBrakV::getProgramName(char* name) {
  if (name == nullptr) return;
  if (!live_.hasRecord()) {
    name[0] = '\0';
    return;
  }
  const lumo::plugin::RecordLock record = live_.lockRecord();
  live_.record().copyProgramName(name, kVstMaxProgNameLen);
}

void LumoBrakV::setProgramName(char* name) {
  if (!live_.hasRecord()) return;
  const lumo::plugin::RecordLock record = live_.lockRecord();
  live_.record().setProgramName(name);
}

void LumoBrakV::resume() {
  threads_.setAudioMayRun(true);
  // A new run: its blocks show its pace afresh, and the host's answer is asked anew.
  renderMode_.runStarts();
  wantEvents(1);
}

void LumoBrakV::suspend() {
  threads_.setAudioMayRun(false);
  renderMode_.runStarts();
}
