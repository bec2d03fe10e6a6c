/*
 * Implements the recording descriptors. Each Add or New call appends one line of text to the log
 * vector that the collection shares with its effects, components and property maps, then stores
 * what it was given in public fields for the host to read after the description. The collection
 * creates effect descriptors, each effect creates components, and each component creates property
 * maps; every creator owns what it hands out through unique_ptr, so the raw pointers it returns
 * stay valid as long as the collection does. Add calls accept only objects their own creator
 * handed out, matched by pointer. Failure flags fixed at construction make the New calls log "->
 * null" and return nullptr.
 */
#include "tools/torvalinhost/RecordingDescription.h"

#include <algorithm>
#include <cstdio>

namespace lumo::torvalinhost {

namespace {

// Formats a value as lower-case hex with a 0x prefix, e.g. 255 gives "0xff". The widest value,
// eight digits, needs 11 characters with the terminator, which fits the 16-byte buffer.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// A null text becomes "(null)", so logs and stored names never hold a null pointer, and two null
// identifiers compare equal.
std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

// ---- Property map ----

AAX_Result RecordedPropertyMap::AddProperty(AAX_EProperty property, std::int32_t value) {
  // The value is logged as unsigned hex, so -1 shows as 0xffffffff.
  mCalls.push_back("AddProperty(" + std::to_string(property) + ", " + Hex(static_cast<std::uint32_t>(value)) + ")");
  // Setting a property again replaces the earlier value, while both calls stay in the log.
  mProperties[property] = value;
  return AAX_SUCCESS;
}

std::int32_t RecordedPropertyMap::Get(AAX_EProperty property, std::int32_t fallback) const {
  const auto found = mProperties.find(property);
  return found == mProperties.end() ? fallback : found->second;
}

// ---- Component ----

void RecordedComponent::noteField(AAX_CFieldIndex field) { mHighest = std::max(mHighest, field); }

AAX_CFieldIndex RecordedComponent::highestField() const { return mHighest; }

// Shared by the four single-field calls: it logs "Name(field)", stores the field in the given
// public member (replacing any earlier one) and raises the highest index, e.g. fields 2, 7, 4
// leave 7.
AAX_Result RecordedComponent::recordField(const char* call, AAX_CFieldIndex field, AAX_CFieldIndex& slot) {
  mCalls.push_back(std::string(call) + "(" + std::to_string(field) + ")");
  slot = field;
  noteField(field);
  return AAX_SUCCESS;
}

AAX_Result RecordedComponent::AddAudioIn(AAX_CFieldIndex field) { return recordField("AddAudioIn", field, audioIn); }

AAX_Result RecordedComponent::AddAudioOut(AAX_CFieldIndex field) { return recordField("AddAudioOut", field, audioOut); }

AAX_Result RecordedComponent::AddAudioBufferLength(AAX_CFieldIndex field) {
  return recordField("AddAudioBufferLength", field, bufferLength);
}

AAX_Result RecordedComponent::AddSampleRate(AAX_CFieldIndex field) {
  return recordField("AddSampleRate", field, sampleRate);
}

AAX_Result RecordedComponent::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                          std::uint32_t channelMask) {
  mCalls.push_back("AddMIDINode(" + std::to_string(field) + ", " + std::to_string(type) + ", " + Text(name) + ", " +
                   Hex(channelMask) + ")");
  // Every node is kept in declaration order, with a null name stored as "(null)"; nodes that
  // repeat a field index are not merged.
  midiNodes.push_back({field, type, Text(name), channelMask});
  noteField(field);
  return AAX_SUCCESS;
}

AAX_Result RecordedComponent::AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize, AAX_EDataInPortType type) {
  mCalls.push_back("AddDataInPort(" + std::to_string(field) + ", " + std::to_string(packetSize) + ", " +
                   std::to_string(type) + ")");
  // The port type is logged but not kept; only the field and packet size are stored.
  dataInPorts.push_back({field, packetSize});
  noteField(field);
  return AAX_SUCCESS;
}

AAX_Result RecordedComponent::AddPrivateData(AAX_CFieldIndex field, std::int32_t size, std::uint32_t options) {
  mCalls.push_back("AddPrivateData(" + std::to_string(field) + ", " + std::to_string(size) + ", " +
                   std::to_string(options) + ")");
  // The options are logged only; the stored entry carries the field and size.
  privateData.push_back({field, size});
  noteField(field);
  return AAX_SUCCESS;
}

AAX_Result RecordedComponent::AddAuxOutputStem(AAX_CFieldIndex field, std::int32_t stemFormat, const char* name) {
  mCalls.push_back("AddAuxOutputStem(" + std::to_string(field) + ", " + Hex(static_cast<std::uint32_t>(stemFormat)) +
                   ", " + Text(name) + ")");
  // The stem's field index is logged only; the stored stem keeps the format and name, which
  // outputChannels adds up.
  auxStems.push_back({stemFormat, Text(name)});
  return AAX_SUCCESS;
}

AAX_IPropertyMap* RecordedComponent::NewPropertyMap() {
  // When told to fail, the call is still logged, with "-> null" marking the null answer.
  mCalls.push_back(mFailPropertyMap ? "NewPropertyMap -> null" : "NewPropertyMap");
  if (mFailPropertyMap) return nullptr;
  mMaps.push_back(std::make_unique<RecordedPropertyMap>(mCalls));
  return mMaps.back().get();
}

