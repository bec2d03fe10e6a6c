#include "presets/LibraryTreeWalk.h"

#include <set>

#include "presets/LibraryFolders.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"

namespace lumo::presets {
namespace {

// The child folders of one folder, listed once so that each entry costs one
// look-up rather than a file-system query.
class ChildFolders {
 public:
  ChildFolders(const PresetFileSettings& settings, const std::string& folder) {
    for (std::string& name : listChildNames(settings, folder, ChildKind::Folders)) names_.insert(std::move(name));
  }
  bool has(char letter, int32_t number) const { return names_.count(letter + std::to_string(number)) > 0; }

 private:
  std::set<std::string> names_;
};

// An entry's name, or the level's default name when its file cannot be read.
std::string entryName(const PresetFileSettings& settings, const std::string& folder, const char* nameFile,
                      const char* fallback, std::vector<std::string>* damaged, std::string* second = nullptr) {
  const std::string path = childPath(settings, folder, nameFile);
  std::string name, mark;
  if (readNameFile(settings, path, name, mark) != 0) {
    if (damaged != nullptr) damaged->push_back(path);
    return fallback;
  }
  if (second != nullptr) *second = mark;
  return name;
}

// The names of the dense child folders <letter>0, <letter>1, ... of a folder.
std::vector<std::string> levelNames(const PresetFileSettings& settings, const std::string& folder, char letter,
                                    const char* nameFile, const char* fallback) {
  std::vector<std::string> names;
  const ChildFolders children(settings, folder);
  for (int32_t k = 0; children.has(letter, k); ++k)
    names.push_back(entryName(settings, childPath(settings, folder, letter + std::to_string(k)), nameFile, fallback,
                              nullptr));
  return names;
}

class Walker {
 public:
  explicit Walker(const PresetFileSettings& settings) : settings_(settings) {}

  LibraryTreeWalk run() {
    LibraryTreeWalk walk;
    const ChildFolders banks(settings_, settings_.saveFolder());
    for (int32_t b = 0; banks.has('P', b); ++b) walk.banks.push_back(bank(b, walk.damaged));
    return walk;
  }

 private:
  std::string nameOf(const std::string& folder, const char* nameFile, const char* fallback,
                     std::vector<std::string>& damaged, std::string* second = nullptr) {
    return entryName(settings_, folder, nameFile, fallback, &damaged, second);
  }

  std::unique_ptr<PresetBank> bank(int32_t b, std::vector<std::string>& damaged) {
    const std::string bankPath = bankFolderPath(settings_, b);
    auto bank = std::make_unique<PresetBank>(&settings_);
    std::string mark;
    bank->setName(nameOf(bankPath, names::kBankNameFile, names::kDefaultBankName, damaged, &mark));
    bank->isUser = mark != names::kFactoryMark;
    const ChildFolders subBanks(settings_, bankPath);
    for (int32_t s = 0; subBanks.has('B', s); ++s) {
      const std::string subPath = subBankFolderPath(settings_, bankPath, s);
      auto subBank = std::make_unique<PresetSubBank>(&settings_);
      subBank->setName(nameOf(subPath, names::kSubBankNameFile, names::kDefaultSubBankName, damaged));
      const ChildFolders presets(settings_, subPath);
      for (int32_t i = 0; presets.has('I', i); ++i) {
        auto record = std::make_unique<PresetRecord>();
        const std::string presetPath = presetFolderPath(settings_, bankPath, s, i);
        record->setName(nameOf(presetPath, names::kPresetNameFile, names::kDefaultPresetName, damaged).c_str());
        subBank->addPreset(std::move(record), bankPath, s, false);
      }
      bank->addSubBank(std::move(subBank), bankPath, false);
    }
    bank->index = b;
    return bank;
  }

  const PresetFileSettings& settings_;
};

}  // namespace

LibraryTreeWalk walkLibraryTree(const PresetFileSettings& settings) { return Walker(settings).run(); }

std::vector<std::string> bankNamesOnDisk(const PresetFileSettings& settings) {
  return levelNames(settings, settings.saveFolder(), 'P', names::kBankNameFile, names::kDefaultBankName);
}

std::vector<std::string> subBankNamesOnDisk(const PresetFileSettings& settings, int32_t bank) {
  return levelNames(settings, bankFolderPath(settings, bank), 'B', names::kSubBankNameFile,
                    names::kDefaultSubBankName);
}

std::vector<std::string> presetNamesOnDisk(const PresetFileSettings& settings, int32_t bank, int32_t subBank) {
  return levelNames(settings, subBankFolderPath(settings, bankFolderPath(settings, bank), subBank), 'I',
                    names::kPresetNameFile, names::kDefaultPresetName);
}

}  // namespace lumo::presets
