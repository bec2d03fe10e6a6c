#include "plugin/controlmaps/ControlMapRepository.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <tuple>

#include "plugin/controlmaps/ControlManager.h"
#include "plugin/controlmaps/ControlMapLocks.h"
#include "plugin/api/IControlManager.h"

using lumo::plugin::controlManagerLock;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::mutex& singletonLock() {
  static std::mutex lock;
  return lock;
}
ControlMapRepository* theRepository = nullptr;
int theReferenceCount = 0;

constexpr const char* kExtension = ".xml";
constexpr const char* kPropertiesTag = "PROPERTIES";

juce::String utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str(), int(text.size())); }

// The lock file of a control folder; none for an unbound repository.
std::string lockFilePathIn(const std::string& folder) {
  return folder.empty() ? std::string() : folder + "/" + ControlMapRepository::kLockFileName;
}

// A file directly inside the folder. Built by hand rather than as a child
// path: a child path that begins with "~" would name the home folder.
juce::File fileIn(const std::string& folder, const std::string& fileName) { return juce::File(utf8(folder + "/" + fileName)); }

// The properties file as a property set; false when it exists but cannot be read.
bool readProperties(const juce::File& file, juce::PropertySet& properties) {
  if (!file.exists()) return true;
  std::unique_ptr<juce::XmlElement> root = ControlMap::readXmlFile(file);
  if (root == nullptr || !root->getTagName().equalsIgnoreCase(kPropertiesTag)) return false;
  properties.restoreFromXml(*root);
  return true;
}

// The "*.xml" files directly inside the folder (extension in any case), in
// name order, and of two files for one name the one ending in ".xml" exactly
// first: the outcome does not depend on the order the folder lists them in.
juce::Array<juce::File> configurationFiles(const std::string& folder) {
  juce::Array<juce::File> files;
  for (const juce::File& file : juce::File(utf8(folder)).findChildFiles(juce::File::findFiles, false, "*"))
    if (file.getFileExtension().equalsIgnoreCase(kExtension)) files.add(file);
  std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
    const auto key = [](const juce::File& f) {
      return std::make_tuple(f.getFileNameWithoutExtension().toStdString(), f.getFileExtension() != kExtension,
                             f.getFileName().toStdString());
    };
    return key(a) < key(b);
  });
  return files;
}

// A copy that a writer of an older version ("<name>_temp<hex>.xml", beside
// "<name>.xml") left in the folder when its process ended or another process
// read the folder meanwhile: never a configuration of its own.
bool isLeftTemporary(const juce::File& file) {
  const juce::String name = file.getFileNameWithoutExtension();
  const int at = name.lastIndexOf("_temp");
  if (at <= 0) return false;
  const juce::String hex = name.substring(at + 5);
  if (hex.isEmpty() || hex.length() > 8 || !hex.containsOnly("0123456789abcdef")) return false;
  return file.getSiblingFile(name.substring(0, at) + file.getFileExtension()).existsAsFile();
}

// A file name inside the folder without its extension (taken apart as text:
// JUCE would take a name beginning with "~" for a home folder).
std::string withoutExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// One configuration file read into a map named after it; null when the file
// cannot be read. What goes wrong is added to `problems`.
std::unique_ptr<ControlMap> readConfiguration(const juce::File& file, std::vector<std::string>& problems) {
  const std::string where = "control/" + file.getFileName().toStdString();
  auto map = std::make_unique<ControlMap>(-1, std::string());
  const ControlMap::XmlLoadReport read = map->loadFromXml(file);
  if (!read.parsed) {
    problems.push_back(where + ": not a readable control map; the file is left as it is and never written");
    return nullptr;
  }
  for (const std::string& refusal : read.refusals) problems.push_back(where + ": left out " + refusal);
  map->setName(file.getFileNameWithoutExtension().toStdString());
  return map;
}

// The "default" key of the properties file; false when it cannot be read.
bool readDefaultName(const juce::File& file, std::string& name) {
  juce::PropertySet properties;
  if (!readProperties(file, properties)) return false;
  name = properties.getValue(ControlMapRepository::kDefaultKey).toStdString();
  return true;
}

}  // namespace

// ---- The process-wide object ----

ControlMapRepository* ControlMapRepository::acquire() {
  std::lock_guard<std::mutex> guard(singletonLock());
  if (theRepository == nullptr) theRepository = new ControlMapRepository();
  ++theReferenceCount;
  return theRepository;
}

