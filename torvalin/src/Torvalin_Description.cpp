/*
 * Answers the host's description entry point. GetEffectDescriptions creates one effect descriptor,
 * and Torvalin_GetPlugInDescription names it and registers the creation procedures for the
 * parameters and GUI objects. Torvalin_DescribeAlgorithmComponent declares each field of the
 * algorithm context under its slot number, adds the aux stems and properties, and then registers
 * the native process callback. The field numbers used here must match the slots of
 * Torvalin_AlgorithmContext.
 */
#include "torvalin/src/Torvalin_Description.h"

#include "platform/aax/AAX_Entry.h"
#include "torvalin/src/CWrapperGUI.h"
#include "torvalin/src/Torvalin_AlgorithmContext.h"
#include "torvalin/src/Torvalin_AlgorithmProcess.h"
#include "torvalin/src/Torvalin_Parameters.h"
#include "torvalin/src/log/CLog.h"
#include "torvalin/src/resources/ProductConstants.h"
#include "torvalin/src/resources/Resources.h"

#include <cstdio>

namespace {

// One bit per MIDI channel: 0xFFFF sets the low 16 bits, so each node takes all 16 channels.
constexpr std::uint32_t kMidiAllChannels = 0xFFFF;
constexpr std::uint32_t kPackageVersion = 1;
constexpr std::int32_t kAllValuesMask = 0x7FFFFFFF;

template <class Proc>
AAX_CProcPtr AsProcPtr(Proc proc) {
  return reinterpret_cast<AAX_CProcPtr>(proc);
}

}  // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  std::printf(" Entry point on our plugin %s \n", Corvane::kProductName);
  std::string conf;
  // The log configuration is loaded only when the resources hold log.conf; otherwise this call
  // logs nothing.
  if (Corvane::Resources::Instance().FindFile("log.conf", conf)) {
    CSingleton<CLog>::Instance().LoadConf(conf);
    LogInfo("description", "GetEffectDescriptions");
  }
  // This stays a null-object error when the collection gives no descriptor; the effect is added
  // only when its description succeeded.
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  if (AAX_IEffectDescriptor* effect = collection->NewDescriptor()) {
    result = Torvalin_GetPlugInDescription(effect);
    if (result == AAX_SUCCESS) result = collection->AddEffect(Corvane::kBundleIdentifier, effect);
  }
  // Manufacturer, package name and version are set even when no effect was added.
  collection->SetManufacturerName(Corvane::kMakerName);
  collection->AddPackageName(Corvane::kProductName);
  collection->SetPackageVersion(kPackageVersion);
  return result;
}

AAX_Result Torvalin_GetPlugInDescription(AAX_IEffectDescriptor* effect) {
  std::printf(" Torvalin_GetPlugInDescription %s \n", Corvane::kProductName);
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  // Checked before anything is added, so a failure leaves the descriptor untouched.
  if (component == nullptr) return AAX_ERROR_NULL_OBJECT;
  effect->AddName(Corvane::kProductName);
  effect->AddCategory(AAX_ePlugInCategory_SWGenerators);
  Torvalin_DescribeAlgorithmComponent(component);
  effect->AddComponent(component);
  // AsProcPtr casts both creation functions to the generic procedure pointer type the descriptor
  // takes.
  effect->AddProcPtr(AsProcPtr(&Torvalin_Parameters::Create), AAX_eProcPtrID_Create_EffectParameters);
  effect->AddProcPtr(AsProcPtr(&CWrapperGUI::Create), AAX_eProcPtrID_Create_EffectGUI);
  return AAX_SUCCESS;
}

AAX_Result Torvalin_DescribeAlgorithmComponent(AAX_IComponentDescriptor* component) {
  std::printf(" Torvalin_DescribeAlgorithmComponent %s \n", Corvane::kProductName);
  component->AddAudioIn(kTorvalinField_AudioIn);
  component->AddAudioOut(kTorvalinField_AudioOut);
  component->AddAudioBufferLength(kTorvalinField_BufferLength);
  component->AddMIDINode(kTorvalinField_MidiInput, AAX_eMIDINodeType_LocalInput, Corvane::kProductName,
                         kMidiAllChannels);
  component->AddMIDINode(kTorvalinField_MidiOutput, AAX_eMIDINodeType_LocalOutput, Corvane::kProductName,
                         kMidiAllChannels);
  component->AddMIDINode(kTorvalinField_Transport, AAX_eMIDINodeType_Transport, Corvane::kProductName,
                         kMidiAllChannels);
  component->AddSampleRate(kTorvalinField_SampleRate);
  // The master bypass arrives as a 32-bit integer in slot 0; the process callback treats any
  // non-zero value as bypassed.
  component->AddDataInPort(kTorvalinField_MasterBypass, sizeof(std::int32_t), AAX_eDataInPortType_Unbuffered);
  // Eight bytes of per-instance storage, enough for the Torvalin_Parameters pointer that the
  // process callback copies out.
  component->AddPrivateData(kTorvalinField_PrivateData, kTorvalinPrivateDataSize,
                            AAX_ePrivateDataOptions_DefaultOptions);
  LogInfo("description", "Private data added");
  // Sixteen stereo stems named OutputStem_0 to OutputStem_15; with the main pair they make the 34
  // output channels that the process callback fills or silences.
  for (int i = 0; i < kTorvalinAuxStems; ++i) {
    char name[256];
    std::snprintf(name, sizeof name, "OutputStem_%d", i);
    component->AddAuxOutputStem(0, AAX_eStemFormat_Stereo, name);
  }

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // Without a property map, the process callback is never registered, yet the description still
  // reports success.
  if (properties == nullptr) return AAX_SUCCESS;
  properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<std::int32_t>(Corvane::kManufacturerCode));
  properties->AddProperty(AAX_eProperty_ProductID, static_cast<std::int32_t>(Corvane::kProductCode));
  properties->AddProperty(AAX_eProperty_Option60, 1);
  properties->AddProperty(AAX_eProperty_Option151, 0);
  properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo);
  properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo);
  properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<std::int32_t>(Corvane::kProductCode));
  properties->AddProperty(AAX_eProperty_ConstraintMask, kAllValuesMask);
  // The registered callback receives the contexts of all instances of one call and walks them in
  // turn.
  return component->AddProcessProc_Native(&Torvalin_AlgorithmProcessFunction, properties, nullptr, nullptr, nullptr);
}
