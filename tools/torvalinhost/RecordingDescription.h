/*
 * Declares descriptor classes chained by creation: the collection makes effects, effects make
 * components, and components make property maps. Each keeps its children in unique_ptr vectors and
 * hands out raw pointers to them. They all hold the collection's one std::vector<std::string> by
 * reference, so the log is a single sequence across every level. The plain structs each describe
 * one declared MIDI node, data-in port, private block or aux stem. The host reads the public
 * members once the description has run, and the failure flags are fixed when each object is built.
 */
#pragma once
// The host's side of the description calls: a collection that hands out
// descriptors, records every call in order as one line of text ("AddAudioIn(5)")
// and keeps what the host needs afterwards (fields, procedures, properties).
// It can be told to answer null where the interface allows it, so the module's
// handling of a host without descriptors shows.

#include "platform/aax/AAX_IDescriptors.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumo::torvalinhost {

struct MidiNodeField {
  // Defaults to -1 until the declaring call fills in the real index.
  AAX_CFieldIndex field = -1;
  AAX_EMIDINodeType type = AAX_eMIDINodeType_LocalInput;
  std::string name;
  std::uint32_t channelMask = 0;
};

struct DataInPortField {
  AAX_CFieldIndex field = -1;
  std::uint32_t packetSize = 0;
};

struct PrivateDataField {
  AAX_CFieldIndex field = -1;
  std::int32_t size = 0;
};

struct AuxStem {
  std::int32_t format = 0;
  std::string name;
};

class RecordedPropertyMap final : public AAX_IPropertyMap {
public:
  // Holds the collection's log by reference, so the map must not outlive the collection.
  explicit RecordedPropertyMap(std::vector<std::string>& calls) : mCalls(calls) {}
  AAX_Result AddProperty(AAX_EProperty property, std::int32_t value) override;
  // The value of a property, or fallback when it was not set.
  std::int32_t Get(AAX_EProperty property, std::int32_t fallback) const;
  // Keys are the property enumerators stored as int32 and sorted by value, each holding the last
  // value set.
  const std::map<std::int32_t, std::int32_t>& Properties() const { return mProperties; }

private:
  std::vector<std::string>& mCalls;
  std::map<std::int32_t, std::int32_t> mProperties;
};

class RecordedComponent final : public AAX_IComponentDescriptor {
public:
  // failPropertyMap makes every NewPropertyMap of this component answer null.
  RecordedComponent(std::vector<std::string>& calls, bool failPropertyMap) : mCalls(calls), mFailPropertyMap(failPropertyMap) {}

  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddSampleRate(AAX_CFieldIndex field) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                         std::uint32_t channelMask) override;
  AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize, AAX_EDataInPortType type) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, std::int32_t size, std::uint32_t options) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, std::int32_t stemFormat, const char* name) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc init,
                                   AAX_CBackgroundProc background, AAX_CSelector* outProcID) override;

  // Each stays -1 until its Add call; a second call replaces it.
  AAX_CFieldIndex audioIn = -1, audioOut = -1, bufferLength = -1, sampleRate = -1;
  std::vector<MidiNodeField> midiNodes;
  std::vector<DataInPortField> dataInPorts;
  std::vector<PrivateDataField> privateData;
  std::vector<AuxStem> auxStems;
  AAX_CProcessProc processProc = nullptr;
  // Points into mMaps without owning it; it stays null when the process call named no map of this
  // component.
  const RecordedPropertyMap* processProperties = nullptr;

  // The highest field index declared, -1 when none.
  AAX_CFieldIndex highestField() const;
  // Both counts come from the process properties' stem formats, stereo when absent; the output
  // count also includes the aux stems.
  int inputChannels() const;
  int outputChannels() const;

private:
  void noteField(AAX_CFieldIndex field);
  AAX_Result recordField(const char* call, AAX_CFieldIndex field, AAX_CFieldIndex& slot);

  std::vector<std::string>& mCalls;
  bool mFailPropertyMap;
  AAX_CFieldIndex mHighest = -1;
  // Owns every map handed out, so those pointers stay valid while the component lives.
  std::vector<std::unique_ptr<RecordedPropertyMap>> mMaps;
};

class RecordedEffect final : public AAX_IEffectDescriptor {
public:
  RecordedEffect(std::vector<std::string>& calls, bool failComponent, bool failPropertyMap)
      : mCalls(calls), mFailComponent(failComponent), mFailPropertyMap(failPropertyMap) {}

  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(std::uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_EProcPtrID id) override;

  std::string name;
  std::uint32_t category = 0;
  std::vector<const RecordedComponent*> components;  // added ones, in order
  // Both stay null until AddProcPtr supplies them.
  AAX_CreateEffectParametersProc createParameters = nullptr;
  AAX_CreateEffectGUIProc createGUI = nullptr;

private:
  std::vector<std::string>& mCalls;
  bool mFailComponent;
  bool mFailPropertyMap;
  // Owns every component created, added or not; components lists only the added ones.
  std::vector<std::unique_ptr<RecordedComponent>> mComponents;
};

// Each flag makes the matching New call answer nullptr.
struct DescriptionFailures {
  bool noEffectDescriptor = false;
  bool noComponentDescriptor = false;
  bool noPropertyMap = false;
};

class RecordingCollection final : public AAX_ICollection {
public:
  explicit RecordingCollection(DescriptionFailures failures = {}) : mFailures(failures) {}

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(std::uint32_t version) override;

  // Every call, in order.
  const std::vector<std::string>& calls() const { return mCalls; }
  // The effects added with their identifiers.
  const std::vector<std::pair<std::string, const RecordedEffect*>>& effects() const { return mEffects; }
  std::string manufacturer, package;
  std::uint32_t packageVersion = 0;

private:
  DescriptionFailures mFailures;
  // The one log that every descendant appends to through its reference.
  std::vector<std::string> mCalls;
  std::vector<std::unique_ptr<RecordedEffect>> mDescriptors;
  // One identifier and descriptor per successful AddEffect, in order; the identifiers never
  // repeat.
  std::vector<std::pair<std::string, const RecordedEffect*>> mEffects;
};

}  // namespace lumo::torvalinhost
