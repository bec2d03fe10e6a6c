// Creation, initialisation, tables, buses, processing setup and teardown of
// the hosted VST 3 class (main thread).

#include "torvalin/src/vst3/CVST3Loader.h"

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_IController.h"
#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "torvalin/src/log/CLog.h"

#include <algorithm>
#include <cmath>

namespace torvalin::vst3 {

using namespace Steinberg;

namespace {

constexpr const char* kCategory = "fakehost";
constexpr double kFallbackSampleRate = 44100.0;

// A successful queryInterface answer already carries a reference, so owned() adopts it without
// adding another. A null object, a failed query or a null answer all give an empty pointer.
template <class Interface, class From>
IPtr<Interface> Query(From* object) {
  Interface* answer = nullptr;
  if (object != nullptr && object->queryInterface(Interface::iid, reinterpret_cast<void**>(&answer)) == kResultOk &&
      answer != nullptr)
    return owned(answer);
  return nullptr;
}

// Whether two interface pointers belong to one object (their FUnknown faces agree).
template <class A, class B>
bool SameObject(A* a, B* b) {
  const IPtr<FUnknown> left = Query<FUnknown>(a);
  const IPtr<FUnknown> right = Query<FUnknown>(b);
  // Two null faces would compare equal, so an object without an FUnknown face never counts as the
  // same object.
  return left != nullptr && left == right;
}

}  // namespace

CVST3Loader::CVST3Loader(IPluginFactory* factory, const PClassInfo& classInfo, AAX_CEffectParameters* owner)
    : mOwner(owner) {
  if (factory == nullptr) return;
  Vst::IAudioProcessor* processor = nullptr;
  // The processor face is tried first; the component face is the fallback.
  if (factory->createInstance(classInfo.cid, Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) ==
          kResultOk &&
      processor != nullptr) {
    mProcessor = owned(processor);
  } else {
    // Many factories create an audio class only through its component face,
    // and some hand out the processor as an object of its own: both are held.
    Vst::IComponent* component = nullptr;
    if (factory->createInstance(classInfo.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component)) ==
            kResultOk &&
        component != nullptr) {
      mComponent = owned(component);
      // The component may have no processor face; mProcessor then stays empty and the constructor
      // logs and stops below.
      mProcessor = Query<Vst::IAudioProcessor>(component);
    }
  }
  if (mProcessor == nullptr) {
    LogError(kCategory, "CVST3Loader: the factory created no processor for ", classInfo.name);
    return;
  }
  // A single-object plug-in answers the controller face from its processor; otherwise the
  // controller class named by the component is created as an object of its own.
  mController = Query<Vst::IEditController>(mProcessor.get());
  if (mController == nullptr) {
    const IPtr<Vst::IComponent> component =
        mComponent != nullptr ? mComponent : Query<Vst::IComponent>(mProcessor.get());
    if (component != nullptr) {
      TUID controllerClass = {};
      Vst::IEditController* controller = nullptr;
      if (component->getControllerClassId(controllerClass) == kResultOk &&
          factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) ==
              kResultOk &&
          controller != nullptr)
        mController = owned(controller);
    }
  }
  // mReady gates setupProcessing, so a plug-in that failed here is never activated.
  mReady = init();
  if (!mReady) LogError(kCategory, "CVST3Loader: the plug-in did not initialise");
}

bool CVST3Loader::init() {
  LogInfo(kCategory, "CVST3Loader::init");
  // When the processor was created directly, its component face is looked up here.
  if (mComponent == nullptr) mComponent = Query<Vst::IComponent>(mProcessor.get());
  if (mController != nullptr) {
    mUnitInfo = Query<Vst::IUnitInfo>(mController.get());
    mMidiMappingFace = Query<Vst::IMidiMapping>(mController.get());
  }
  if (mComponent == nullptr) return false;
  // Set before initialize, so the destructor also terminates a component whose initialize failed.
  mComponentInitialized = true;
  if (mComponent->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk) return false;

  if (mController != nullptr) {
    // When controller and component are one object, it is initialised once through the component
    // and mControllerInitialized stays false. It is then neither terminated twice nor linked to
    // itself.
    if (!SameObject(mController.get(), mComponent.get())) {
      mControllerInitialized = true;
      if (mController->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk) {
        // A controller that failed to initialise is not used at all.
        LogError(kCategory, "CVST3Loader: the controller did not initialise");
        mController->terminate();
        mControllerInitialized = false;
        mController = nullptr;
        mUnitInfo = nullptr;
        mMidiMappingFace = nullptr;
      }
    }
  }
  if (mController != nullptr) {
    mController->setComponentHandler(static_cast<Vst::IComponentHandler*>(this));
    // Only a separate controller is linked; mConnected tells the destructor to unlink.
    if (mControllerInitialized) mConnected = linkConnectionPoints(true);
    MemoryStream state;
    if (mComponent->getState(&state) == kResultOk && state.getSize() > 0) {
      // getState leaves the stream at its end, so it is rewound before the controller reads it.
      state.seek(0, IBStream::kIBSeekSet, nullptr);
      mController->setComponentState(&state);
    }
  }
  buildParameterTables();
  setupBuses();
  buildMidiMapping();
  return true;
}

