/*
 * Keeps every controller configuration of the process in one shared, reference-counted object.
 * open binds a folder and loads each .xml file there into a map keyed by name; queries and changes
 * work on that map under lock_; flush writes changed maps, pending deletions and the default name
 * back to disk. Files it cannot use are recorded as left alone and are never written or deleted
 * afterwards. Problems go to standard output and to a list that problems returns. Locks are taken
 * as controlManagerLock, then lock_; flush takes fileLock_ before lock_ and does its disk work
 * with lock_ let go.
 */
#include "plugin/ControlMapRepository.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <tuple>

#include "plugin/ControlManager.h"
#include "plugin/ControlMapLocks.h"
#include "plugin/api/IControlManager.h"

using lumo::plugin::controlManagerLock;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A function-local static, so the lock exists before any acquire needs it, whatever order static
// objects start in.
std::mutex& singletonLock() {
  static std::mutex lock;
  return lock;
}
// The shared object and its count; both change only under singletonLock.
ControlMapRepository* theRepository = nullptr;
int theReferenceCount = 0;

constexpr const char* kExtension = ".xml";
constexpr const char* kPropertiesTag = "PROPERTIES";

juce::String utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str(), int(text.size())); }

// A file directly inside the folder. Built by hand rather than as a child
// path: a child path that begins with "~" would name the home folder.
juce::File fileIn(const std::string& folder, const std::string& fileName) { return juce::File(utf8(folder + "/" + fileName)); }

// The properties file as a property set; false when it exists but cannot be read.
bool readProperties(const juce::File& file, juce::PropertySet& properties) {
  // A missing file reads as an empty property set, not an error, so a first default can still be
  // written.
  if (!file.exists()) return true;
  std::unique_ptr<juce::XmlElement> root = ControlMap::readXmlFile(file);
  // A file that cannot be parsed, or whose root has another tag, counts as unreadable.
  if (root == nullptr || !root->getTagName().equalsIgnoreCase(kPropertiesTag)) return false;
  properties.restoreFromXml(*root);
  return true;
}

}  // namespace

// ---- The process-wide object ----

ControlMapRepository* ControlMapRepository::acquire() {
  std::lock_guard<std::mutex> guard(singletonLock());
  // Created on the first acquire, and again after the last release has deleted it.
  if (theRepository == nullptr) theRepository = new ControlMapRepository();
  ++theReferenceCount;
  return theRepository;
}

void ControlMapRepository::release(ControlMapRepository* repository) {
  if (repository == nullptr) return;
  std::lock_guard<std::mutex> guard(singletonLock());
  // A pointer that is not the current object, or a release with no acquire left, changes nothing,
  // so an extra release cannot drive the count below zero.
  if (repository != theRepository || theReferenceCount <= 0) return;
  if (--theReferenceCount == 0) {
    delete theRepository;
    theRepository = nullptr;
  }
}

int ControlMapRepository::referenceCountForTests() {
  std::lock_guard<std::mutex> guard(singletonLock());
  return theReferenceCount;
}

// Changes not yet flushed are written as the last release deletes the object.
ControlMapRepository::~ControlMapRepository() { flush(); }

// ---- Names and files ----

bool ControlMapRepository::isUsableName(const std::string& name) {
  // Example: "My Map" passes; "", "..", "a/b" and a name holding a tab fail, as does any name
  // longer than kLongestName.
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  // Bytes that are not valid UTF-8 fail as well.
  return juce::CharPointer_UTF8::isValidString(name.c_str(), int(name.size()));
}

std::string ControlMapRepository::fileNameFor(const std::string& name) const { return name + kExtension; }

bool ControlMapRepository::isLeftAlone(const std::string& fileName) const { return leftAlone_.count(fileName) > 0; }

