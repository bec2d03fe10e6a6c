#pragma once
// A VST 3 host for one module: loads the ".vst3" bundle (ModuleEntry and
// ModuleExit around its life), picks its audio class, and drives it through
// CVST3Loader: parameters (by index towards the owner, by identifier towards
// the plug-in), each buffer's audio, MIDI and transport, the state chunk
// (component and controller state behind their lengths) and the editor view,
// attached to the container's X11 window inside a CPlugFrame that also offers
// the Linux run loop.
//
// Threads: construction, Init, SetupProcessing, identity, parameters, chunks
// and Quit on the main thread; Process on the audio thread (it makes no
// controller call); the editor operations on the GUI thread, where
// TimerWakeup drives the editor's run loop and hands the controller what the
// audio thread reported.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "torvalin/src/IFakeHost.h"
#include "torvalin/src/vst3/CPlugFrame.h"
#include "torvalin/src/vst3/CVST3Loader.h"
#include "torvalin/src/vst3/Vst3Module.h"

#include <memory>
#include <string>

namespace torvalin::vst3 {

class CFakeHostVST3 final : public IFakeHost {
public:
  // path: the module's ".vst3" bundle folder.
  CFakeHostVST3(AAX_CEffectParameters* owner, const std::string& path);
  ~CFakeHostVST3() override;

  void Init() override;
  void SetupProcessing() override;
  void Quit() override;

  std::string GetVendor() override;
  std::string GetVersion() override;
  // Always 0: a VST 3 class has no 32-bit identifier.
  std::int32_t GetUniqueID() override { return 0; }
  std::int32_t GetParameterCount() override;
  bool GetParameterInfo(std::int32_t index, char* name, std::size_t nameCapacity, float& value) override;

  void Process(Torvalin_AlgorithmContext* context) override;
  void AddInputChangeForProcessing(std::int32_t index, double value) override;
  void SetControllerParameter(std::int32_t index, double value) override;

  void CloseGUI() override;
  void CreateGUI(AAX_IViewContainer* container) override;
  void GetViewSize(float& width, float& height) override;
  std::int32_t TimerWakeup() override;

  void GetChunk(std::int32_t& size, void* data) override;
  bool SetChunk(std::int32_t size, const void* data) override;

  const Steinberg::PClassInfo& ClassInfo() const { return mClassInfo; }

private:
  void FindAudioClass();
  void UpdateProcessContext(Torvalin_AlgorithmContext& context);

  Vst3Module mModule;
  std::unique_ptr<CVST3Loader> mVst3Loader;
  Steinberg::PClassInfo mClassInfo{};
  Steinberg::PClassInfo2 mClassInfo2{};
  bool mHasClassInfo2 = false;
  std::unique_ptr<CPlugFrame> mPlugFrame;  // made for the first view, kept until the host goes
  Steinberg::IPlugView* mView = nullptr;   // one reference held while the editor is open
};

}  // namespace torvalin::vst3