void ControlMapRepository::release(ControlMapRepository* repository) {
  if (repository == nullptr) return;
  std::lock_guard<std::mutex> guard(singletonLock());
  if (repository != theRepository || theReferenceCount <= 0) return;
  if (--theReferenceCount == 0) {
    delete theRepository;
    theRepository = nullptr;
  }
}

int ControlMapRepository::referenceCount() {
  std::lock_guard<std::mutex> guard(singletonLock());
  return theReferenceCount;
}

// The last instance's release waits only briefly for a process that stopped
// while it held the folder: what is still pending then is not written.
ControlMapRepository::~ControlMapRepository() { flush(lumo::presets::CrossProcessLock::kStartWait); }

ControlMapRepository::FolderLock::FolderLock(const ControlMapRepository& repository, std::chrono::milliseconds wait)
    : lock_(lockFilePathIn(repository.folder()), wait) {}

void ControlMapRepository::FolderLock::throwFailure() const {
  if (lock_.refused()) throw ControlMapFolderLockRefused(lock_.path());
  throw ControlMapFolderBusy();
}

void ControlMapRepository::removeLeftWrites() {
  for (const juce::File& file : juce::File(utf8(folder_)).findChildFiles(juce::File::findFiles, false, ".*"))
    if (file.getFileName().contains(".writing-")) file.deleteFile();
}

// ---- Names and files ----

bool ControlMapRepository::isUsableName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return juce::CharPointer_UTF8::isValidString(name.c_str(), int(name.size()));
}

std::string ControlMapRepository::fileNameFor(const std::string& name) const { return name + kExtension; }

bool ControlMapRepository::isLeftAlone(const std::string& fileName) const { return leftAlone_.count(fileName) > 0; }

void ControlMapRepository::report(std::string text) {
  std::fprintf(stdout, "Lumo V2 control maps: %s\n", text.c_str());
  std::fflush(stdout);
  problems_.push_back(std::move(text));
}

std::vector<std::string> ControlMapRepository::problems() const {
  Guard guard(lock_);
  return problems_;
}

// ---- Loading ----

void ControlMapRepository::open(const std::string& folder) {
  if (folder.empty() || isLoaded()) return;
  const juce::File directory(utf8(folder));
  // Hosts started together all find the folder missing and all make it:
  // only one of them makes it, and for the others it is there all the same.
  // (Looking first and making it then would leave those others unbound.)
  bool madeNow = false;
  {
    namespace fs = std::filesystem;
    const fs::path path = fs::u8path(directory.getFullPathName().toStdString());
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    madeNow = fs::create_directory(path, error);
    if (!madeNow && !directory.isDirectory()) {
      Guard guard(lock_);
      report("the folder " + folder + " cannot be created; configurations are kept in memory only");
      return;
    }
  }
  const std::string path = directory.getFullPathName().toStdString();
  {
    // Another process starting meanwhile finds the first configuration this
    // one made, or makes it while this one waits. Should the folder stay
    // locked (a process stopped while it held it), the files are read all
    // the same after a brief wait: reading harms nothing, and what this one
    // would write waits for a later change.
    const lumo::presets::CrossProcessLock folderLock(lockFilePathIn(path), lumo::presets::CrossProcessLock::kStartWait);
    {
      Guard guard(lock_);
      if (loaded_) return;
      folder_ = path;
      if (folderLock.held()) removeLeftWrites();
      if (folderLock.refused())
        report(std::string("control/") + kLockFileName +
               ": cannot be locked (a folder, a link or a file this program may not open); configurations "
               "cannot be changed until it is removed");
      load();
      loaded_ = true;
      if (madeNow && configurations_.empty()) {
        addConfiguration(kFirstConfigurationName, ControlMap(nextFreeId(), kFirstConfigurationName));
        defaultName_ = kFirstConfigurationName;
        defaultChanged_ = true;
      }
    }
    if (folderLock.held()) flush();
  }
}

bool ControlMapRepository::isLoaded() const {
  Guard guard(lock_);
  return loaded_;
}

std::string ControlMapRepository::folder() const {
  Guard guard(lock_);
  return folder_;
}

