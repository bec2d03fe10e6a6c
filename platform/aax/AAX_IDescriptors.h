#pragma once
// The description interfaces: when the host asks a module what it offers, the
// module fills a collection with effect descriptors, each with algorithm
// components, their property maps and the procedures the host calls later.
// The host implements all four interfaces and owns every descriptor it hands
// out; the module never deletes one.

#include "platform/aax/AAX.h"

class AAX_IEffectParameters;
class AAX_IEffectGUI;

// Procedure identifiers of AAX_IEffectDescriptor::AddProcPtr.
enum AAX_EProcPtrID : std::int32_t {
  AAX_eProcPtrID_Create_EffectParameters = 0,  // AAX_CreateEffectParametersProc
  AAX_eProcPtrID_Create_EffectGUI = 1,         // AAX_CreateEffectGUIProc
};

// A procedure pointer of any of the kinds below; the identifier tells which.
using AAX_CProcPtr = void (*)();
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();

// The native process procedure: one call handles the half-open range of
// algorithm contexts [inInstancesBegin, inInstancesEnd), one per instance.
using AAX_CProcessProc = void (*)(void* const* inInstancesBegin, const void* inInstancesEnd);
using AAX_CInstanceInitProc = std::int32_t (*)(const void* inInstanceContext, std::int32_t inAction);
using AAX_CBackgroundProc = std::int32_t (*)();

// Effect categories (bits).
enum AAX_EPlugInCategory : std::uint32_t {
  AAX_ePlugInCategory_None = 0,
  AAX_ePlugInCategory_Effect = 0x1,
  AAX_ePlugInCategory_SWGenerators = 0x800,  // software instruments
};

// MIDI node kinds of AddMIDINode.
enum AAX_EMIDINodeType : std::int32_t {
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

// Data-in port kinds of AddDataInPort.
enum AAX_EDataInPortType : std::int32_t {
  AAX_eDataInPortType_Buffered = 0,
  AAX_eDataInPortType_Unbuffered = 1,  // the latest packet only
};

// Stem formats: the low 16 bits count the channels.
enum AAX_EStemFormat : std::int32_t {
  AAX_eStemFormat_Mono = 0x10001,
  AAX_eStemFormat_Stereo = 0x10002,
};
constexpr int AAX_StemChannelCount(std::int32_t format) { return format & 0xFFFF; }

// Private-data options of AddPrivateData.
enum AAX_EPrivateDataOptions : std::uint32_t {
  AAX_ePrivateDataOptions_DefaultOptions = 0,
};

// Property identifiers of AAX_IPropertyMap::AddProperty.
enum AAX_EProperty : std::int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_ConstraintMask = 58,   // a mask of accepted values (all bits but the sign: all)
  AAX_eProperty_Option60 = 60,         // boolean
  AAX_eProperty_Option151 = 151,       // boolean
};

class AAX_IPropertyMap {
public:
  virtual AAX_Result AddProperty(AAX_EProperty inProperty, std::int32_t inValue) = 0;

protected:
  ~AAX_IPropertyMap() = default;
};

// One algorithm: its context fields (slot numbers chosen by the module), its
// audio and MIDI topology and its process procedure.
class AAX_IComponentDescriptor {
public:
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex inField) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex inField) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex inField) = 0;
  virtual AAX_Result AddSampleRate(AAX_CFieldIndex inField) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex inField, AAX_EMIDINodeType inType, const char* inName,
                                 std::uint32_t inChannelMask) = 0;
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex inField, std::uint32_t inPacketSize,
                                   AAX_EDataInPortType inType) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex inField, std::int32_t inDataSize, std::uint32_t inOptions) = 0;
  // Further stereo (or other) outputs after the main output, in the order added.
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex inField, std::int32_t inStemFormat, const char* inName) = 0;
  // Null when the host has none to give.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc inProcessProc, AAX_IPropertyMap* inProperties,
                                           AAX_CInstanceInitProc inInstanceInitProc,
                                           AAX_CBackgroundProc inBackgroundProc, AAX_CSelector* outProcID) = 0;

protected:
  ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor {
public:
  // Null when the host has none to give.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* inComponent) = 0;
  virtual AAX_Result AddName(const char* inName) = 0;
  virtual AAX_Result AddCategory(std::uint32_t inCategory) = 0;
  virtual AAX_Result AddProcPtr(AAX_CProcPtr inProcPtr, AAX_EProcPtrID inProcID) = 0;

protected:
  ~AAX_IEffectDescriptor() = default;
};

class AAX_ICollection {
public:
  // Null when the host has none to give.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffect) = 0;
  virtual AAX_Result SetManufacturerName(const char* inName) = 0;
  virtual AAX_Result AddPackageName(const char* inName) = 0;
  virtual AAX_Result SetPackageVersion(std::uint32_t inVersion) = 0;

protected:
  ~AAX_ICollection() = default;
};