AAX_Result RecordedComponent::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                                    AAX_CInstanceInitProc init, AAX_CBackgroundProc background,
                                                    AAX_CSelector* outProcID) {
  // The log shows only whether each pointer is null; the init and background procedures are not
  // kept.
  mCalls.push_back(std::string("AddProcessProc_Native(") + (proc != nullptr ? "proc" : "null") + ", " +
                   (properties != nullptr ? "properties" : "null") + ", " + (init != nullptr ? "init" : "null") +
                   ", " + (background != nullptr ? "background" : "null") + ", " +
                   (outProcID != nullptr ? "id" : "null") + ")");
  processProc = proc;
  // processProperties is set only when properties is a map this component created; a null or
  // foreign pointer leaves any earlier value in place.
  for (const auto& map : mMaps)
    if (map.get() == properties) processProperties = map.get();
  // Every process procedure gets selector 1.
  if (outProcID != nullptr) *outProcID = 1;
  return AAX_SUCCESS;
}

int RecordedComponent::inputChannels() const {
  // Without a matched property map, or without the input stem property, the input counts as
  // stereo.
  const std::int32_t format =
      processProperties != nullptr ? processProperties->Get(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo)
                                   : AAX_eStemFormat_Stereo;
  return AAX_StemChannelCount(format);
}

int RecordedComponent::outputChannels() const {
  const std::int32_t format =
      processProperties != nullptr ? processProperties->Get(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo)
                                   : AAX_eStemFormat_Stereo;
  int channels = AAX_StemChannelCount(format);
  // The result is the main output's channel count plus the channel count of each aux stem, in the
  // order the stems were added.
  for (const auto& stem : auxStems) channels += AAX_StemChannelCount(stem.format);
  return channels;
}

// ---- Effect ----

AAX_IComponentDescriptor* RecordedEffect::NewComponentDescriptor() {
  // Each component gets this effect's property-map failure flag, so the collection's noPropertyMap
  // setting reaches every NewPropertyMap.
  mCalls.push_back(mFailComponent ? "NewComponentDescriptor -> null" : "NewComponentDescriptor");
  if (mFailComponent) return nullptr;
  mComponents.push_back(std::make_unique<RecordedComponent>(mCalls, mFailPropertyMap));
  return mComponents.back().get();
}

AAX_Result RecordedEffect::AddComponent(AAX_IComponentDescriptor* component) {
  mCalls.push_back("AddComponent");
  // Only components this effect created are accepted; a null or foreign pointer gives
  // AAX_ERROR_NULL_OBJECT. A component added twice is listed twice.
  for (const auto& own : mComponents)
    if (own.get() == component) {
      components.push_back(own.get());
      return AAX_SUCCESS;
    }
  return AAX_ERROR_NULL_OBJECT;
}

AAX_Result RecordedEffect::AddName(const char* text) {
  mCalls.push_back("AddName(" + Text(text) + ")");
  name = Text(text);
  return AAX_SUCCESS;
}

AAX_Result RecordedEffect::AddCategory(std::uint32_t value) {
  mCalls.push_back("AddCategory(" + Hex(value) + ")");
  // Categories build up as a bitwise OR, so repeated calls combine flags rather than replace them.
  category |= value;
  return AAX_SUCCESS;
}

AAX_Result RecordedEffect::AddProcPtr(AAX_CProcPtr proc, AAX_EProcPtrID id) {
  mCalls.push_back("AddProcPtr(" + std::to_string(id) + ")");
  // Only the parameters and GUI creation procedures are kept; any other ID is logged and rejected
  // with AAX_ERROR_INVALID_ARGUMENT. A later call for the same ID replaces the earlier pointer.
  if (id == AAX_eProcPtrID_Create_EffectParameters)
    createParameters = reinterpret_cast<AAX_CreateEffectParametersProc>(proc);
  else if (id == AAX_eProcPtrID_Create_EffectGUI)
    createGUI = reinterpret_cast<AAX_CreateEffectGUIProc>(proc);
  else
    return AAX_ERROR_INVALID_ARGUMENT;
  return AAX_SUCCESS;
}

// ---- Collection ----

AAX_IEffectDescriptor* RecordingCollection::NewDescriptor() {
  mCalls.push_back(mFailures.noEffectDescriptor ? "NewDescriptor -> null" : "NewDescriptor");
  if (mFailures.noEffectDescriptor) return nullptr;
  // Each effect receives the component and property-map failure flags, which carries the
  // collection's settings down the chain.
  mDescriptors.push_back(
      std::make_unique<RecordedEffect>(mCalls, mFailures.noComponentDescriptor, mFailures.noPropertyMap));
  return mDescriptors.back().get();
}

AAX_Result RecordingCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) {
  mCalls.push_back("AddEffect(" + Text(effectID) + ")");
  // Ownership is checked before the identifier. A foreign descriptor gives AAX_ERROR_NULL_OBJECT
  // even when its identifier repeats; an owned one with a known identifier gives
  // AAX_ERROR_DUPLICATE_EFFECT_ID and is not listed.
  for (const auto& own : mDescriptors)
    if (own.get() == effect) {
      for (const auto& known : mEffects)
        if (known.first == Text(effectID)) return AAX_ERROR_DUPLICATE_EFFECT_ID;
      mEffects.emplace_back(Text(effectID), own.get());
      return AAX_SUCCESS;
    }
  return AAX_ERROR_NULL_OBJECT;
}

AAX_Result RecordingCollection::SetManufacturerName(const char* name) {
  mCalls.push_back("SetManufacturerName(" + Text(name) + ")");
  // A later call replaces the stored name.
  manufacturer = Text(name);
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::AddPackageName(const char* name) {
  mCalls.push_back("AddPackageName(" + Text(name) + ")");
  package = Text(name);
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetPackageVersion(std::uint32_t version) {
  mCalls.push_back("SetPackageVersion(" + std::to_string(version) + ")");
  packageVersion = version;
  return AAX_SUCCESS;
}

}  // namespace lumo::torvalinhost
