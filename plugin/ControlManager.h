#pragma once
// MIDI control maps of one plug-in instance: the current configuration and
// the selection of configurations by name or identifier. Learning and the
// controller smoothing are added with the MIDI-learn work.

#include <string>

#include "plugin/ControlMap.h"
#include "plugin/MidiNRPNListener.h"

class ControlMapRepository;

class ControlManager {
 public:
  explicit ControlManager(MidiNRPNListener* listener);
  ~ControlManager();
  ControlManager(const ControlManager&) = delete;
  ControlManager& operator=(const ControlManager&) = delete;

  ControlMap* currentMap() const { return currentMap_; }
  ControlMap* defaultConfiguration();
  void selectConfiguration(const std::string& name);
  void selectConfigurationById(int id);
  void setEditedParameter(int parameter) { editedParameter = parameter; }

  bool learnModeOn = false;
  int editedParameter = -1;

 private:
  MidiNRPNListener* listener_;
  ControlMapRepository* repository_;
  ControlMap* currentMap_ = nullptr;
};
