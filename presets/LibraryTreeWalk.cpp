/*
 * Builds the bank, sub-bank and preset lists from the folders under save, and answers smaller
 * questions about one level or one entry. ChildFolders lists a folder's children once and answers
 * whether <letter><n> exists from that set. Each level is therefore read as 0, 1, 2... up to the
 * first gap, and the same listing yields the level's leftover folders. The full walk lists through
 * the file layer's listChildNames, while the per-level and shape queries use DirectoryLister,
 * which reads the directory itself. Every name comes from entryName, which falls back to the
 * level's default name when a name file cannot be read.
 */
#include "presets/LibraryTreeWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "presets/CCPFileIO.h"
#include "presets/LeftoverFolders.h"
#include "presets/LibraryFolders.h"
#include "presets/LibraryPath.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"

namespace lumo::presets {
namespace {

// The names of the folders directly inside a library path.
using FolderLister = std::function<std::vector<std::string>(const std::string& folder)>;

// The child folders of one folder, listed once so that each entry costs one
// look-up rather than a file-system query. Its leftovers are noted on the way.
class ChildFolders {
 public:
  // Leftovers are appended to the caller's vector, so one vector can collect them across every
  // level of a walk.
  ChildFolders(const FolderLister& list, const PresetFileSettings& settings, const std::string& folder, char letter,
               std::vector<std::string>& leftovers)
      : letter_(letter) {
    std::vector<std::string> names = list(folder);
    // Leftover paths are built under `folder`, so they are library paths just like the entries'
    // paths.
    for (const std::string& name : leftoverFolders(names, letter))
      leftovers.push_back(childPath(settings, folder, name));
    names_.insert(names.begin(), names.end());
  }
  // Matches the exact string only: "P01" or "p1" never counts as P1.
  bool has(int32_t number) const { return names_.count(letter_ + std::to_string(number)) > 0; }
  int32_t count() const {
    int32_t n = 0;
    while (has(n)) ++n;
    return n;
  }

 private:
  char letter_;
  std::set<std::string> names_;
};

// Lists folders straight from the directory, telling folders by the type the
// listing gives (a link or an unknown type is looked at): a start that
// checks its snapshot lists every sub-bank folder, and the file layer looks
// at each entry of a listing apart.
class DirectoryLister {
 public:
  explicit DirectoryLister(const PresetFileSettings& settings) {
    // The data folder is read once here, and each listing resolves library paths against it.
    CCPFileIO::create(&settings)->getDataFolder(dataFolder_);
  }

  std::vector<std::string> operator()(const std::string& libraryPath) const {
    std::vector<std::string> names;
    // A path that cannot be resolved gives an empty list, the same as an empty folder.
    const auto folder = resolveLibraryPath(dataFolder_, libraryPath, PathReach::Anywhere);
    if (!folder) return names;
    const std::string path = folder->getFullPathName().toStdString();
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return names;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool isFolder = entry->d_type == DT_DIR;
      // Some file systems report DT_UNKNOWN. stat follows links, so a link to a folder counts as a
      // folder and a broken link does not.
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat status {};
        isFolder = ::stat((path + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
      }
      if (isFolder) names.push_back(name);
    }
    ::closedir(directory);
    return names;
  }

 private:
  std::string dataFolder_;
};

// An entry's name, or the level's default name when its file cannot be read.
std::string entryName(const PresetFileSettings& settings, const std::string& folder, const char* nameFile,
                      const char* fallback, std::vector<std::string>* damaged, std::string* second = nullptr) {
  const std::string path = childPath(settings, folder, nameFile);
  std::string name, mark;
  // On failure `second` is left untouched. In Walker::bank the mark then stays empty, and the bank
  // is listed as a user bank.
  if (readNameFile(settings, path, name, mark) != 0) {
    if (damaged != nullptr) damaged->push_back(path);
    return fallback;
  }
  if (second != nullptr) *second = mark;
  return name;
}

// The names of the dense child folders <letter>0, <letter>1, ... of a folder.
std::vector<std::string> levelNames(const PresetFileSettings& settings, const std::string& folder, char letter,
                                    const char* nameFile, const char* fallback, std::vector<std::string>* found) {
  std::vector<std::string> names;
  std::vector<std::string> leftovers;
  // This path uses DirectoryLister, not the file layer's listing that the full walk uses.
  const ChildFolders children(DirectoryLister(settings), settings, folder, letter, leftovers);
  // Leftovers are handed over only when the caller asks for them.
  if (found != nullptr) *found = std::move(leftovers);
  for (int32_t k = 0; children.has(k); ++k)
    names.push_back(entryName(settings, childPath(settings, folder, letter + std::to_string(k)), nameFile, fallback,
                              nullptr));
  return names;
}

class Walker {
 public:
  explicit Walker(const PresetFileSettings& settings)
      : settings_(settings),
        list_([&settings](const std::string& folder) { return listChildNames(settings, folder, ChildKind::Folders); }) {}