// Called with lock_ held, since it appends to problems_; standard output is flushed at once after
// each line.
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
  {
    Guard guard(lock_);
    // Binds only once, and an empty folder is ignored. When the folder cannot be made, loaded_
    // stays false, so a later open may try again.
    if (loaded_ || folder.empty()) return;
    const juce::File directory(utf8(folder));
    bool madeNow = false;
    if (!directory.isDirectory()) {
      if (!directory.createDirectory()) {
        report("the folder " + folder + " cannot be created; configurations are kept in memory only");
        return;
      }
      madeNow = true;
    }
    folder_ = directory.getFullPathName().toStdString();
    load();
    loaded_ = true;
    // Only a folder made just now gets a first configuration; an existing empty folder stays
    // empty.
    if (madeNow && configurations_.empty()) {
      // nextFreeId reserves the id, and addConfiguration drops that reservation as the map takes
      // it.
      addConfiguration(kFirstConfigurationName, ControlMap(nextFreeId(), kFirstConfigurationName));
      defaultName_ = kFirstConfigurationName;
      defaultChanged_ = true;
    }
  }
  // Called after lock_ is let go, so every caller takes fileLock_ before lock_.
  flush();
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
  const juce::File directory(utf8(folder_));
  juce::Array<juce::File> files;
  // Any letter case of the extension counts, so "A.XML" is read too.
  for (const juce::File& file : directory.findChildFiles(juce::File::findFiles, false, "*"))
    if (file.getFileExtension().equalsIgnoreCase(kExtension)) files.add(file);
  // Name order, and of two files for one name the one ending in ".xml" exactly
  // first: the outcome does not depend on the order the folder lists them in.
  std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
    // Example: "Piano.xml" and "Piano.XML" share the name "Piano"; the exact extension gives
    // false, which sorts before true, so "Piano.xml" is read and "Piano.XML" is then left alone as
    // a repeated name.
    const auto key = [](const juce::File& f) {
      return std::make_tuple(f.getFileNameWithoutExtension().toStdString(), f.getFileExtension() != kExtension,
                             f.getFileName().toStdString());
    };
    return key(a) < key(b);
  });

  // Ids a later file repeats are replaced once every file's own id is
  // known, so only the repeating files change.
  std::vector<std::string> repeatedIds;
  std::set<int> seenIds;
  for (const juce::File& file : files) {
    const std::string fileName = file.getFileName().toStdString();
    const std::string name = file.getFileNameWithoutExtension().toStdString();
    const std::string where = "control/" + fileName;
    // Every skipped file goes into leftAlone_, which keeps flush from writing or deleting it and
    // addConfiguration from taking the name of that file.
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
    ControlMap map(-1, std::string());
    const ControlMap::XmlLoadReport read = map.loadFromXml(file);
    if (!read.parsed) {
      leftAlone_.insert(fileName);
      report(where + ": not a readable control map; the file is left as it is and never written");
      continue;
    }
    for (const std::string& refusal : read.refusals) report(where + ": left out " + refusal);
    // Example: A and B both hold id 3 and C holds 0; in name order B repeats A's id and is queued.
    // After the loop the used ids are {0, 3}, so B gets 1. Choosing inside the loop would hand B
    // 0, which C would then repeat.
    if (!seenIds.insert(map.getId()).second) repeatedIds.push_back(name);
    map.setName(name);
    configurations_.emplace(name, Stored{ControlMap(map), fileName, false});
  }
  for (const std::string& name : repeatedIds) {
    Stored& stored = configurations_.at(name);
    const int previous = stored.map.getId();
    const int id = nextFreeId();
    // The map holds the id now, so the reservation made by nextFreeId is dropped.
    reservedIds_.erase(id);
    stored.map.setId(id);
    stored.changed = true;  // written with its new id
    report("control/" + stored.fileName + ": the id " + std::to_string(previous) +
           " is already taken; the configuration gets " + std::to_string(id));
  }
  // Runs after every map is known, so the saved default can be checked against them.
  readDefault();
}

void ControlMapRepository::readDefault() {
  juce::PropertySet properties;
  const juce::File file = fileIn(folder_, kPropertiesFileName);
  if (!readProperties(file, properties)) {
    leftAlone_.insert(kPropertiesFileName);
    report(std::string("control/") + kPropertiesFileName + ": not readable; the file is left as it is");
  }
  // A missing key or an unknown name falls back to the first name in the map's order, marked to be
  // written; with no configurations the default stays empty.
  const std::string named = properties.getValue(kDefaultKey).toStdString();
  if (configurations_.count(named) > 0) {
    defaultName_ = named;
  } else if (!configurations_.empty()) {
    defaultName_ = configurations_.begin()->first;
    defaultChanged_ = true;
  }
}

// ---- Queries ----

bool ControlMapRepository::contains(const std::string& name) const {
  Guard guard(lock_);
  return configurations_.count(name) > 0;
}

ControlMap* ControlMapRepository::getConfiguration(const std::string& name) {
  Guard guard(lock_);
  auto it = configurations_.find(name);
  // An unknown name gives the shared empty map, never null; defaultConfiguration, in contrast,
  // gives null when there is no default.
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
  // Both the name and the address must match, so a copy of a stored map under the same name does
  // not count.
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
  // A linear scan; an empty result means no configuration holds the id.
  for (const auto& [name, stored] : configurations_)
    if (stored.map.getId() == id) return name;
  return {};
}

std::set<int> ControlMapRepository::usedIds() const {
  Guard guard(lock_);
  // Reserved ids count as used, so an id handed out but not yet added is not handed out twice.
  std::set<int> ids = reservedIds_;
  for (const auto& entry : configurations_) ids.insert(entry.second.map.getId());
  return ids;
}

int ControlMapRepository::nextFreeId() {
  // The lock is recursive because usedIds takes it again. Example: used ids {0, 1, 3} give 2,
  // which is then reserved.
  Guard guard(lock_);
  const std::set<int> used = usedIds();
  int id = 0;
  while (used.count(id) > 0) ++id;
  reservedIds_.insert(id);
  return id;
}

ControlMap* ControlMapRepository::emptyMap() {
  Guard guard(lock_);
  // Made on first use, with id -1 and no name.
  if (!emptyMap_) emptyMap_ = std::make_unique<ControlMap>(-1, std::string());
  return emptyMap_.get();
}

// ---- Changes ----

