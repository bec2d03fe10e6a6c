#pragma once
// Every MIDI controller configuration of the process: one repository shared
// by all plug-in instances (counted by their control managers), bound to the
// data folder's "control" folder. Each configuration is one XML file named
// after it ("<name>.xml"); "configurations.props" names the default one and
// keeps whatever other keys it holds.
//
// What is on disk is never lost:
// - a file that cannot be read (not XML, a document type, too large), whose
//   name cannot be a configuration name, or whose configuration name another
//   file already holds (names that differ only in the case of ".xml") is
//   reported and left as it is: it is not loaded and never written, and no
//   configuration can take its name;
// - entries a file holds that are not valid are left out and reported; the
//   file itself is rewritten only when its configuration changes;
// - changes are written when they happen (flush), so another host or a later
//   instance sees them; a removed configuration's file is deleted then;
// - what another process changes in the folder (a configuration file written,
//   added or deleted, another default) is taken up by refresh, which every
//   change runs first: a change is made on top of the other process's latest
//   file, never over it from an older copy;
// - processes change the folder one at a time: every change holds the
//   folder's lock file from its refresh to its flush (FolderLock), so ids
//   stay unique among processes and nobody reads a file half-way through
//   another's change; a lock file that cannot be locked refuses every
//   change rather than letting it run unordered. Files are replaced in one
//   step through hidden siblings whose names never end in ".xml".
//
// A configuration that is removed stops being current in every instance
// before it is freed: they move to the default configuration, or to none.
//
// Threads: the GUI thread only. Lock order: the folder's lock file, then the
// control-manager lock, then the repository lock, then the control-map lock;
// flush takes none of the last three while it writes.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin/controlmaps/ControlMap.h"
#include "presets/CrossProcessLock.h"

class ControlManager;

namespace lumo::plugin {
struct TestAccess;
}

class ControlMapRepository {
 public:
  static constexpr const char* kPropertiesFileName = "configurations.props";
  static constexpr const char* kDefaultKey = "default";
  // The configuration a control folder made afresh starts with.
  static constexpr const char* kFirstConfigurationName = "Default";
  static constexpr std::size_t kLongestName = 200;
  static constexpr const char* kLockFileName = "configurations.lock";

  // Holds the control folder's lock file while it lives (a process-wide
  // recursive lock, CrossProcessLock). Take it before any other lock.
  class FolderLock {
   public:
    explicit FolderLock(const ControlMapRepository& repository,
                        std::chrono::milliseconds wait = lumo::presets::CrossProcessLock::kChangeWait);
    // False when another process kept the folder for the whole wait, or
    // when its lock file cannot be locked (refused).
    bool held() const { return lock_.held(); }
    bool refused() const { return lock_.refused(); }
    // Throws what a configuration change that cannot have the folder
    // answers: ControlMapFolderLockRefused or ControlMapFolderBusy.
    [[noreturn]] void throwFailure() const;

   private:
    lumo::presets::CrossProcessLock lock_;
  };

  // The process-wide repository, created on first use; every acquire is
  // matched by one release, the last release writes what is pending and
  // deletes it.
  static ControlMapRepository* acquire();
  static void release(ControlMapRepository* repository);

  // True for a name that can be a file name inside the control folder.
  static bool isUsableName(const std::string& name);

  // Binds the folder and loads it, once. A folder that does not exist is
  // created and given the first configuration; one that cannot be created
  // leaves the repository unbound (configurations then live in memory only).
  void open(const std::string& folder);
  bool isLoaded() const;
  std::string folder() const;

