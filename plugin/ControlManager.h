#pragma once
// MIDI control maps of one plug-in instance: the current configuration and
// the selection of configurations by name or identifier. Learning and the
// controller smoothing are added with the MIDI-learn work.

#include <string>

#include "plugin/ControlMap.h"
#include "plugin/MidiNRPNHandler.h"
#include "plugin/MidiNRPNListener.h"

class ControlMapRepository;

class ControlManager : public MidiNRPNHandler {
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

  // Controller values from the audio thread (kind 1 controller, 2 NRPN).
  // Assignments, learning and smoothing arrive with the MIDI-learn work;
  // until then no controller is mapped and these change nothing.
  void learnController(int kind, int number, float value) {}
  void applyController(int kind, int number, float value) {}
  void tickSmoothing(ControlMapHandler* handler) {}

  bool learnModeOn = false;
  int editedParameter = -1;

 private:
  ControlMapRepository* repository_;
  ControlMap* currentMap_ = nullptr;
};