void ControlMapRepository::addConfiguration(const std::string& name, const ControlMap& map) {
  Guard guard(lock_);
  // The reservation goes first, so even a refused add frees the id.
  reservedIds_.erase(map.getId());
  if (!isUsableName(name)) throw ControlMapNameRefused();
  // A name whose file was left alone is refused too, so no write can replace that file.
  if (configurations_.count(name) > 0 || isLeftAlone(fileNameFor(name))) throw ControlMapAlreadyExists();
  configurations_.emplace(name, Stored{ControlMap(map), fileNameFor(name), true});
  // The first configuration added becomes the default.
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
  // The file is only queued here; the next flush deletes it.
  pendingDeletions_.push_back(it->second.fileName);
  // The default moves to the next name in order, wrapping to the first; when the removed map was
  // the only one, the default becomes empty. Example: with A, B and C, removing C makes A the
  // default.
  if (name == defaultName_) {
    auto next = std::next(it);
    if (next == configurations_.end()) next = configurations_.begin();
    defaultName_ = next == it ? std::string() : next->first;
    defaultChanged_ = true;
  }
  // extract keeps the node alive until the function returns, so managers can still compare their
  // pointers with its address.
  auto removed = configurations_.extract(it);
  // The new default, or null when none is left.
  ControlMap* replacement = defaultConfiguration();
  for (ControlManager* manager : managers_) manager->replaceRemovedMap(&removed.mapped().map, replacement);
}

void ControlMapRepository::markChanged(const ControlMap* map) {
  Guard guard(lock_);
  if (map == nullptr) return;
  auto it = configurations_.find(map->getName());
  // Only the stored map itself is marked; a copy or the empty map changes nothing.
  if (it != configurations_.end() && &it->second.map == map) it->second.changed = true;
}

void ControlMapRepository::attach(ControlManager* manager) {
  Guard guard(lock_);
  managers_.push_back(manager);
}

void ControlMapRepository::detach(ControlManager* manager) {
  Guard guard(lock_);
  // Removes every entry of the manager, so one attached twice goes in one call.
  managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

std::vector<ControlManager*> ControlMapRepository::attachedManagers() const {
  Guard guard(lock_);
  return managers_;
}

// ---- Writing ----

void ControlMapRepository::flush() {
  // fileLock_ keeps two flushes from touching the files at the same time.
  std::lock_guard<std::mutex> files(fileLock_);
  struct Write {
    std::string fileName;
    std::unique_ptr<juce::XmlElement> xml;
  };
  std::vector<Write> writes;
  std::vector<std::string> deletions;
  std::string defaultName;
  bool writeDefault = false;
  std::string folder;
  std::set<std::string> leftAlone;
  {
    // The work is gathered under lock_ and the files are touched after it is let go, so queries do
    // not wait on the disk.
    Guard guard(lock_);
    if (folder_.empty()) return;  // unbound: nothing can be written
    folder = folder_;
    leftAlone = leftAlone_;
    deletions.swap(pendingDeletions_);
    for (auto& [name, stored] : configurations_) {
      if (!stored.changed) continue;
      // A map changed after this point is marked again and waits for the next flush.
      stored.changed = false;
      writes.push_back(Write{stored.fileName, stored.map.createXml()});
    }
    // defaultChanged_ is cleared even when nothing is written, as with no default or a properties
    // file left alone.
    writeDefault = defaultChanged_ && !defaultName_.empty() && !isLeftAlone(kPropertiesFileName);
    defaultChanged_ = false;
    defaultName = defaultName_;
  }

  // Works from the snapshot of leftAlone_ taken under lock_.
  const auto mayTouch = [&leftAlone](const std::string& fileName) { return leftAlone.count(fileName) == 0; };
  std::vector<std::string> failures;
  // Deleting first lets a configuration removed and made again under the
  // same name end up on disk.
  for (const std::string& fileName : deletions) {
    const juce::File file = fileIn(folder, fileName);
    // A file that is already gone is not a failure.
    if (!mayTouch(fileName) || !file.existsAsFile()) continue;
    if (!file.deleteFile()) failures.push_back("control/" + fileName + ": cannot be deleted");
  }
  for (const Write& write : writes) {
    if (!mayTouch(write.fileName)) continue;
    if (!write.xml->writeTo(fileIn(folder, write.fileName)))
      failures.push_back("control/" + write.fileName + ": cannot be written");
  }
  if (writeDefault) {
    const juce::File file = fileIn(folder, kPropertiesFileName);
    juce::PropertySet properties;
    // Other keys stay; a file that has become unreadable is not replaced.
    if (!readProperties(file, properties))
      failures.push_back(std::string("control/") + kPropertiesFileName + ": not readable; the default is not written");
    else {
      properties.setValue(kDefaultKey, utf8(defaultName));
      if (!properties.createXml(kPropertiesTag)->writeTo(file))
        failures.push_back(std::string("control/") + kPropertiesFileName + ": cannot be written");
    }
  }

  // report needs lock_, which is taken only when there is something to report.
  if (failures.empty()) return;
  Guard guard(lock_);
  for (std::string& failure : failures) report(std::move(failure));
}
