#pragma once
// The host side of one VST 3 audio class: creates its processor and
// controller, initialises and connects them, prepares buses, event lists and
// parameter-change lists, sets up processing at the host's sample rate, runs
// each buffer (split into calls of at most the promised block size), and keeps
// processor, controller and the wrapper's parameters in step.
//
// Towards the plug-in it is the host context: IHostApplication (passed to
// initialize), IComponentHandler (the controller's edits become touches and
// changes of the owner's parameters) and IUnitHandler.
//
// Parameters: the owner knows a parameter by its index ("0", "1", ...), the
// plug-in by its identifier; the loader translates between the two.
//
// Threads. The host's main and GUI threads are the plug-in's UI thread: every
// controller call is made there. The audio thread calls only the processor.
// Changes cross through queues with one writer each:
//   to the processor: the UI thread's parameter changes and edits (writers
//     take mUiLock, so there is one at a time); read at each buffer;
//   to the controller: the audio thread's values (the processor's output
//     changes, MIDI controllers and program changes); read by SyncController;
//   edits echoed to the controller: UI thread only (under mUiLock).
// Reconfigurations the plug-in asks for (new buses, new MIDI mapping) close
// the processing gate and wait for the audio thread to leave first.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "torvalin/src/ProcessingGate.h"
#include "torvalin/src/vst3/Vst3EventList.h"
#include "torvalin/src/vst3/Vst3MidiMapping.h"
#include "torvalin/src/vst3/Vst3ParameterChanges.h"
#include "torvalin/src/vst3/Vst3ParameterTransfer.h"
#include "torvalin/src/vst3/Vst3ProcessData.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class AAX_CEffectParameters;

namespace torvalin::vst3 {

class CVST3Loader final : public Steinberg::Vst::IHostApplication,
                          public Steinberg::Vst::IComponentHandler,
                          public Steinberg::Vst::IUnitHandler {
public:
  // The most samples one process call carries; longer host buffers are split.
  static constexpr Steinberg::int32 kMaxSamplesPerBlock = 4096;

  // Main thread: creates processor and controller from the class and initialises them.
  CVST3Loader(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& classInfo, AAX_CEffectParameters* owner);
  // Main thread: stops processing and tears the plug-in down.
  virtual ~CVST3Loader();

  CVST3Loader(const CVST3Loader&) = delete;
  CVST3Loader& operator=(const CVST3Loader&) = delete;

  // ---- Main thread ----
  // Sets up processing at the owner's sample rate and activates the component.
  bool setupProcessing();
  bool isActive() const { return mActive; }

  // ---- UI thread (main or GUI) ----
  // A change for the processor's next buffer and for the controller.
  void addChange(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 offset);
  // Hands every waiting value to the controller.
  void syncController();

  Steinberg::Vst::IComponent* component() const { return mComponent.get(); }
  Steinberg::Vst::IEditController* controller() const { return mController.get(); }
  // Parameters by index: the count the controller reported when the loader was set up.
  Steinberg::int32 parameterCount() const { return static_cast<Steinberg::int32>(mParameterIds.size()); }
  bool parameterId(Steinberg::int32 index, Steinberg::Vst::ParamID& id) const;
  bool parameterIndex(Steinberg::Vst::ParamID id, Steinberg::int32& index) const;

  // ---- Audio thread ----
  // Around one buffer: false (and no processing) while the plug-in is being reconfigured.
  bool enterProcessing() { return mGate.Enter(); }
  void leaveProcessing() { mGate.Leave(); }
  Steinberg::Vst::ProcessContext& processContext() { return mProcessContext; }
  Steinberg::Vst::IEventList* inputEvents() { return mInputEvents.get(); }
  Steinberg::Vst::IParameterChanges* inputChanges() { return &mInputChanges; }
  const Vst3MidiMapping& midiMapping() const { return mMidiMapping; }
  ParameterChangeTransfer& toControllerFromAudio() { return mFromProcessor; }
  // The UI thread's changes into this buffer's input changes (before the MIDI step).
  void beginBuffer();
  // Processes the buffer in calls of at most kMaxSamplesPerBlock, each with the
  // events and points that fall into it, then clears the buffer's lists.
  void process(float* const* inputs, int inputChannels, float* const* outputs, int outputChannels,
               Steinberg::int32 samples);

  // ---- FUnknown, for the three faces ----
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  // ---- IHostApplication ----
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** object) override;

  // ---- IComponentHandler (UI thread) ----
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  // ---- IUnitHandler ----
  Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID, Steinberg::int32) override {
    return Steinberg::kResultOk;
  }

private:
  bool init();
  // Connects (or disconnects) the plug-in's and the controller's connection
  // points; false when either has none.
  bool linkConnectionPoints(bool connect);
  void buildParameterTables();
  void setupBuses();
  std::uint64_t activateMainBuses(Steinberg::Vst::BusDirection direction);
  void buildMidiMapping();
  // Deactivates, runs the change, activates again, with the audio thread kept out.
  template <class Change>
  bool reconfigure(const char* what, Change change);
  bool ownerIdentifier(Steinberg::Vst::ParamID id, char (&identifier)[32]) const;
  void fillBlockLists(Steinberg::int32 start, Steinberg::int32 count, bool last);

  AAX_CEffectParameters* mOwner;
  Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> mProcessor;
  Steinberg::IPtr<Steinberg::Vst::IComponent> mComponent;
  Steinberg::IPtr<Steinberg::Vst::IEditController> mController;
  Steinberg::IPtr<Steinberg::Vst::IUnitInfo> mUnitInfo;
  Steinberg::IPtr<Steinberg::Vst::IMidiMapping> mMidiMappingFace;
  bool mReady = false;  // initialised: component, controller (when any), tables and buses
  bool mComponentInitialized = false;
  bool mControllerInitialized = false;
  bool mConnected = false;
  bool mActive = false;
  bool mProcessing = false;  // setProcessing(true) sent (audio thread)

  Vst3ProcessData mProcessData;
  Steinberg::Vst::ProcessContext mProcessContext{};
  ParameterChanges mInputChanges, mOutputChanges, mBlockChanges;
  std::unique_ptr<EventList> mInputEvents, mOutputEvents, mBlockEvents;
  ParameterChangeTransfer mToProcessor;    // UI thread -> audio thread
  ParameterChangeTransfer mFromProcessor;  // audio thread -> UI thread
  ParameterChangeTransfer mToController;   // UI thread -> UI thread (edits echoed to the controller)
  std::mutex mUiLock;
  std::uint64_t mInputBusMask = 0, mOutputBusMask = 0;
  Vst3MidiMapping mMidiMapping;
  std::vector<Steinberg::Vst::ParamID> mParameterIds;
  std::unordered_map<Steinberg::Vst::ParamID, Steinberg::int32> mParameterIndexes;
  ProcessingGate mGate;
};

}  // namespace torvalin::vst3