  LibraryTreeWalk run() {
    LibraryTreeWalk walk;
    // walk.leftovers gathers leftover folders from every level, in walk order.
    const ChildFolders banks(list_, settings_, settings_.saveFolder(), 'P', walk.leftovers);
    for (int32_t b = 0; banks.has(b); ++b) walk.banks.push_back(bank(b, walk));
    return walk;
  }

 private:
  std::string nameOf(const std::string& folder, const char* nameFile, const char* fallback,
                     std::vector<std::string>& damaged, std::string* second = nullptr) {
    return entryName(settings_, folder, nameFile, fallback, &damaged, second);
  }

  std::unique_ptr<PresetBank> bank(int32_t b, LibraryTreeWalk& walk) {
    std::vector<std::string>& damaged = walk.damaged;
    const std::string bankPath = bankFolderPath(settings_, b);
    auto bank = std::make_unique<PresetBank>(&settings_);
    std::string mark;
    bank->setName(nameOf(bankPath, names::kBankNameFile, names::kDefaultBankName, damaged, &mark));
    bank->isUser = mark != names::kFactoryMark;
    const ChildFolders subBanks(list_, settings_, bankPath, 'B', walk.leftovers);
    for (int32_t s = 0; subBanks.has(s); ++s) {
      const std::string subPath = subBankFolderPath(settings_, bankPath, s);
      auto subBank = std::make_unique<PresetSubBank>(&settings_);
      subBank->setName(nameOf(subPath, names::kSubBankNameFile, names::kDefaultSubBankName, damaged));
      const ChildFolders presets(list_, settings_, subPath, 'I', walk.leftovers);
      for (int32_t i = 0; presets.has(i); ++i) {
        auto record = std::make_unique<PresetRecord>();
        const std::string presetPath = presetFolderPath(settings_, bankPath, s, i);
        record->setName(nameOf(presetPath, names::kPresetNameFile, names::kDefaultPresetName, damaged).c_str());
        subBank->addPreset(std::move(record), bankPath, s, false);
      }
      bank->addSubBank(std::move(subBank), bankPath, false);
    }
    // The index equals the folder number, because the loop stops at the first missing P<b>.
    bank->index = b;
    return bank;
  }

  const PresetFileSettings& settings_;
  const FolderLister list_;
};

}  // namespace

LibraryTreeWalk walkLibraryTree(const PresetFileSettings& settings) { return Walker(settings).run(); }

LibraryShape scanLibraryShape(const PresetFileSettings& settings) {
  LibraryShape shape;
  const FolderLister list = DirectoryLister(settings);
  const ChildFolders banks(list, settings, settings.saveFolder(), 'P', shape.leftovers);
  for (int32_t b = 0; banks.has(b); ++b) {
    const std::string bankPath = bankFolderPath(settings, b);
    const ChildFolders subBanks(list, settings, bankPath, 'B', shape.leftovers);
    // The count list is added before the sub-banks are looked at, so a bank with no B0 still takes
    // its place with an empty list.
    std::vector<int32_t>& counts = shape.presetCounts.emplace_back();
    for (int32_t s = 0; subBanks.has(s); ++s) {
      const std::string subBankPath = subBankFolderPath(settings, bankPath, s);
      // Only folders are counted and no name file is read. A gap in I<n> ends the count, just as
      // it ends a walk.
      counts.push_back(ChildFolders(list, settings, subBankPath, 'I', shape.leftovers).count());
    }
  }
  return shape;
}

std::vector<std::string> bankNamesOnDisk(const PresetFileSettings& settings, std::vector<std::string>* leftovers) {
  return levelNames(settings, settings.saveFolder(), 'P', names::kBankNameFile, names::kDefaultBankName, leftovers);
}

std::vector<std::string> subBankNamesOnDisk(const PresetFileSettings& settings, int32_t bank,
                                            std::vector<std::string>* leftovers) {
  return levelNames(settings, bankFolderPath(settings, bank), 'B', names::kSubBankNameFile,
                    names::kDefaultSubBankName, leftovers);
}

std::vector<std::string> presetNamesOnDisk(const PresetFileSettings& settings, int32_t bank, int32_t subBank,
                                           std::vector<std::string>* leftovers) {
  return levelNames(settings, subBankFolderPath(settings, bankFolderPath(settings, bank), subBank), 'I',
                    names::kPresetNameFile, names::kDefaultPresetName, leftovers);
}

std::array<std::string, 3> entryNamesOnDisk(const PresetFileSettings& settings, int32_t bank, int32_t subBank,
                                            int32_t preset) {
  const std::string bankPath = bankFolderPath(settings, bank);
  // Each level falls back to its own default on its own. Unreadable files are not reported here.
  return {entryName(settings, bankPath, names::kBankNameFile, names::kDefaultBankName, nullptr),
          entryName(settings, subBankFolderPath(settings, bankPath, subBank), names::kSubBankNameFile,
                    names::kDefaultSubBankName, nullptr),
          entryName(settings, presetFolderPath(settings, bankPath, subBank, preset), names::kPresetNameFile,
                    names::kDefaultPresetName, nullptr)};
}

}  // namespace lumo::presets