void ControlMapRepository::load() {
  configurations_.clear();
  defaultName_.clear();
  // Ids a later file repeats are replaced once every file's own id is
  // known, so only the repeating files change.
  std::vector<std::string> repeatedIds;
  std::set<int> seenIds;
  for (const juce::File& file : configurationFiles(folder_)) {
    const std::string fileName = file.getFileName().toStdString();
    const std::string name = file.getFileNameWithoutExtension().toStdString();
    const std::string where = "control/" + fileName;
    if (isLeftTemporary(file)) {
      leftAlone_.insert(fileName);
      report(where + ": a copy left by an interrupted write; the file is left as it is");
      continue;
    }
    if (!isUsableName(name)) {
      leftAlone_.insert(fileName);
      report(where + ": the name cannot be a configuration name; the file is left as it is");
      continue;
    }
    if (configurations_.count(name) > 0) {
      leftAlone_.insert(fileName);
      report(where + ": the configuration \"" + name + "\" is already read from " +
             configurations_.at(name).fileName + "; the file is left as it is");
      continue;
    }
    // Stamped before reading: a change made while it is read is seen later.
    const DiskStamp stamp = stampOf(folder_, fileName);
    std::vector<std::string> problems;
    std::unique_ptr<ControlMap> map = readConfiguration(file, problems);
    for (std::string& problem : problems) report(std::move(problem));
    if (map == nullptr) {
      leftAlone_.insert(fileName);
      continue;
    }
    if (!seenIds.insert(map->getId()).second) repeatedIds.push_back(name);
    configurations_.emplace(name, Stored{ControlMap(*map), fileName, false, stamp});
  }
  for (const std::string& name : repeatedIds) {
    Stored& stored = configurations_.at(name);
    const int previous = stored.map.getId();
    const int id = nextFreeId();
    reservedIds_.erase(id);
    stored.map.setId(id);
    stored.changed = true;  // written with its new id
    report("control/" + stored.fileName + ": the id " + std::to_string(previous) +
           " is already taken; the configuration gets " + std::to_string(id));
  }
  readDefault();
}

void ControlMapRepository::readDefault() {
  propertiesOnDisk_ = stampOf(folder_, kPropertiesFileName);
  std::string named;
  if (!readDefaultName(fileIn(folder_, kPropertiesFileName), named)) {
    leftAlone_.insert(kPropertiesFileName);
    report(std::string("control/") + kPropertiesFileName + ": not readable; the file is left as it is");
  }
  if (configurations_.count(named) > 0) {
    defaultName_ = named;
  } else if (!configurations_.empty()) {
    defaultName_ = configurations_.begin()->first;
    defaultChanged_ = true;
  }
}

ControlMapRepository::DiskStamp ControlMapRepository::stampOf(const std::string& folder, const std::string& fileName) {
  namespace fs = std::filesystem;
  const fs::path path = fs::u8path(folder + "/" + fileName);
  std::error_code error;
  DiskStamp stamp;
  if (!fs::is_regular_file(path, error)) return stamp;
  const auto modified = fs::last_write_time(path, error);
  if (error) return stamp;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return stamp;
  stamp.exists = true;
  stamp.modified = std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count());
  stamp.size = size;
  return stamp;
}

// ---- Queries ----

bool ControlMapRepository::contains(const std::string& name) const {
  Guard guard(lock_);
  return configurations_.count(name) > 0;
}

ControlMap* ControlMapRepository::getConfiguration(const std::string& name) {
  Guard guard(lock_);
  auto it = configurations_.find(name);
  return it == configurations_.end() ? emptyMap() : &it->second.map;
}

ControlMap* ControlMapRepository::defaultConfiguration() {
  Guard guard(lock_);
  auto it = configurations_.find(defaultName_);
  return it == configurations_.end() ? nullptr : &it->second.map;
}

bool ControlMapRepository::isStored(const ControlMap* map) const {
  Guard guard(lock_);
  if (map == nullptr) return false;
  auto it = configurations_.find(map->getName());
  return it != configurations_.end() && &it->second.map == map;
}

std::vector<std::string> ControlMapRepository::names() const {
  Guard guard(lock_);
  std::vector<std::string> result;
  for (const auto& entry : configurations_) result.push_back(entry.second.map.getName());
  return result;
}

int ControlMapRepository::configurationCount() const {
  Guard guard(lock_);
  return int(configurations_.size());
}

std::string ControlMapRepository::nameForId(int id) const {
  Guard guard(lock_);
  for (const auto& [name, stored] : configurations_)
    if (stored.map.getId() == id) return name;
  return {};
}

std::set<int> ControlMapRepository::usedIds() const {
  Guard guard(lock_);
  std::set<int> ids = reservedIds_;
  for (const auto& entry : configurations_) ids.insert(entry.second.map.getId());
  return ids;
}

