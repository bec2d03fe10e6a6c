#pragma once
// One preset of the library in memory: its name, its position, the
// attributes found in its text file and, while a bank file is built or read,
// its parameters as name/value texts.

#include "presets/EntryIdentity.h"
#include "presets/PresetAttribute.h"
#include "presets/PresetParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumo::presets {

class PresetRecord {
 public:
  PresetRecord() = default;

  int32_t setName(const char* text);
  const std::string& name() const { return name_; }

  // Appends an owned parameter; null is ignored.
  void addParameter(std::unique_ptr<PresetParameter> parameter);
  int32_t parameterCount() const { return static_cast<int32_t>(parameters_.size()); }
  PresetParameter* parameterAt(int32_t i) const;

  // Parses "name=value" (split at the first "="; either side may be empty,
  // the value may hold further "=") and appends the attribute unless one of
  // that exact name exists, in which case the first value stays. 0, or -1
  // for a text without "=".
  int32_t addAttributeText(const char* text);
  bool hasAttribute(const char* attributeName) const;
  int32_t attributeCount() const { return static_cast<int32_t>(attributes_.size()); }
  PresetAttribute* attributeAt(int32_t i) const;
  void clearAttributes() { attributes_.clear(); }

  // The preset's number in its sub-bank (folder I<index>); -1 until added.
  int32_t index = -1;
  // For a record listed in the "All" bank: where the real entry lives.
  int32_t originBank = -1;
  int32_t originSubBank = -1;
  int32_t originPreset = -1;
  // The folder the library's lists had for this preset when they were read
  // (or when this process made or renamed it): what an entry chosen in a
  // list is, whatever names and places other processes gave it since.
  FolderIdentity listedFolder;

 private:
  std::vector<std::unique_ptr<PresetParameter>> parameters_;
  std::vector<std::unique_ptr<PresetAttribute>> attributes_;
  std::string name_ = "Preset?";
};

}  // namespace lumo::presets