bool CVST3Loader::linkConnectionPoints(bool connect) {
  // The component is the plug-in's side of the link (its processor may be an object of its own).
  IPtr<Vst::IConnectionPoint> plugin = Query<Vst::IConnectionPoint>(mComponent.get());
  if (plugin == nullptr) plugin = Query<Vst::IConnectionPoint>(mProcessor.get());
  const IPtr<Vst::IConnectionPoint> controller = Query<Vst::IConnectionPoint>(mController.get());
  if (plugin == nullptr || controller == nullptr) return false;
  if (connect) {
    plugin->connect(controller);
    controller->connect(plugin);
  } else {
    plugin->disconnect(controller);
    controller->disconnect(plugin);
  }
  return true;
}

void CVST3Loader::buildParameterTables() {
  // A negative count from the controller is treated as zero.
  const int32 count = mController != nullptr ? std::max<int32>(0, mController->getParameterCount()) : 0;
  // A slot whose getParameterInfo fails keeps kNoParamId, so parameterId reports false for it.
  mParameterIds.assign(static_cast<std::size_t>(count), Vst::kNoParamId);
  mParameterIndexes.clear();
  struct ProgramParameter {
    Vst::ParamID id;
    Vst::UnitID unit;
    int32 steps;
  };
  std::vector<ProgramParameter> programParameters;
  for (int32 i = 0; i < count; ++i) {
    Vst::ParameterInfo info{};
    if (mController->getParameterInfo(i, info) != kResultOk) continue;
    mParameterIds[static_cast<std::size_t>(i)] = info.id;
    // With duplicate identifiers, emplace keeps the first index.
    mParameterIndexes.emplace(info.id, i);
    if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
      programParameters.push_back(ProgramParameter{info.id, info.unitId, info.stepCount});
  }
  for (ParameterChangeTransfer* transfer : {&mToProcessor, &mFromProcessor, &mToController})
    transfer->setMaxParameters(count);
  for (ParameterChanges* changes : {&mInputChanges, &mOutputChanges, &mBlockChanges}) changes->setMaxParameters(count);

  // For each channel, the unit that owns channel N of event input bus 0 is looked up. If that unit
  // has a program list and a program-change parameter, program changes on N go to that parameter.
  // Example: channel 2 maps to unit 5, unit 5 has a list, and parameter 900 with 127 steps belongs
  // to unit 5, so entry 2 becomes 900 and 127.
  for (int channel = 0; channel < Vst3MidiMapping::kChannels; ++channel) {
    mMidiMapping.programChange[channel] = Vst::kNoParamId;
    mMidiMapping.programSteps[channel] = 0;
    Vst::UnitID unit = Vst::kRootUnitId;
    if (mUnitInfo == nullptr || mUnitInfo->getUnitByBus(Vst::kEvent, Vst::kInput, 0, channel, unit) != kResultOk)
      continue;
    for (int32 k = 0; k < mUnitInfo->getUnitCount(); ++k) {
      Vst::UnitInfo info{};
      if (mUnitInfo->getUnitInfo(k, info) != kResultOk || info.id != unit) continue;
      // A unit without a program list leaves the channel unmapped.
      if (info.programListId == Vst::kNoProgramListId) break;
      // The first program-change parameter of the unit wins.
      const auto parameter = std::find_if(programParameters.begin(), programParameters.end(),
                                          [unit](const ProgramParameter& p) { return p.unit == unit; });
      if (parameter != programParameters.end()) {
        mMidiMapping.programChange[channel] = parameter->id;
        mMidiMapping.programSteps[channel] = parameter->steps;
      }
      break;
    }
  }
}

std::uint64_t CVST3Loader::activateMainBuses(Vst::BusDirection direction) {
  std::uint64_t mask = 0;
  const int32 count = mComponent->getBusCount(Vst::kAudio, direction);
  for (int32 i = 0; i < count; ++i) {
    Vst::BusInfo info{};
    if (mComponent->getBusInfo(Vst::kAudio, direction, i, info) != kResultOk) continue;
    if (info.busType == Vst::kMain) {
      // Only buses 0 to 63 fit in the mask; a main bus beyond them is still activated but gets no
      // bit.
      if (i < 64) mask |= std::uint64_t{1} << i;
      mComponent->activateBus(Vst::kAudio, direction, i, true);
    } else if ((info.flags & Vst::BusInfo::kDefaultActive) != 0) {
      mComponent->activateBus(Vst::kAudio, direction, i, false);
    }
  }
  return mask;
}

