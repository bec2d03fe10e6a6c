#pragma once
// The base of every effect-parameters object: a parameter manager, a packet
// dispatcher that forwards chosen parameters to the algorithm's data-in
// ports, and one state chunk of its own (the controls chunk, index 0) that
// holds every parameter's normalised value. Subclasses add parameters in
// EffectInit, which Initialize calls once the host's controller is known.

#include "platform/aax/AAX_CParameterManager.h"
#include "platform/aax/AAX_IEffectParameters.h"

#include <atomic>
#include <vector>

// Identifier of the controls chunk.
constexpr AAX_CTypeID kAAX_ControlsChunkID = AAX_FourCC('c', 't', 'r', 'l');

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;

  AAX_Result Initialize(AAX_IController* inController) override;
  AAX_Result Uninitialize() override;

  AAX_Result GetNumberOfParameters(std::int32_t* outCount) override;
  AAX_Result GetParameterIDFromIndex(std::int32_t inIndex, char* outID, std::int32_t inCapacity) override;
  AAX_Result GetParameterName(AAX_CParamID inID, char* outName, std::int32_t inCapacity) override;
  AAX_Result GetParameterValueString(AAX_CParamID inID, char* outText, std::int32_t inCapacity) override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID inID, std::int32_t* outSteps) override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID inID, double* outValue) override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID inID, double inValue) override;
  // Stores the value, posts the parameter's packet when one is registered and
  // counts the change.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID inID, double inValue, AAX_EUpdateSource inSource) override;
  AAX_Result TouchParameter(AAX_CParamID inID) override;
  AAX_Result ReleaseParameter(AAX_CParamID inID) override;

  // Fills the block with zeros.
  AAX_Result ResetFieldData(AAX_CFieldIndex inField, void* outData, std::uint32_t inSize) override;

  // One chunk: the controls chunk.
  AAX_Result GetNumberOfChunks(std::int32_t* outCount) override;
  AAX_Result GetChunkIDFromIndex(std::int32_t inIndex, AAX_CTypeID* outID) override;
  AAX_Result GetChunkSize(AAX_CTypeID inID, std::uint32_t* outSize) override;
  AAX_Result GetChunk(AAX_CTypeID inID, AAX_SPlugInChunk* ioChunk) override;
  AAX_Result SetChunk(AAX_CTypeID inID, const AAX_SPlugInChunk* inChunk) override;

  AAX_Result DoMIDITransfers() override { return AAX_SUCCESS; }
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

  AAX_IController* Controller() const { return mController; }
  // Parameter updates seen since creation.
  std::int64_t NumberOfChanges() const { return mNumberOfChanges.load(std::memory_order_relaxed); }
  bool IsParameterTouched(AAX_CParamID inID) const;

protected:
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_CParameterManager mParameterManager;
  AAX_CPacketDispatcher mPacketDispatcher;

private:
  std::vector<std::uint8_t> BuildControlsPayload() const;

  AAX_IController* mController = nullptr;
  std::atomic<std::int64_t> mNumberOfChanges{0};
  std::vector<std::string> mTouched;
};

// Effect-parameters and editor objects alive in this module (the entry
// layer answers whether the module may be unloaded from it).
std::atomic<int>& AAX_LiveObjectCount();
