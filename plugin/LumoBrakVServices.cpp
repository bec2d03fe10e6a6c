// What the plug-in offers its editor beyond the parameters: the MIDI-learn
// forwarders, host detection, the motion recorder's and the formant grid's
// data, the meters and the editor state the plug-in keeps while the window
// is closed. All of it runs on the GUI thread and, but for the motion
// recorder's copies, never blocks on the audio thread; those wait for the
// program record (the audio thread holds it for one callback at most). The
// formant filter's state comes from the engine.

#include <algorithm>
#include <cstring>

#include "plugin/HostDetection.h"
#include "plugin/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "plugin/LumoBrakV.h"
#include "plugin/model/ParameterIds.h"

using namespace lumo::plugin;

namespace {

constexpr int kHostTextSize = 128;

float clampUnit(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

}  // namespace

// ---- Operations without effect ----

void LumoBrakV::emptyOperation152() {}
int32_t LumoBrakV::minusOneQuery153() { return -1; }
void LumoBrakV::emptyOperation154() {}
void LumoBrakV::emptyOperation155() {}
bool LumoBrakV::falseQuery156() { return false; }

// ---- MIDI learn ----

void LumoBrakV::assignControl(int32_t type, int32_t controller, int32_t parameter) {
  controlManager_.assignControl(type, controller, parameter);
}

void LumoBrakV::unassignParameter(int32_t parameter) { controlManager_.unassignParameter(parameter); }

void LumoBrakV::setAssignmentMin(float value) {
  try {
    controlManager_.setEditedMin(value);
  } catch (...) {
  }
}

void LumoBrakV::setAssignmentMax(float value) {
  try {
    controlManager_.setEditedMax(value);
  } catch (...) {
  }
}

float LumoBrakV::getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) {
  try {
    return controlManager_.getAssignmentMin(type, controller, parameter);
  } catch (...) {
    return 0.0f;
  }
}

float LumoBrakV::getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) {
  try {
    return controlManager_.getAssignmentMax(type, controller, parameter);
  } catch (...) {
    return 0.0f;
  }
}

bool LumoBrakV::isLearnModeOn() { return controlManager_.isLearnModeOn(); }

// ---- Host detection ----

bool LumoBrakV::isHostOfFamily(HostFamily family) {
  // Asked afresh every time: a wrapper may change what it says.
  char vendor[kHostTextSize] = {};
  char product[kHostTextSize] = {};
  getHostVendorString(vendor);
  getHostProductString(product);
  for (std::size_t i = 0; i < kHostMatchCount; ++i)
    if (kHostMatches[i].family == family && matchesHost(kHostMatches[i], vendor, product)) return true;
  return false;
}

// ---- Motion recorder ----

int32_t LumoBrakV::getMotionQuantize(int track) { return engine().getMotionQuantize(track); }

int32_t LumoBrakV::getMotionCurveLength() { return MotionCurve::kPointCount; }

int32_t LumoBrakV::getMotionRecordState(int track) { return engine().getMotionRecordState(track); }

// ---- Meters and the formant grid ----

int32_t LumoBrakV::takeMidiActivity() { return midi_.takeMidiActivity(); }

bool LumoBrakV::takeEngineMessage(int32_t message[4]) {
  return message != nullptr && engine().editorQueue().pop(message);
}

int32_t LumoBrakV::getVoiceGate(int voice) { return engine().getVoiceGate(voice); }

bool LumoBrakV::takeExternalInputOverload() { return engine().takeExternalInputOverload(); }

bool LumoBrakV::getFormantPoint(int index, float& x, float& y) {
  const int point = std::clamp(index, 0, ParameterDispatch::kFormantListenerPoint);
  // Where the formant filter holds the point (the cursor also where its rotation took it).
  float heldX = 0.5f, heldY = 0.5f;
  engine().getFormantPoint(point, heldX, heldY);
  x = clampUnit(heldX);
  y = clampUnit(heldY);
  // Changed since this point was last asked for (the first answer counts as a change).
  FormantShown& shown = formantShown_[point];
  const bool changed = !shown.valid || shown.x != x || shown.y != y;
  shown = FormantShown{true, x, y};
  return changed;
}

bool LumoBrakV::getFormantCursorRadius(float& radius) {
  return engine().getFormantCursorRadius(radius);
}

// ---- Editor state ----

void LumoBrakV::getViewPosition(int32_t& x, int32_t& y) {
  x = viewX_;
  y = viewY_;
}

bool LumoBrakV::setViewPosition(VstInt32 x, VstInt32 y) {
  viewX_ = x;
  viewY_ = y;
  return true;
}

void LumoBrakV::synchronisePresetLibrary() {
  if (BankLibrary* library = lumo::plugin::processWideState().theBankLibrary) library->syncWithOtherInstances();
}