int ControlMapRepository::nextFreeId() {
  Guard guard(lock_);
  const std::set<int> used = usedIds();
  int id = 0;
  while (used.count(id) > 0) ++id;
  reservedIds_.insert(id);
  return id;
}

ControlMap* ControlMapRepository::emptyMap() {
  Guard guard(lock_);
  if (!emptyMap_) emptyMap_ = std::make_unique<ControlMap>(-1, std::string());
  return emptyMap_.get();
}

// ---- Changes ----

void ControlMapRepository::addConfiguration(const std::string& name, const ControlMap& map) {
  Guard guard(lock_);
  reservedIds_.erase(map.getId());
  if (!isUsableName(name)) throw ControlMapNameRefused();
  if (configurations_.count(name) > 0 || isLeftAlone(fileNameFor(name))) throw ControlMapAlreadyExists();
  configurations_.emplace(name, Stored{ControlMap(map), fileNameFor(name), true, DiskStamp{}});
  if (defaultName_.empty()) {
    defaultName_ = name;
    defaultChanged_ = true;
  }
}

void ControlMapRepository::removeConfiguration(const std::string& name) {
  // No audio thread may be inside the map while it goes: the managers'
  // lock is held until every instance has let go of it.
  Guard managersGuard(controlManagerLock());
  Guard guard(lock_);
  auto it = configurations_.find(name);
  if (it == configurations_.end()) throw ControlMapNotFound();
  pendingFileChanges_.push_back({it->second.fileName, std::string()});
  eraseConfiguration(it);
}

void ControlMapRepository::eraseConfiguration(Configurations::iterator it) {
  if (it->first == defaultName_) {
    auto next = std::next(it);
    if (next == configurations_.end()) next = configurations_.begin();
    defaultName_ = next == it ? std::string() : next->first;
    defaultChanged_ = true;
  }
  auto removed = configurations_.extract(it);
  ControlMap* replacement = defaultConfiguration();
  for (ControlManager* manager : managers_) manager->replaceRemovedMap(&removed.mapped().map, replacement);
}

void ControlMapRepository::renameConfiguration(const std::string from, const std::string& to) {
  Guard managersGuard(controlManagerLock());
  Guard guard(lock_);
  auto it = configurations_.find(from);
  if (it == configurations_.end()) throw ControlMapNotFound();
  if (from == to) return;
  if (!isUsableName(to)) throw ControlMapNameRefused();
  if (configurations_.count(to) > 0 || isLeftAlone(fileNameFor(to))) throw ControlMapAlreadyExists();
  // The node moves to its new key: the map stays where it is, so instances
  // that have it current keep a valid pointer.
  auto node = configurations_.extract(it);
  Stored& stored = node.mapped();
  // The file moves to its new name in one step, then takes the new name's
  // text: no moment without the configuration on disk.
  pendingFileChanges_.push_back({stored.fileName, fileNameFor(to)});
  node.key() = to;
  stored.map.setName(to);
  stored.fileName = fileNameFor(to);
  stored.changed = true;
  stored.onDisk = DiskStamp{};
  configurations_.insert(std::move(node));
  if (defaultName_ == from) {
    defaultName_ = to;
    defaultChanged_ = true;
  }
}

void ControlMapRepository::markChanged(const ControlMap* map) {
  Guard guard(lock_);
  if (map == nullptr) return;
  auto it = configurations_.find(map->getName());
  if (it != configurations_.end() && &it->second.map == map) it->second.changed = true;
}

void ControlMapRepository::attach(ControlManager* manager) {
  Guard guard(lock_);
  managers_.push_back(manager);
}