void CVST3Loader::setupBuses() {
  if (mComponent == nullptr) return;
  mInputBusMask = activateMainBuses(Vst::kInput);
  mOutputBusMask = activateMainBuses(Vst::kOutput);
  // The process data is sized from the masks for blocks of at most kMaxSamplesPerBlock samples.
  mProcessData.prepare(mComponent.get(), mInputBusMask, mOutputBusMask, kMaxSamplesPerBlock);
  mProcessData.data().processContext = &mProcessContext;

  // The first event input is the one the host's MIDI reaches.
  const int32 eventInputs = mComponent->getBusCount(Vst::kEvent, Vst::kInput);
  if (eventInputs > 0) {
    mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    if (mInputEvents == nullptr) mInputEvents = std::make_unique<EventList>();
    if (mBlockEvents == nullptr) mBlockEvents = std::make_unique<EventList>();
  } else {
    // Without an event input, inputEvents() returns null and the MIDI step drops notes and
    // pressure.
    mInputEvents.reset();
    mBlockEvents.reset();
  }
  if (mComponent->getBusCount(Vst::kEvent, Vst::kOutput) > 0) {
    if (mOutputEvents == nullptr) mOutputEvents = std::make_unique<EventList>();
  } else {
    mOutputEvents.reset();
  }
}

void CVST3Loader::buildMidiMapping() {
  for (int channel = 0; channel < Vst3MidiMapping::kChannels; ++channel)
    for (auto& id : mMidiMapping.controllers[channel]) id = Vst::kNoParamId;
  mMidiMapping.mapped = mMidiMappingFace != nullptr;
  if (!mMidiMapping.mapped) return;
  for (int channel = 0; channel < Vst3MidiMapping::kChannels; ++channel) {
    for (int number = 0; number < Vst3MidiMapping::kEntries; ++number) {
      Vst::ParamID id = Vst::kNoParamId;
      // Bus 0 is asked for each channel and controller number; a failed assignment keeps
      // kNoParamId.
      if (mMidiMappingFace->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                        static_cast<Vst::CtrlNumber>(number), id) == kResultOk)
        mMidiMapping.controllers[channel][number] = id;
    }
  }
}

bool CVST3Loader::setupProcessing() {
  if (!mReady) return false;
  double rate = 0.0;
  if (AAX_IController* controller = mOwner != nullptr ? mOwner->Controller() : nullptr) {
    float value = 0.0f;
    if (controller->GetSampleRate(&value) == AAX_SUCCESS) rate = value;
  }
  // Zero, negative, NaN and infinite rates all fall back to 44100.
  if (!(rate > 0.0 && std::isfinite(rate))) {
    TORVALIN_TRACE_FUNCTION("warning", kLogNotice, "CVST3Loader::setupProcessing", " Setup hard-coded to 44100");
    rate = kFallbackSampleRate;
  }
  // The component is deactivated before the new setup, so a repeat call re-runs setup on an
  // inactive plug-in.
  if (mActive) {
    mComponent->setActive(false);
    mActive = false;
  }
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kMaxSamplesPerBlock, rate};
  // On refusal the component stays inactive and mActive stays false.
  if (mProcessor->setupProcessing(setup) != kResultOk) {
    LogError(kCategory, "CVST3Loader: the processor refused its setup at ", rate, " Hz");
    return false;
  }
  mComponent->setActive(true);
  mActive = true;
  return true;
}

CVST3Loader::~CVST3Loader() {
  // The gate stays closed for the whole teardown, so the audio thread cannot enter the plug-in
  // while it is torn down.
  const ProcessingGate::Closed closed(mGate);
  if (!closed.Drained()) LogError(kCategory, "CVST3Loader: the audio thread is still inside the plug-in");
  // Teardown runs in reverse order of setup: processing off, deactivate, free process data,
  // unlink, drop the handler, then terminate the controller before the component.
  if (mProcessor != nullptr && mProcessing) mProcessor->setProcessing(false);
  if (mComponent != nullptr && mActive) mComponent->setActive(false);
  mProcessData.unprepare();
  if (mConnected) linkConnectionPoints(false);
  if (mController != nullptr) {
    mController->setComponentHandler(nullptr);
    if (mControllerInitialized) mController->terminate();
  }
  if (mComponentInitialized && mComponent != nullptr) mComponent->terminate();
  mUnitInfo = nullptr;
  mMidiMappingFace = nullptr;
  mController = nullptr;
  mProcessor = nullptr;  // a processor of its own goes before its component
  mComponent = nullptr;
}

bool CVST3Loader::parameterId(int32 index, Vst::ParamID& id) const {
  // Out-of-range indexes report false without touching id.
  if (index < 0 || index >= parameterCount()) return false;
  id = mParameterIds[static_cast<std::size_t>(index)];
  // A slot whose info could not be read reports false.
  return id != Vst::kNoParamId;
}

bool CVST3Loader::parameterIndex(Vst::ParamID id, int32& index) const {
  const auto found = mParameterIndexes.find(id);
  if (found == mParameterIndexes.end()) return false;
  index = found->second;
  return true;
}

}  // namespace torvalin::vst3
