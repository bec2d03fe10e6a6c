#pragma once
// The effect-parameters object of one instance, created by the host through
// the description's AAX_eProcPtrID_Create_EffectParameters procedure and
// deleted by the host (virtual destructor) after Uninitialize. Parameter
// identifiers are texts; texts answered into caller buffers are always
// terminated and cut to the buffer's capacity.

#include "platform/aax/AAX.h"

class AAX_IController;

class AAX_IEffectParameters {
public:
  virtual ~AAX_IEffectParameters() = default;

  virtual AAX_Result Initialize(AAX_IController* inController) = 0;
  virtual AAX_Result Uninitialize() = 0;

  // ---- Parameters ----
  virtual AAX_Result GetNumberOfParameters(std::int32_t* outCount) = 0;
  virtual AAX_Result GetParameterIDFromIndex(std::int32_t inIndex, char* outID, std::int32_t inCapacity) = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID inID, char* outName, std::int32_t inCapacity) = 0;
  virtual AAX_Result GetParameterValueString(AAX_CParamID inID, char* outText, std::int32_t inCapacity) = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID inID, std::int32_t* outSteps) = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID inID, double* outValue) = 0;
  // A change requested by the host or by the effect itself; it reaches the
  // object as UpdateParameterNormalizedValue.
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID inID, double inValue) = 0;
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID inID, double inValue,
                                                    AAX_EUpdateSource inSource) = 0;
  virtual AAX_Result TouchParameter(AAX_CParamID inID) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID inID) = 0;

  // ---- Algorithm context ----
  // Fills a private-data block of the context before the algorithm sees it.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex inField, void* outData, std::uint32_t inSize) = 0;

  // ---- State ----
  virtual AAX_Result GetNumberOfChunks(std::int32_t* outCount) = 0;
  virtual AAX_Result GetChunkIDFromIndex(std::int32_t inIndex, AAX_CTypeID* outID) = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID inID, std::uint32_t* outSize) = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID inID, AAX_SPlugInChunk* ioChunk) = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID inID, const AAX_SPlugInChunk* inChunk) = 0;

  // ---- Periodic calls on the host's main thread ----
  virtual AAX_Result DoMIDITransfers() = 0;
  virtual AAX_Result TimerWakeup() = 0;
};
