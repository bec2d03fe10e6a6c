#pragma once
// The hosted plug-in as the wrapper's side of the host format sees it: one
// object per effect instance, whatever the plug-in's own format.
// CFakeHostVST2 hosts a VST 2.4 plug-in, CFakeHostVST3 a VST 3 module;
// FakeHostFactory chooses the class by the build's plug-in kind.
//
// Threads: construction, identity, parameters, chunks, Init, SetupProcessing,
// Quit and destruction on the host's main thread; Process on the audio
// thread; the editor operations on the GUI thread.
//
// Chunk sizes are the host format's: payload + kAAX_ChunkFixedSize (60).

#include "torvalin/src/Torvalin_AlgorithmContext.h"

#include <cstddef>
#include <cstdint>
#include <string>

class AAX_CEffectParameters;
class AAX_IViewContainer;

class IFakeHost {
public:
  // owner: the effect-parameters object that created the host (not owned);
  // the host reports the plug-in's own parameter changes to it.
  explicit IFakeHost(AAX_CEffectParameters* owner) : mOwner(owner) {}
  virtual ~IFakeHost() = default;

  IFakeHost(const IFakeHost&) = delete;
  IFakeHost& operator=(const IFakeHost&) = delete;

  // Opens and starts the plug-in (once, when the owner keeps the host).
  virtual void Init() = 0;
  virtual void SetupProcessing() = 0;
  // Stops and closes the plug-in; nothing is sent to it afterwards.
  virtual void Quit() = 0;

  // "" without a plug-in.
  virtual std::string GetVendor() = 0;
  virtual std::string GetVersion() = 0;
  // -1 without a plug-in.
  virtual std::int32_t GetUniqueID() = 0;
  virtual std::int32_t GetParameterCount() = 0;
  // Name (cut to the buffer, terminated) and current value of one parameter;
  // false for an index out of range, a parameter the host does not offer, or
  // without a plug-in. The VST 2.4 host's is safe on the audio thread (a
  // plug-in may automate from there); the VST 3 host's asks the plug-in's
  // controller and runs on the main thread only.
  virtual bool GetParameterInfo(std::int32_t index, char* name, std::size_t nameCapacity, float& value) = 0;

  // One buffer: inputs, MIDI and transport of the context in, outputs out.
  virtual void Process(Torvalin_AlgorithmContext* context) = 0;
  virtual void AddInputChangeForProcessing(std::int32_t index, double value) = 0;
  virtual void SetControllerParameter(std::int32_t index, double value) = 0;

  virtual void CloseGUI() = 0;
  virtual void CreateGUI(AAX_IViewContainer* container) = 0;
  // Leaves both unchanged without a plug-in or an editor size.
  virtual void GetViewSize(float& width, float& height) = 0;
  virtual std::int32_t TimerWakeup() { return 0; }

  // size in: the room the caller has (payload + 60) when data is given;
  // size out: payload + 60. Nothing is copied when the payload does not fit
  // (size out then exceeds the room). data null: the size only.
  virtual void GetChunk(std::int32_t& size, void* data) = 0;
  // size: payload + 60. false when the chunk is refused (a size below 60, a
  // payload the plug-in's format cannot hold); nothing is restored then. An
  // empty payload restores nothing and is no failure.
  virtual bool SetChunk(std::int32_t size, const void* data) = 0;

protected:
  AAX_CEffectParameters* mOwner;
};
