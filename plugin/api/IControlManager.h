#pragma once
// The plug-in's MIDI control maps as the editor's learn window, learn panel
// and configuration menu use them. Every operation runs on the GUI thread.
//
// A configuration (control map) assigns MIDI controllers (type 1, numbers
// 0-127) and NRPNs (type 2, numbers 128 + NRPN number) to parameters, each
// between a minimum and a maximum. The configurations are shared by every
// plug-in instance of the process and kept as files in the data folder's
// "control" folder; every change is written at once, and what another
// process writes there is taken up (refreshConfigurations).
//
// Locks: operations that change something take the process-wide
// control-manager lock and wait for it; the audio threads only ever try it
// and skip a controller value or smoothing step while it is held. Never call
// these from the audio thread.
//
// The configuration operations that can fail (create, save as, delete,
// rename) and the assignments made or removed by hand throw one of the
// errors below (all derived from std::runtime_error, the text is for the
// user); nothing has changed when they do.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A configuration of that name exists already (or a file of that name lies
// in the control folder that could not be read).
class ControlMapAlreadyExists : public std::runtime_error {
 public:
  ControlMapAlreadyExists() : std::runtime_error("could not add configuration, already exists") {}
};

// The configuration to remove is not (or no longer) stored.
class ControlMapNotFound : public std::runtime_error {
 public:
  ControlMapNotFound() : std::runtime_error("could not remove configuration, does not exists") {}
};

// The name cannot be a file name in the control folder: empty, "." or "..",
// a "/" or "\", a control character, or longer than 200 bytes.
class ControlMapNameRefused : public std::runtime_error {
 public:
  ControlMapNameRefused() : std::runtime_error("could not add configuration, the name cannot be a file name") {}
};

// Another program using the same control folder kept it busy too long.
class ControlMapFolderBusy : public std::runtime_error {
 public:
  ControlMapFolderBusy()
      : std::runtime_error("could not change the configurations, another program kept them busy; please try again") {}
};

// The control folder's lock file (every change holds it) cannot be locked:
// it is a folder, a link, or a file this program may not open. No change can
// be made safely until it is removed.
class ControlMapFolderLockRefused : public std::runtime_error {
 public:
  explicit ControlMapFolderLockRefused(const std::string& lockFile)
      : std::runtime_error("could not change the configurations: their lock file \"" + lockFile +
                           "\" cannot be locked (it is a folder, a link or a file this program may not open); "
                           "please remove it, it is made again as needed") {}
};

class IControlManager {
 public:
  // ---- Controller types ----
  static constexpr int32_t kTypeNone = 0;
  static constexpr int32_t kTypeController = 1;
  static constexpr int32_t kTypeNrpn = 2;

  // ---- MIDI learn ----
  // Learn mode: while it is on and a parameter is being edited, the first
  // controller that moves (and is not already that parameter's) is queued
  // as its new assignment.
  virtual bool isLearnModeOn() const = 0;
  virtual void setLearnMode(bool on) = 0;
  // The parameter the learn panel edits (-1: none); remembers its controller.
  virtual void setEditedParameter(int32_t parameter) = 0;
  virtual int32_t editedParameter() const = 0;
  // Applies the assignments learnt on the audio thread since the last call
  // (the editor calls it from its idle); writes the configuration when one
  // was applied.
  virtual void applyPendingAssignments() = 0;

  // ---- Assignments of the current configuration ----
  // Each is written to the control folder at once. Throws ControlMapFolderBusy
  // or ControlMapFolderLockRefused when the folder cannot be had: nothing
  // changes then, in memory or on disk.
  virtual void assignControl(int32_t type, int32_t controller, int32_t parameter) = 0;
  virtual void unassignParameter(int32_t parameter) = 0;
  // The controller number assigned to the parameter (-1: none) and its type
  // (0 none, 1 controller, 2 NRPN).
  virtual int32_t controllerForParameter(int32_t parameter) const = 0;
  virtual int32_t controllerTypeForParameter(int32_t parameter) const = 0;
  // The edited parameter's minimum and maximum; while it has no assignment
  // the values are kept for the panel only (a new assignment starts at 0..1).
  // Values that are not finite numbers are ignored.
  virtual void setEditedMin(float value) = 0;
  virtual void setEditedMax(float value) = 0;
  // The assignment's minimum and maximum, or the edited values kept for the
  // panel when type is 0 or controller or parameter is negative.
  virtual float getAssignmentMin(int32_t type, int32_t controller, int32_t parameter) const = 0;
  virtual float getAssignmentMax(int32_t type, int32_t controller, int32_t parameter) const = 0;

  // ---- Configurations ----
  virtual int32_t configurationCount() const = 0;
  // Every configuration name, in name order (byte order, case-sensitive).
  virtual std::vector<std::string> configurationNames() const = 0;
  // The current configuration's name; empty when there is none, or when a
  // name or id no configuration has was selected.
  virtual std::string currentConfigurationName() const = 0;
  virtual bool isCurrentConfiguration(const std::string& name) const = 0;
  // Makes the named configuration current; an unknown name gives an empty,
  // unsaved map.
  virtual void selectConfiguration(const std::string& name) = 0;
  // A new empty configuration under that name, made current. An existing
  // name is selected as it is (its assignments stay). Throws
  // ControlMapNameRefused, or ControlMapAlreadyExists when an unreadable
  // file holds the name.
  virtual void createConfiguration(const std::string& name) = 0;
  // A copy of the current configuration under a new name, made current.
  // Throws ControlMapAlreadyExists or ControlMapNameRefused.
  virtual void saveConfigurationAs(const std::string& name) = 0;
  // Removes the current configuration and its file; the default
  // configuration becomes current (in every instance that had the removed
  // one). Throws ControlMapNotFound when the current map is not a stored
  // configuration.
  virtual void deleteCurrentConfiguration() = 0;
  // Gives the current configuration a new name; its id (which saved programs
  // name), assignments and place as the default stay, its file is renamed.
  // Throws ControlMapNameRefused, ControlMapAlreadyExists, or
  // ControlMapNotFound when the current map is not a stored configuration.
  virtual void renameCurrentConfiguration(const std::string& name) = 0;
  // Takes up what another host or process changed in the control folder: a
  // directory listing and a look at each file's size and time, and a read of
  // the files that changed (the editor calls it from its idle now and then).
  // Every operation that changes a configuration, and selecting one, looks
  // first anyway.
  virtual void refreshConfigurations() = 0;
  // What went wrong with the files of the control folder since the
  // configurations were loaded (unreadable files, refused entries, failed
  // writes), one text per problem, oldest first.
  virtual std::vector<std::string> configurationProblems() const = 0;

 protected:
  ~IControlManager() = default;
};
