#pragma once
// One plug-in instance's front to the MIDI control maps: it knows the current
// configuration out of the shared repository, applies incoming controller
// values to it, learns new assignments in learn mode, smooths the resulting
// parameter changes, and offers the editor's learn and configuration
// operations (IControlManager).
//
// Threads:
// - audio thread: learnController, applyController and tickSmoothing. Each
//   only tries the process-wide control-manager lock and does nothing while
//   it is held; none allocates or touches a file.
// - GUI thread: everything else. Changes take the control-manager lock and
//   wait for it; what they change is written to the control folder after the
//   lock is released.

#include <atomic>
#include <string>
#include <vector>

#include "plugin/api/IControlManager.h"
#include "plugin/controlmaps/ControlMap.h"
#include "plugin/controlmaps/ControlMapHandler.h"
#include "plugin/controlmaps/SmoothingMap.h"

class ControlMapRepository;

class ControlManager : public IControlManager {
 public:
  ControlManager();
  virtual ~ControlManager();
  ControlManager(const ControlManager&) = delete;
  ControlManager& operator=(const ControlManager&) = delete;

  // Binds the process's configurations to the folder (once per process) and
  // makes the default configuration current.
  void openConfigurations(const std::string& folder);

  // ---- Audio thread ----
  // In learn mode with an edited parameter: queues (type, controller) as its
  // assignment, once per controller that moves.
  void learnController(int type, int controller, float value);
  // The controller's value (0..1) becomes the smoothing target of every
  // parameter it drives in the current map.
  void applyController(int type, int controller, float value);
  // One smoothing step (once per engine block), reported to the handler.
  void tickSmoothing(ControlMapHandler* handler);

  // ---- Plug-in side (GUI thread) ----
  ControlMap* defaultConfiguration();
  // The configuration with that id; an id no configuration has gives the
  // empty map.
  void selectConfigurationById(int id);
  // The current map's id; -1 when there is none.
  int currentMapId() const;
  // The same without waiting (any thread): -1 also while another thread
  // holds the control manager.
  int currentMapIdIfFree() const;
  // The current map (null when none): for inspection only.
  const ControlMap* currentMap() const;
  const SmoothingMap& smoothing() const { return smoothing_; }

  // ---- IControlManager ----
  bool isLearnModeOn() const override { return learnModeOn.load(std::memory_order_relaxed); }
  void setLearnMode(bool on) override { learnModeOn.store(on, std::memory_order_relaxed); }
  void setEditedParameter(int32_t parameter) override;
  int32_t editedParameter() const override;
  void applyPendingAssignments() override;
  void assignControl(int32_t type, int32_t controller, int32_t parameter) override;
  void unassignParameter(int32_t parameter) override;
  int32_t controllerForParameter(int32_t parameter) const override;
  int32_t controllerTypeForParameter(int32_t parameter) const override;
  void setEditedMin(float value) override;
  void setEditedMax(float value) override;
  float getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) const override;
  float getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) const override;
  int32_t configurationCount() const override;
  std::vector<std::string> configurationNames() const override;
  std::string currentConfigurationName() const override;
  bool isCurrentConfiguration(const std::string& name) const override;
  void selectConfiguration(const std::string& name) override;
  void createConfiguration(const std::string& name) override;
  void saveConfigurationAs(const std::string& name) override;
  void deleteCurrentConfiguration() override;
  void renameCurrentConfiguration(const std::string& name) override;
  void refreshConfigurations() override;
  std::vector<std::string> configurationProblems() const override;

  // Learn mode: written by the editor, read by the audio thread.
  std::atomic<bool> learnModeOn{false};

 private:
  friend class ControlMapRepository;

  // Under the control-manager lock.
  void switchTo(ControlMap* map);
  // Called by the repository, under the control-manager lock, before a map
  // is freed: an instance that has it current moves to the replacement.
  void replaceRemovedMap(const ControlMap* removed, ControlMap* replacement);
  // The current map's assignments changed: it is written at the next flush,
  // and every instance that has it current follows it in its smoothing.
  void currentMapChanged();
  void followAssignments(const ControlMap* map);
  void setEditedBound(float value, bool minimum);

  ControlMapRepository* repository_;
  ControlMap* currentMap_ = nullptr;
  SmoothingMap smoothing_;
  int editedParameter_ = -1;
  int lastController_ = -1;
  int lastType_ = ControlMap::kNone;
  float pendingMin_ = 0.0f;
  float pendingMax_ = 1.0f;
};
