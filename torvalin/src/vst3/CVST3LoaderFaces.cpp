// The loader as the plug-in's host context: host application, component
// handler (the controller's edits, restart requests) and unit handler, and
// the UI thread's side of the change queues.

#include "torvalin/src/vst3/CVST3Loader.h"

#include "platform/aax/AAX_CEffectParameters.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "torvalin/src/log/CLog.h"

#include <cstdio>

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* kCategory = "fakehost";

bool Is(const TUID iid, const FUID& wanted) { return FUnknownPrivate::iidEqual(iid, wanted); }

}  // namespace

tresult PLUGIN_API CVST3Loader::queryInterface(const TUID iid, void** object) {
  // FUnknown is answered with the IHostApplication face.
  if (Is(iid, FUnknown::iid) || Is(iid, Vst::IHostApplication::iid)) {
    *object = static_cast<Vst::IHostApplication*>(this);
  } else if (Is(iid, Vst::IComponentHandler::iid)) {
    *object = static_cast<Vst::IComponentHandler*>(this);
  } else if (Is(iid, Vst::IUnitHandler::iid)) {
    *object = static_cast<Vst::IUnitHandler*>(this);
  } else {
    *object = nullptr;
    return kNoInterface;
  }
  // No reference is added: the counts are fixed at 1, and the plug-in never owns the loader.
  return kResultOk;
}

// No name is written; the plug-in gets kResultFalse.
tresult PLUGIN_API CVST3Loader::getName(Vst::String128) { return kResultFalse; }

tresult PLUGIN_API CVST3Loader::createInstance(TUID cid, TUID iid, void** object) {
  // Only messages and attribute lists are made, and class and interface ids must both name the
  // same one. The new object comes with the single reference that new gives it.
  if (Is(cid, Vst::IMessage::iid) && Is(iid, Vst::IMessage::iid)) {
    *object = static_cast<Vst::IMessage*>(new Vst::HostMessage());
    return kResultOk;
  }
  if (Is(cid, Vst::IAttributeList::iid) && Is(iid, Vst::IAttributeList::iid)) {
    *object = static_cast<Vst::IAttributeList*>(new Vst::HostAttributeList());
    return kResultOk;
  }
  *object = nullptr;
  return kResultFalse;
}

bool CVST3Loader::ownerIdentifier(Vst::ParamID id, char (&identifier)[32]) const {
  int32 index = -1;
  if (mOwner == nullptr || !parameterIndex(id, index)) return false;
  // The owner's identifier is the decimal index; parameter index 7 becomes "7".
  std::snprintf(identifier, sizeof identifier, "%d", static_cast<int>(index));
  return true;
}

tresult PLUGIN_API CVST3Loader::beginEdit(Vst::ParamID id) {
  char identifier[32];
  if (ownerIdentifier(id, identifier)) mOwner->TouchParameter(identifier);
  return kResultOk;
}

tresult PLUGIN_API CVST3Loader::performEdit(Vst::ParamID id, Vst::ParamValue value) {
  char identifier[32];
  if (ownerIdentifier(id, identifier)) mOwner->SetParameterNormalizedValue(identifier, value);
  // The change reaches the processor queue and the controller echo even when the owner does not
  // know the parameter.
  addChange(id, value, 0);
  return kResultOk;
}

tresult PLUGIN_API CVST3Loader::endEdit(Vst::ParamID id) {
  char identifier[32];
  if (ownerIdentifier(id, identifier)) mOwner->ReleaseParameter(identifier);
  return kResultOk;
}

template <class Change>
bool CVST3Loader::reconfigure(const char* what, Change change) {
  // If the audio thread does not leave in time, nothing is changed and false is returned.
  const ProcessingGate::Closed closed(mGate);
  if (!closed.Drained()) {
    LogError(kCategory, "CVST3Loader: ", what, " not changed: the audio thread did not leave the plug-in");
    return false;
  }
  const bool wasActive = mActive;
  if (wasActive) {
    // mProcessing is cleared together with the call, so it matches what the processor was last
    // told.
    if (mProcessing) mProcessor->setProcessing(false);
    mProcessing = false;
    mComponent->setActive(false);
  }
  change();
  // Reactivated only if it was active before, so an inactive plug-in stays inactive after a bus
  // change.
  if (wasActive) mComponent->setActive(true);
  return true;
}

tresult PLUGIN_API CVST3Loader::restartComponent(int32 flags) {
  LogInfo(kCategory, "CVST3Loader::restartComponent flags ", flags);
  // Any flag that was handled turns the answer into kResultOk.
  tresult result = kResultFalse;
  if ((flags & Vst::kIoChanged) != 0 && mComponent != nullptr &&
      reconfigure("the bus layout", [this] { setupBuses(); }))
    result = kResultOk;
  // Value and title changes need no work here; they are only acknowledged.
  if ((flags & (Vst::kParamValuesChanged | Vst::kParamTitlesChanged)) != 0) result = kResultOk;
  if ((flags & Vst::kLatencyChanged) != 0 && mProcessor != nullptr) result = kResultOk;
  if ((flags & Vst::kMidiCCAssignmentChanged) != 0) {
    // The audio thread reads the mapping: it waits outside while it is rebuilt.
    const ProcessingGate::Closed closed(mGate);
    if (closed.Drained()) {
      buildMidiMapping();
      result = kResultOk;
    } else {
      LogError(kCategory, "CVST3Loader: the MIDI mapping not rebuilt: the audio thread did not leave the plug-in");
    }
  }
  return result;
}

void CVST3Loader::addChange(Vst::ParamID id, Vst::ParamValue value, int32 offset) {
  const std::lock_guard<std::mutex> writer(mUiLock);
  // Both queues are tried even if the first is full, so one can keep a change the other dropped.
  const bool toController = mToController.addChange(id, value, offset);
  const bool toProcessor = mToProcessor.addChange(id, value, offset);
  if (!toController || !toProcessor)
    LogWarning(kCategory, "CVST3Loader: a change of parameter ", id, " was dropped (queue full)");
}

void CVST3Loader::syncController() {
  std::vector<ParameterChangeTransfer::Change> pending;
  {
    const std::lock_guard<std::mutex> reader(mUiLock);
    ParameterChangeTransfer::Change change{};
    while (mFromProcessor.getNextChange(change)) pending.push_back(change);
    while (mToController.getNextChange(change)) pending.push_back(change);
  }
  // Outside the lock: the controller may answer with edits of its own.
  if (mController == nullptr) return;
  for (const auto& change : pending) mController->setParamNormalized(change.id, change.value);
}

}  // namespace torvalin::vst3
