#pragma once
// The wrapper's effect-parameters object, one per instance. At creation it
// finds the hosted plug-in in the plug-in folders, loads it through the host
// class of the build's plug-in kind and keeps it only when its vendor is the
// maker and its unique identifier is 0 or the product code. It mirrors the
// plug-in's parameters ("0", "1", ...) plus "Master Bypass", forwards changes
// to the plug-in, and carries the plug-in's state as a second state chunk
// (identifier: the product code) after the base's controls chunk.
//
// A state restore and the audio thread's processing never overlap: the
// restore raises a flag (the audio callback then writes silence) and waits
// until a process call already running has left the plug-in.

#include "platform/aax/AAX_CEffectParameters.h"
#include "torvalin/src/IFakeHost.h"
#include "torvalin/src/ProcessingGate.h"

#include <cstdint>
#include <memory>
#include <vector>

class Torvalin_Parameters final : public AAX_CEffectParameters {
public:
  // The creation procedure registered with the effect description.
  static AAX_IEffectParameters* Create();

  Torvalin_Parameters();
  ~Torvalin_Parameters() override;

  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID inID, double inValue, AAX_EUpdateSource inSource) override;
  AAX_Result ResetFieldData(AAX_CFieldIndex inField, void* outData, std::uint32_t inSize) override;
  AAX_Result GetNumberOfChunks(std::int32_t* outCount) override;
  AAX_Result GetChunkIDFromIndex(std::int32_t inIndex, AAX_CTypeID* outID) override;
  AAX_Result GetChunkSize(AAX_CTypeID inID, std::uint32_t* outSize) override;
  AAX_Result GetChunk(AAX_CTypeID inID, AAX_SPlugInChunk* ioChunk) override;
  AAX_Result SetChunk(AAX_CTypeID inID, const AAX_SPlugInChunk* inChunk) override;

  // The hosted plug-in; null when none was found, created or accepted.
  IFakeHost* Host() const { return mHost.get(); }
  bool RestoreInProgress() const { return mGate.IsClosed(); }

  // Audio thread, around the hosted plug-in's processing. Begin answers
  // false, and the caller must not process, while a restore is in progress;
  // every true answer is followed by one EndProcessing.
  bool BeginProcessing() { return mGate.Enter(); }
  void EndProcessing() { mGate.Leave(); }

protected:
  AAX_Result EffectInit() override;

private:
  void LoadHostedPlugin();
  std::string FindPluginFile(const std::string& extension);
  // Whether to keep the plug-in at path; when not, why (for the user).
  bool AcceptHostedPlugin(const std::string& path, std::string& refused);
  AAX_Result SetHostedChunk(const AAX_SPlugInChunk* inChunk, const torvalin::ProcessingGate::Closed& restoring);

  std::unique_ptr<IFakeHost> mHost;
  // Without a plug-in: the plug-in state the host last set, kept to hand back.
  std::vector<std::uint8_t> mUnhostedState;
  torvalin::ProcessingGate mGate;  // closed while a state restore runs
};
