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
  // The entry's name, or the level's default name when the file cannot be read.
  std::string nameOf(const std::string& folder, const char* nameFile, const char* fallback,
                     std::vector<std::string>& damaged, std::string* second = nullptr) {
    const std::string path = childPath(settings_, folder, nameFile);
    std::string name, mark;
    if (readNameFile(settings_, path, name, mark) != 0) {
      damaged.push_back(path);
      return fallback;
    }
    if (second != nullptr) *second = mark;
    return name;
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

}  // namespace lumo::presets