void ControlMapRepository::detach(ControlManager* manager) {
  Guard guard(lock_);
  managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

std::vector<ControlManager*> ControlMapRepository::attachedManagers() const {
  Guard guard(lock_);
  return managers_;
}

// ---- Writing ----

bool ControlMapRepository::hasPendingWrites() const {
  Guard guard(lock_);
  if (!pendingFileChanges_.empty() || defaultChanged_) return true;
  for (const auto& entry : configurations_)
    if (entry.second.changed) return true;
  return false;
}

void ControlMapRepository::flush(std::chrono::milliseconds wait) {
  // Nothing to write takes no lock (the last release, mostly).
  if (!hasPendingWrites()) return;
  const FolderLock folderLock(*this, wait);
  if (!folderLock.held()) return;  // what is pending stays for the next flush
  std::lock_guard<std::mutex> files(fileLock_);
  struct Write {
    std::string fileName;
    std::unique_ptr<juce::XmlElement> xml;
  };
  std::vector<Write> writes;
  std::vector<FileChange> fileChanges;
  std::string defaultName;
  bool writeDefault = false;
  std::string folder;
  std::set<std::string> leftAlone;
  {
    Guard guard(lock_);
    if (folder_.empty()) return;  // unbound: nothing can be written
    folder = folder_;
    leftAlone = leftAlone_;
    fileChanges.swap(pendingFileChanges_);
    for (auto& [name, stored] : configurations_) {
      if (!stored.changed) continue;
      stored.changed = false;
      writes.push_back(Write{stored.fileName, stored.map.createXml()});
    }
    writeDefault = defaultChanged_ && !defaultName_.empty() && !isLeftAlone(kPropertiesFileName);
    defaultChanged_ = false;
    defaultName = defaultName_;
  }

  const auto mayTouch = [&leftAlone](const std::string& fileName) { return leftAlone.count(fileName) == 0; };
  std::vector<std::string> failures;
  // Deletions and renames in the order they were made, before the writes:
  // a configuration removed and made again under the same name ends up on
  // disk. A file that cannot move is deleted once its new one is written.
  std::vector<FileChange> deleteAfterWrites;
  for (const FileChange& change : fileChanges) {
    const juce::File file = fileIn(folder, change.from);
    if (!mayTouch(change.from) || !file.existsAsFile()) continue;
    if (!change.to.empty()) {
      std::error_code error;
      const juce::File target = fileIn(folder, change.to);
      if (mayTouch(change.to) && !target.exists())
        std::filesystem::rename(file.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
      if (target.exists() && !error && !file.exists()) continue;
      deleteAfterWrites.push_back(change);
      continue;
    }
    if (!file.deleteFile()) failures.push_back("control/" + change.from + ": cannot be deleted");
  }
  // What this process wrote is stamped, so refresh tells it from what
  // another process writes later.
  std::vector<std::pair<std::string, DiskStamp>> written;
  for (const Write& write : writes) {
    if (!mayTouch(write.fileName)) continue;
    if (!ControlMap::writeXmlFile(fileIn(folder, write.fileName), *write.xml))
      failures.push_back("control/" + write.fileName + ": cannot be written");
    written.emplace_back(write.fileName, stampOf(folder, write.fileName));
  }
  for (const FileChange& change : deleteAfterWrites)
    if (fileIn(folder, change.to).existsAsFile() && !fileIn(folder, change.from).deleteFile())
      failures.push_back("control/" + change.from + ": cannot be deleted");

  bool defaultWritten = false;
  if (writeDefault) {
    const juce::File file = fileIn(folder, kPropertiesFileName);
    juce::PropertySet properties;
    // Other keys stay; a file that has become unreadable is not replaced.
    if (!readProperties(file, properties))
      failures.push_back(std::string("control/") + kPropertiesFileName + ": not readable; the default is not written");
    else {
      properties.setValue(kDefaultKey, utf8(defaultName));
      if (!ControlMap::writeXmlFile(file, *properties.createXml(kPropertiesTag)))
        failures.push_back(std::string("control/") + kPropertiesFileName + ": cannot be written");
      defaultWritten = true;
    }
  }
  const DiskStamp propertiesStamp = defaultWritten ? stampOf(folder, kPropertiesFileName) : DiskStamp{};

  Guard guard(lock_);
  for (const auto& [fileName, stamp] : written)
    for (auto& entry : configurations_)
      if (entry.second.fileName == fileName) entry.second.onDisk = stamp;
  if (defaultWritten) propertiesOnDisk_ = propertiesStamp;
  for (std::string& failure : failures) report(std::move(failure));
}

// ---- Changes made by other processes ----

void ControlMapRepository::refresh() {
  // No other process is half-way through a change while the folder is read.
  const FolderLock folderLock(*this);
  if (!folderLock.held()) return;
  std::lock_guard<std::mutex> files(fileLock_);  // no flush of ours runs meanwhile

  // What was last seen here, taken under the repository lock only.
  std::string folder;
  std::map<std::string, std::pair<std::string, DiskStamp>> unchanged;  // name -> file, stamp; no changes of their own
  std::set<std::string> known;                 // every stored name, left file and pending deletion
  DiskStamp propertiesSeen;
  {
    Guard guard(lock_);
    if (!loaded_ || folder_.empty()) return;
    folder = folder_;
    for (const auto& [name, stored] : configurations_) {
      known.insert(name);
      if (!stored.changed) unchanged.emplace(name, std::make_pair(stored.fileName, stored.onDisk));
    }
    for (const std::string& fileName : leftAlone_) known.insert(withoutExtension(fileName));
    for (const FileChange& change : pendingFileChanges_) {
      known.insert(withoutExtension(change.from));
      if (!change.to.empty()) known.insert(withoutExtension(change.to));
    }
    propertiesSeen = propertiesOnDisk_;
  }

  // The folder as it is now, read without the managers' lock: the audio
  // threads go on meanwhile.
  struct Found {
    std::string name;
    std::string fileName;
    DiskStamp stamp;
    std::unique_ptr<ControlMap> map;  // null: the file went away
  };
  std::vector<Found> rewritten, added;
  std::vector<std::string> gone, problems, unreadable;
  for (const auto& [name, fileAndStamp] : unchanged) {
    const auto& [fileName, seen] = fileAndStamp;
    const DiskStamp now = stampOf(folder, fileName);
    if (now == seen) continue;
    if (!now.exists) {
      if (seen.exists) gone.push_back(name);  // deleted by another process
      continue;
    }
    std::unique_ptr<ControlMap> map = readConfiguration(fileIn(folder, fileName), problems);
    if (map != nullptr)
      rewritten.push_back(Found{name, fileName, now, std::move(map)});
    else
      unreadable.push_back(fileName);  // kept here as it was, and the file is not written over
  }
  for (const juce::File& file : configurationFiles(folder)) {
    const std::string name = file.getFileNameWithoutExtension().toStdString();
    if (!isUsableName(name) || known.count(name) > 0 || isLeftTemporary(file)) continue;
    known.insert(name);
    const std::string fileName = file.getFileName().toStdString();
    const DiskStamp stamp = stampOf(folder, fileName);
    std::unique_ptr<ControlMap> map = readConfiguration(file, problems);
    if (map != nullptr)
      added.push_back(Found{name, fileName, stamp, std::move(map)});
    else
      unreadable.push_back(fileName);
  }
  const DiskStamp propertiesNow = stampOf(folder, kPropertiesFileName);
  std::string namedDefault;
  const bool defaultRead =
      propertiesNow != propertiesSeen && readDefaultName(fileIn(folder, kPropertiesFileName), namedDefault);

  // Taken up under the managers' lock, for what has not changed here since:
  // new configurations and the default first, so that instances whose map
  // went away move to the default the other process named.
  Guard managersGuard(controlManagerLock());
  Guard guard(lock_);
  // A configuration another process renamed is one that went and one that
  // came with the same id: the id of one that goes is free for the new one.
  std::set<int> goingIds;
  for (const std::string& name : gone) {
    auto it = configurations_.find(name);
    if (it != configurations_.end() && !it->second.changed) goingIds.insert(it->second.map.getId());
  }
  for (Found& found : added) {
    if (configurations_.count(found.name) > 0) continue;
    const int id = found.map->getId();
    if (usedIds().count(id) > 0 && goingIds.erase(id) == 0) {
      const int fresh = nextFreeId();
      reservedIds_.erase(fresh);
      found.map->setId(fresh);
      found.stamp = DiskStamp{};  // written with its new id
    }
    configurations_.emplace(found.name,
                            Stored{ControlMap(*found.map), found.fileName, !found.stamp.exists, found.stamp});
    if (defaultName_.empty()) {
      defaultName_ = found.name;
      defaultChanged_ = true;
    }
  }
  if (propertiesNow != propertiesSeen) {
    propertiesOnDisk_ = propertiesNow;
    if (defaultRead && configurations_.count(namedDefault) > 0) defaultName_ = namedDefault;
  }
  for (const std::string& name : gone) {
    auto it = configurations_.find(name);
    if (it != configurations_.end() && !it->second.changed) eraseConfiguration(it);
  }
  for (Found& found : rewritten) {
    auto it = configurations_.find(found.name);
    if (it == configurations_.end() || it->second.changed) continue;
    ControlMap& map = it->second.map;
    map.replaceAssignments(*found.map);
    const int id = found.map->getId();
    bool idTaken = reservedIds_.count(id) > 0;
    for (const auto& entry : configurations_) idTaken = idTaken || (&entry.second.map != &map && entry.second.map.getId() == id);
    if (!idTaken) map.setId(id);
    it->second.onDisk = found.stamp;
    for (ControlManager* manager : managers_) manager->followAssignments(&map);
  }
  for (const std::string& fileName : unreadable) leftAlone_.insert(fileName);
  for (std::string& problem : problems) report(std::move(problem));
}
