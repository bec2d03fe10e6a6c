#pragma once
// A VST 2.4 host for one plug-in shared object: loads it, creates its effect
// with the wrapper's host callback, opens and starts it, and translates in
// both directions. Towards the plug-in: parameter changes become
// setParameter, each buffer one processReplacing call preceded by the time
// information and one effProcessEvents per MIDI packet, the state chunk's
// payload is the plug-in's own chunk, the view container's X11 window the
// editor's parent. Back from the plug-in (host callback): automation reaches
// the owner's parameter of the same index, MIDI output the context's output
// node, size requests the view container.
//
// A plug-in that declares more channels than the context supplies (2 in,
// 34 out) is closed at once: the host then holds no plug-in.

#include "platform/vst2/VstInterface.h"
#include "torvalin/src/IFakeHost.h"
#include "torvalin/src/vst2/CDynamicLibrary.h"

#include <memory>
#include <string>

class CFakeHostVST2 final : public IFakeHost {
public:
  CFakeHostVST2(AAX_CEffectParameters* owner, const std::string& path);
  // Closes a plug-in that was created but never quit (a refused one), then
  // releases the library.
  ~CFakeHostVST2() override;

  void Init() override;
  void SetupProcessing() override {}
  void Quit() override;

  std::string GetVendor() override;
  std::string GetVersion() override;
  std::int32_t GetUniqueID() override;
  std::int32_t GetParameterCount() override;
  bool GetParameterInfo(std::int32_t index, char* name, std::size_t nameCapacity, float& value) override;

  void Process(Torvalin_AlgorithmContext* context) override;
  void AddInputChangeForProcessing(std::int32_t index, double value) override;
  void SetControllerParameter(std::int32_t, double) override {}

  void CloseGUI() override;
  void CreateGUI(AAX_IViewContainer* container) override;
  void GetViewSize(float& width, float& height) override;
  std::int32_t TimerWakeup() override;

  void GetChunk(std::int32_t& size, void* data) override;
  bool SetChunk(std::int32_t size, const void* data) override;

  // The host callback handed to the plug-in's entry point.
  static VstIntPtr staticHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt);
  VstIntPtr HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  const VstTimeInfo& TimeInfo() const { return mTimeInfo; }

private:
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
  void UpdateTimeInfo(Torvalin_AlgorithmContext* context);
  void PushInputEvents(AAX_IMIDINode* node);
  void PostOutputEvents(const VstEvents* events);
  void CloseEffect();

  std::unique_ptr<CDynamicLibrary> mLibrary;
  AEffect* mEffect = nullptr;
  VstTimeInfo mTimeInfo{};
  VstEvents mEvents{};
  VstMidiEvent mMidiEvent{};  // the one event that carries every input packet
  AAX_IViewContainer* mViewContainer = nullptr;
  bool mResizePending = true;
  // The context of the Process call running now; null outside Process, so
  // MIDI output reaches a node only while its buffer is being processed.
  Torvalin_AlgorithmContext* mContext = nullptr;
};