  bool contains(const std::string& name) const;
  // The stored configuration of that name, else the shared empty map.
  ControlMap* getConfiguration(const std::string& name);
  ControlMap* defaultConfiguration();
  bool isStored(const ControlMap* map) const;
  std::vector<std::string> names() const;
  int configurationCount() const;
  // The first configuration in name order with that id; empty when none.
  std::string nameForId(int id) const;
  std::set<int> usedIds() const;
  // The smallest id no configuration has and none was handed out for; each
  // call reserves a new one until a configuration is stored under it.
  int nextFreeId();
  // Stores a copy under the name. Throws ControlMapNameRefused, or
  // ControlMapAlreadyExists when a configuration or a left file holds it;
  // the map's reserved id is given back either way.
  void addConfiguration(const std::string& name, const ControlMap& map);
  // Removes it (its file goes at the next flush); every instance that had it
  // current moves to the default. Throws ControlMapNotFound.
  void removeConfiguration(const std::string& name);
  // Gives a configuration another name: its id, assignments and place as the
  // default stay, its file is renamed at the next flush, instances that have
  // it current keep it. Throws ControlMapNotFound, ControlMapNameRefused, or
  // ControlMapAlreadyExists when a configuration or a left file holds the
  // new name.
  // (`from` is a copy: callers pass the map's own name, which changes here.)
  void renameConfiguration(std::string from, const std::string& to);
  // Takes up what other processes changed in the folder since it was last
  // read or written here (nothing when the folder stays locked by another
  // process): a configuration whose file changed is read again
  // (unless it has changes of its own not yet written), one whose file went
  // away is removed, a new file becomes a configuration, and a new default in
  // "configurations.props" is taken. Files are read without the managers'
  // lock; instances that have a changed map current follow it at once.
  void refresh();
  // The map's configuration is written at the next flush.
  void markChanged(const ControlMap* map);
  // Deletes the files of removed configurations, writes the changed ones
  // and, when the default changed, "configurations.props". While another
  // process keeps the folder locked for `wait`, what is pending stays for the
  // next flush.
  void flush(std::chrono::milliseconds wait = lumo::presets::CrossProcessLock::kChangeWait);
  // The process-wide map of names and ids no configuration has: never
  // listed, counted or saved.
  ControlMap* emptyMap();
  std::vector<std::string> problems() const;

  // The control managers whose current map a removal must replace.
  void attach(ControlManager* manager);
  void detach(ControlManager* manager);
  std::vector<ControlManager*> attachedManagers() const;

 private:
  friend struct lumo::plugin::TestAccess;
  // How many acquires are not yet released (a test checks none is left).
  static int referenceCount();

  // What a file on disk looked like when it was last read or written here.
  struct DiskStamp {
    bool exists = false;
    std::int64_t modified = 0;  // nanoseconds
    std::uintmax_t size = 0;
    bool operator==(const DiskStamp& other) const {
      return exists == other.exists && modified == other.modified && size == other.size;
    }
    bool operator!=(const DiskStamp& other) const { return !(*this == other); }
  };

  struct Stored {
    ControlMap map;
    std::string fileName;  // inside the folder
    bool changed = false;
    DiskStamp onDisk;
  };
  using Configurations = std::map<std::string, Stored>;

  ControlMapRepository() = default;
  ~ControlMapRepository();

  void load();
  bool hasPendingWrites() const;
  // Removes the hidden siblings that writers of a process that ended
  // meanwhile left behind (under the folder lock: no writer is at work).
  void removeLeftWrites();
  void readDefault();
  static DiskStamp stampOf(const std::string& folder, const std::string& fileName);
  // Removes a stored configuration: the default moves on, every instance
  // that has it current moves to the default, then the map is freed. Under
  // the control-manager lock and the repository lock.
  void eraseConfiguration(Configurations::iterator it);
  void report(std::string text);
  std::string fileNameFor(const std::string& name) const;
  bool isLeftAlone(const std::string& fileName) const;

  mutable std::recursive_mutex lock_;
  std::mutex fileLock_;  // serialises flushes: what is written is never older than what is on disk
  std::string folder_;
  bool loaded_ = false;
  Configurations configurations_;
  std::string defaultName_;
  DiskStamp propertiesOnDisk_;
  bool defaultChanged_ = false;
  // Files to delete (no `to`) or to move to another name, in order.
  struct FileChange {
    std::string from;
    std::string to;
  };
  std::vector<FileChange> pendingFileChanges_;
  std::set<int> reservedIds_;
  std::set<std::string> leftAlone_;  // files found but not loaded: never written or deleted
  std::unique_ptr<ControlMap> emptyMap_;
  std::vector<std::string> problems_;
  std::vector<ControlManager*> managers_;
};
