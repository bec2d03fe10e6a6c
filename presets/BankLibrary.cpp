#include "presets/BankLibrary.h"

#include <algorithm>

#include "presets/BankOrder.h"
#include "presets/CCPFileIO.h"
#include "presets/FolderRenumbering.h"
#include "presets/LibraryFolders.h"
#include "presets/LibraryLock.h"
#include "presets/LibraryTreeWalk.h"
#include "presets/PresetFileSettings.h"
#include "presets/PresetRecord.h"
#include "presets/PresetSubBank.h"
#include "presets/UniqueName.h"

using namespace lumo::presets;

namespace {
constexpr const char* kAllBankName = "All";
constexpr const char* kErrorName = "Error";

// A new preset's file content bound to its final names; none without content.
FileContent contentNamed(const BankLibrary::PresetContent& content, PresetTextHeader names) {
  if (!content) return {};
  return [content, names](CCPFileIO& file) { return content(file, names); };
}

// The folder of the running markers: the product folder inside the data folder.
std::string runningFolder(const PresetFileSettings& settings) {
  std::string dataFolder;
  CCPFileIO::create(&settings)->getDataFolder(dataFolder);
  if (dataFolder.empty()) return {};  // no data folder (no installation found): no markers
  return dataFolder + "/" + settings.productFolder();
}
}  // namespace

BankLibrary::BankLibrary(PresetFileSettings* settings)
    : settings_(settings), allBank_(settings), running_(runningFolder(*settings)) {
  start();
}

BankLibrary::~BankLibrary() {
  finish();
  allBank_.clearSubBankList();
  banks_.clear();
}

// ---- listeners ----

void BankLibrary::addListener(PresetTreeListener* listener) {
  const LibraryLock lock;
  listeners_.push_back(listener);
}

void BankLibrary::removeListener(PresetTreeListener* listener) {
  const LibraryLock lock;
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void BankLibrary::forgetAll() {
  const LibraryLock lock;
  listeners_.clear();
  allBank_.clearSubBankList();
  banks_.clear();
}

// A listener may remove itself while told, so each round works on a copy.
void BankLibrary::notifyBanksChanged() {
  const LibraryLock lock;
  for (auto* l : std::vector<PresetTreeListener*>(listeners_)) l->banksChanged();
}
void BankLibrary::notifySubBanksChanged() {
  const LibraryLock lock;
  for (auto* l : std::vector<PresetTreeListener*>(listeners_)) l->subBanksChanged();
}
void BankLibrary::notifyPresetsChanged() {
  const LibraryLock lock;
  for (auto* l : std::vector<PresetTreeListener*>(listeners_)) l->presetsChanged();
}

// ---- queries ----

int32_t BankLibrary::realBankCount() const {
  const LibraryLock lock;
  return realCount();
}

int32_t BankLibrary::bankCount() const {
  const LibraryLock lock;
  return realCount() + 1;
}

size_t BankLibrary::listenerCount() const {
  const LibraryLock lock;
  return listeners_.size();
}

BankLibrary::PresetBank* BankLibrary::bankAt(int32_t bank) const {
  const LibraryLock lock;
  if (bank == realCount()) return const_cast<PresetBank*>(&allBank_);
  return isRealBank(bank) ? banks_[static_cast<std::size_t>(bank)].get() : nullptr;
}

PresetSubBank* BankLibrary::subBankAt(int32_t bank, int32_t subBank) const {
  const PresetBank* b = bankAt(bank);
  return b != nullptr ? b->subBankAt(subBank) : nullptr;
}

std::string BankLibrary::getBankName(int32_t bank) const {
  const LibraryLock lock;
  if (bank == realCount()) return kAllBankName;
  return isRealBank(bank) ? banks_[static_cast<std::size_t>(bank)]->name() : kErrorName;
}

int32_t BankLibrary::getSubBankCount(int32_t bank) const {
  const LibraryLock lock;
  const PresetBank* b = bankAt(bank);
  return b != nullptr ? b->subBankCount() : 0;
}

int32_t BankLibrary::getPresetCount(int32_t bank, int32_t subBank) const {
  const LibraryLock lock;
  const PresetSubBank* s = subBankAt(bank, subBank);
  if (s != nullptr) return s->presetCount();
  return bank == realCount() ? 0 : -1;
}

std::string BankLibrary::getSubBankName(int32_t bank, int32_t subBank) const {
  const LibraryLock lock;
  const PresetSubBank* s = subBankAt(bank, subBank);
  return s != nullptr ? s->name() : kErrorName;
}

std::string BankLibrary::getPresetName(int32_t bank, int32_t subBank, int32_t preset) const {
  const LibraryLock lock;
  const PresetRecord* r = presetRecordAt(bank, subBank, preset);
  return r != nullptr ? r->name() : kErrorName;
}

PresetRecord* BankLibrary::presetRecordAt(int32_t bank, int32_t subBank, int32_t preset) const {
  const LibraryLock lock;
  const PresetSubBank* s = subBankAt(bank, subBank);
  return s != nullptr ? s->presetAt(preset) : nullptr;
}

bool BankLibrary::isUserBank(int32_t bank) const {
  const LibraryLock lock;
  return isRealBank(bank) && banks_[static_cast<std::size_t>(bank)]->isUser;
}

int32_t BankLibrary::findBank(const std::string& name) const {
  const LibraryLock lock;
  for (int32_t b = 0; b < realCount(); ++b)
    if (banks_[static_cast<std::size_t>(b)]->name() == name) return b;
  return -1;
}

std::string BankLibrary::bankFolderPath(int32_t bank) const { return lumo::presets::bankFolderPath(*settings_, bank); }

// ---- loading ----

void BankLibrary::reloadFromTree() {
  const LibraryLock lock;
  LibraryTreeWalk walk = walkLibraryTree(*settings_);
  unreadableNames_ = std::move(walk.damaged);
  takeLists(std::move(walk.banks));
}

std::vector<std::unique_ptr<PresetBank>> BankLibrary::takeLists(std::vector<std::unique_ptr<PresetBank>> banks) {
  // "All" refers to the records of the lists it replaces.
  allBank_.clearSubBankList();
  std::swap(banks_, banks);
  listsDifferFromDisk_ = false;
  rebuildAllBank();
  noteListedFolders();
  return banks;
}

// A folder that cannot be deleted whole is left as it was (the file layer
// checks before it removes anything), so nothing is renumbered: the lists,
// which may have dropped the entry already, are read back from the disk.
void BankLibrary::followTheDiskAfterAFailedDelete() { reloadFromTree(); }

void BankLibrary::settle() {
  if (listsDifferFromDisk_) {
    reloadFromTree();
    return;
  }
  rebuildAllBank();
  noteListedFolders();  // the entries this change made or renamed
}

// ---- order and "All" ----

int32_t BankLibrary::renumberBankFolders() {
  std::vector<int32_t> numbers;
  for (const auto& bank : banks_) numbers.push_back(bank->index);
  for (std::size_t p = 0; p < numbers.size(); ++p)
    if (numbers[p] != static_cast<int32_t>(p)) {
      announceChange();
      break;
    }
  const bool moved = renumberFolders(numbers, folderRenamesIn(*settings_, settings_->saveFolder(), 'P'));
  for (std::size_t p = 0; p < banks_.size(); ++p) banks_[p]->index = numbers[p];
  return moved ? 0 : -1;
}

int32_t BankLibrary::sortBanks() {
  const ChangeScope change(*this);
  if (!change.held()) return change.failure();
  orderBanks(banks_);
  noteDiskResult(renumberBankFolders());
  settle();
  return 0;
}

void BankLibrary::rebuildAllBank() {
  const LibraryLock lock;
  allBank_.clearSubBankList();
  for (int32_t b = 0; b < realCount(); ++b) {
    const PresetBank& bank = *banks_[static_cast<std::size_t>(b)];
    for (int32_t s = 0; s < bank.subBankCount(); ++s) {
      const PresetSubBank* subBank = bank.subBankAt(s);
      int32_t all = allBank_.findSubBank(subBank->name());
      if (all < 0) {
        auto gathered = std::make_unique<PresetSubBank>(settings_, PresetSubBank::Ownership::RefersOnly);
        gathered->setName(subBank->name());
        allBank_.addSubBank(std::move(gathered), std::string(), false);
        all = allBank_.subBankCount() - 1;
      }
      for (int32_t i = 0; i < subBank->presetCount(); ++i) {
        PresetRecord* record = subBank->presetAt(i);
        record->originBank = b;
        record->originSubBank = s;
        record->originPreset = i;
        allBank_.subBankAt(all)->addPresetReference(record);
      }
    }
  }
}

// ---- creation ----

int32_t BankLibrary::appendBank(std::unique_ptr<PresetBank> bank, bool write) {
  const ChangeScope change(*this);
  if (!change.held()) return change.failure();
  if (!bank) return 0;
  const int32_t n = realCount();
  bank->index = n;
  const std::string name = bank->name();
  banks_.push_back(std::move(bank));
  if (!write) return 0;
  const int32_t created = noteDiskResult(createBankFolder(name, n));
  if (created != 0) banks_.pop_back();  // the list never names a bank without its folder
  return created;
}

int32_t BankLibrary::createBankFolder(const std::string& name, int32_t bank) {
  const ChangeScope change(*this);
  if (!change.held()) return change.failure();
  return createFilledFolder(*settings_, settings_->saveFolder(), "P" + std::to_string(bank), [&](const std::string& folder) {
    return writeNameFile(*settings_, childPath(*settings_, folder, names::kBankNameFile), name, NameFileForm::Plain);
  });
}

int32_t BankLibrary::createBank(std::string& bankName, std::string& subBankName, std::string& presetName,
                                const PresetContent& content) {
  Position banks;  // the bank level, as on disk
  const ChangeScope change(*this, &banks);
  if (!change.held()) return change.failure();
  bankName = uniqueName(bankName, [&](const std::string& n) { return findBank(n) >= 0; });
  subBankName = uniqueName(subBankName, [](const std::string&) { return false; });
  presetName = uniqueName(presetName, [](const std::string&) { return false; });
  auto record = std::make_unique<PresetRecord>();
  record->setName(presetName.c_str());
  auto subBank = std::make_unique<PresetSubBank>(settings_);
  subBank->setName(subBankName);
  (void)subBank->addPreset(std::move(record), std::string(), 0, false);  // only the list: never fails
  auto bank = std::make_unique<PresetBank>(settings_);
  bank->setName(bankName);
  (void)bank->addSubBank(std::move(subBank), std::string(), false);
  // The whole tree is written aside and moved into place in one step: a
  // bank that cannot be written whole leaves nothing behind, and no
  // renumbering ever meets a half-made folder.
  announceChange();
  const int32_t written =
      noteDiskResult(bank->writeAsNewBankFolder(realCount(), contentNamed(content, {bankName, subBankName, presetName})));
  if (written != 0) {
    settle();  // nothing changed: the lists are read back from the disk
    return written;
  }
  (void)appendBank(std::move(bank), false);  // only the list: never fails
  sortBanks();
  notifyPresetsChanged();
  notifySubBanksChanged();
  notifyBanksChanged();
  notifyOtherInstances();
  return 0;
}

int32_t BankLibrary::addImportedBank(std::unique_ptr<PresetBank> bank) {
  Position banks;  // the bank level, as on disk
  const ChangeScope change(*this, &banks);
  if (!change.held()) return change.failure();
  if (!bank) return 0;
  const std::string name = uniqueName(bank->name().empty() ? std::string("Default") : bank->name(),
                                      [&](const std::string& n) { return findBank(n) >= 0; });
  bank->setName(name);
  // The folder is written at the number the bank takes in the list.
  const int32_t number = realCount();
  announceChange();
  const int32_t written = noteDiskResult(bank->writeAsNewBankFolder(number));
  if (written != 0) {
    settle();  // nothing changed: the lists are read back from the disk
    return written;
  }
  (void)appendBank(std::move(bank), false);  // only the list: never fails
  // The folder already holds a name file in the plain form; this one adds the
  // end mark the library writes. When it cannot, the plain one stays and names the bank.
  (void)writeBankNameFile(name, number);
  sortBanks();
  notifyBanksChanged();
  notifyOtherInstances();
  return 0;
}

int32_t BankLibrary::createSubBank(std::string& subBankName, std::string& presetName, int32_t bank,
                                   const PresetContent& content) {
  const ChangeScope change(*this, &bank);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  PresetBank& target = *banks_[static_cast<std::size_t>(bank)];
  subBankName = uniqueName(subBankName, [&](const std::string& n) { return target.findSubBank(n) >= 0; });
  presetName = uniqueName(presetName, [](const std::string&) { return false; });
  auto record = std::make_unique<PresetRecord>();
  record->setName(presetName.c_str());
  auto subBank = std::make_unique<PresetSubBank>(settings_);
  subBank->setName(subBankName);
  (void)subBank->addPreset(std::move(record), std::string(), 0, false);  // only the list: never fails
  // The sub-bank folder is written whole with its first preset, aside, and
  // moved into place in one step: no sub-bank is ever seen without it.
  const std::string bankPath = bankFolderPath(bank);
  announceChange();
  const int32_t created = noteDiskResult(target.addSubBank(
      std::move(subBank), bankPath, true, contentNamed(content, {target.name(), subBankName, presetName})));
  if (created != 0) {
    settle();  // nothing changed: the lists are read back from the disk
    return created;
  }
  noteDiskResult(target.sortSubBanks(bankPath));
  settle();
  notifyPresetsChanged();
  notifySubBanksChanged();
  notifyOtherInstances();
  return 0;
}

int32_t BankLibrary::createPreset(std::string& presetName, int32_t bank, int32_t subBank,
                                  const PresetContent& content) {
  const ChangeScope change(*this, &bank, &subBank);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  PresetSubBank* target = subBankAt(bank, subBank);
  if (target == nullptr) return kNoSuchEntry;
  presetName = uniqueName(presetName, [&](const std::string& n) { return target->findPreset(n) >= 0; });
  auto record = std::make_unique<PresetRecord>();
  record->setName(presetName.c_str());
  const std::string bankPath = bankFolderPath(bank);
  announceChange();
  const int32_t created = noteDiskResult(target->addPreset(
      std::move(record), bankPath, subBank, true,
      contentNamed(content, {banks_[static_cast<std::size_t>(bank)]->name(), target->name(), presetName})));
  if (created != 0) {
    settle();  // nothing changed: the lists are read back from the disk
    return created;
  }
  noteDiskResult(target->sortPresets(bankPath, subBank));
  settle();
  notifyPresetsChanged();
  notifyOtherInstances();
  return 0;
}

// ---- renames ----

int32_t BankLibrary::writeBankNameFile(const std::string& name, int32_t bank) {
  const ChangeScope change(*this);
  if (!change.held()) return change.failure();
  const bool factory = isRealBank(bank) && !banks_[static_cast<std::size_t>(bank)]->isUser;
  const std::string text = factory ? name + " " + names::kFactoryMark : name;
  // Where folders are told apart by their name files, a new one is another folder.
  if (isRealBank(bank)) banks_[static_cast<std::size_t>(bank)]->listedFolder = {};
  return writeNameFile(*settings_, childPath(*settings_, bankFolderPath(bank), names::kBankNameFile), text,
                       NameFileForm::TerminatedByNul);
}

int32_t BankLibrary::writeSubBankNameFile(const std::string& name, int32_t bank, int32_t subBank) {
  const ChangeScope change(*this);
  if (!change.held()) return change.failure();
  const std::string path = subBankFolderPath(*settings_, bankFolderPath(bank), subBank);
  if (PresetSubBank* listed = subBankAt(bank, subBank); listed != nullptr && isRealBank(bank)) listed->listedFolder = {};
  return writeNameFile(*settings_, childPath(*settings_, path, names::kSubBankNameFile), name,
                       NameFileForm::TerminatedByNul);
}

int32_t BankLibrary::writePresetNameFile(const std::string& name, int32_t bank, int32_t subBank, int32_t preset) {
  const ChangeScope change(*this);
  if (!change.held()) return change.failure();
  const std::string path = presetFolderPath(*settings_, bankFolderPath(bank), subBank, preset);
  if (PresetRecord* listed = presetRecordAt(bank, subBank, preset); listed != nullptr && isRealBank(bank))
    listed->listedFolder = {};
  return writeNameFile(*settings_, childPath(*settings_, path, names::kPresetNameFile), name,
                       NameFileForm::TerminatedByNul);
}

int32_t BankLibrary::renameBank(const std::string& name, int32_t bank) {
  const ChangeScope change(*this, &bank);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  if (name != getBankName(bank) && findBank(name) >= 0) return kNameTaken;
  announceChange();
  banks_[static_cast<std::size_t>(bank)]->setName(name);
  const int32_t written = noteDiskResult(writeBankNameFile(name, bank));
  sortBanks();
  notifyBanksChanged();
  notifyOtherInstances();
  return written;
}

int32_t BankLibrary::renameSubBank(const std::string& name, int32_t bank, int32_t subBank) {
  const ChangeScope change(*this, &bank, &subBank);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  PresetSubBank* target = subBankAt(bank, subBank);
  if (target == nullptr) return kNoSuchEntry;
  if (name != target->name() && banks_[static_cast<std::size_t>(bank)]->findSubBank(name) >= 0) return kNameTaken;
  announceChange();
  target->setName(name);
  const int32_t written = noteDiskResult(writeSubBankNameFile(name, bank, subBank));
  noteDiskResult(banks_[static_cast<std::size_t>(bank)]->sortSubBanks(bankFolderPath(bank)));
  settle();
  notifySubBanksChanged();
  notifyOtherInstances();
  return written;
}

int32_t BankLibrary::renamePreset(const std::string& name, int32_t bank, int32_t subBank, int32_t preset) {
  const ChangeScope change(*this, &bank, &subBank, &preset);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  PresetSubBank* target = subBankAt(bank, subBank);
  if (target == nullptr || target->presetAt(preset) == nullptr) return kNoSuchEntry;
  if (name != target->presetAt(preset)->name() && target->findPreset(name) >= 0) return kNameTaken;
  announceChange();
  target->presetAt(preset)->setName(name.c_str());
  const int32_t written = noteDiskResult(writePresetNameFile(name, bank, subBank, preset));
  noteDiskResult(target->sortPresets(bankFolderPath(bank), subBank));
  settle();
  notifyPresetsChanged();
  notifyOtherInstances();
  return written;
}

// ---- deletions ----

// What a level that loses its last entry gets in its place: the entry the
// repair gives a level without one, under the default names, its preset
// with an empty "Parametres". The tool bar never deletes the last entry of
// a level, but two processes that each delete one of the last two reach it.
namespace {
std::unique_ptr<PresetRecord> defaultPreset() {
  auto record = std::make_unique<PresetRecord>();
  record->setName(names::kDefaultPresetName);
  return record;
}

std::unique_ptr<PresetSubBank> defaultSubBank(const PresetFileSettings* settings) {
  auto subBank = std::make_unique<PresetSubBank>(settings);
  subBank->setName(names::kDefaultSubBankName);
  (void)subBank->addPreset(defaultPreset(), std::string(), 0, false);  // only the list: never fails
  return subBank;
}
}  // namespace

// The default entry is made (whole, after the last one) before the last
// entry goes, and the renumbering then moves it to the first place: a
// process killed at any step leaves every level something to load, the
// entry it was deleting or the default one, and at most a gap or a hidden
// folder that the next process holding the lock file puts right.

int32_t BankLibrary::deleteBankFolder(int32_t bank) {
  // The whole folder or nothing of it (the file layer checks first): a bank
  // that cannot be removed stays as it was, every sub-bank and preset.
  return lumo::presets::deleteFolder(*settings_, bankFolderPath(bank));
}

int32_t BankLibrary::deleteBank(int32_t bank) {
  const ChangeScope change(*this, &bank);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  announceChange();
  const int32_t spare = realCount();  // the folder a default bank takes
  if (spare == 1) {
    auto replacement = std::make_unique<PresetBank>(settings_);
    replacement->setName(names::kDefaultBankName);
    (void)replacement->addSubBank(defaultSubBank(settings_), std::string(), false);  // only the list
    const int32_t made = noteDiskResult(replacement->writeAsNewBankFolder(spare));
    if (made != 0) {
      followTheDiskAfterAFailedDelete();
      notifyBanksChanged();
      return made;
    }
    (void)appendBank(std::move(replacement), false);  // only the list: never fails
  }
  const int32_t deleted = noteDiskResult(deleteBankFolder(bank));
  if (deleted != 0) {
    // The default bank made above goes again: the library stays as it was.
    if (spare == 1) (void)deleteBankFolder(spare);
    followTheDiskAfterAFailedDelete();
    notifyBanksChanged();
    return deleted;
  }
  // "All" still refers to the bank's presets until it is rebuilt below.
  allBank_.clearSubBankList();
  banks_.erase(banks_.begin() + bank);
  sortBanks();
  notifyBanksChanged();
  notifyOtherInstances();
  return 0;
}

int32_t BankLibrary::deleteSubBank(int32_t bank, int32_t subBank) {
  const ChangeScope change(*this, &bank, &subBank);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank) || subBankAt(bank, subBank) == nullptr) return kNoSuchEntry;
  PresetBank& target = *banks_[static_cast<std::size_t>(bank)];
  const std::string bankPath = bankFolderPath(bank);
  announceChange();
  allBank_.clearSubBankList();
  const int32_t spare = target.subBankCount();  // the folder a default sub-bank takes
  if (spare == 1) {
    const int32_t made = noteDiskResult(target.addSubBank(defaultSubBank(settings_), bankPath, true));
    if (made != 0) {
      followTheDiskAfterAFailedDelete();
      notifySubBanksChanged();
      return made;
    }
  }
  const int32_t deleted = noteDiskResult(target.deleteSubBank(bankPath, subBank));
  if (deleted != 0) {
    // The default sub-bank made above goes again: the library stays as it was.
    if (spare == 1) (void)lumo::presets::deleteFolder(*settings_, subBankFolderPath(*settings_, bankPath, spare));
    followTheDiskAfterAFailedDelete();
    notifySubBanksChanged();
    return deleted;
  }
  noteDiskResult(target.sortSubBanks(bankPath));
  settle();
  notifySubBanksChanged();
  notifyOtherInstances();
  return deleted;
}

int32_t BankLibrary::deletePreset(int32_t bank, int32_t subBank, int32_t preset) {
  const ChangeScope change(*this, &bank, &subBank, &preset);
  if (!change.held()) return change.failure();
  if (!isRealBank(bank)) return kNoSuchEntry;
  PresetSubBank* target = subBankAt(bank, subBank);
  if (target == nullptr || target->presetAt(preset) == nullptr) return kNoSuchEntry;
  const std::string bankPath = bankFolderPath(bank);
  announceChange();
  allBank_.clearSubBankList();
  const int32_t spare = target->presetCount();  // the folder a default preset takes
  if (spare == 1) {
    const int32_t made = noteDiskResult(target->addPreset(defaultPreset(), bankPath, subBank, true));
    if (made != 0) {
      followTheDiskAfterAFailedDelete();
      notifyPresetsChanged();
      return made;
    }
  }
  const int32_t deleted = noteDiskResult(target->deletePreset(bankPath, subBank, preset));
  if (deleted != 0) {
    // The default preset made above goes again: the library stays as it was.
    if (spare == 1)
      (void)lumo::presets::deleteFolder(*settings_, presetFolderPath(*settings_, bankPath, subBank, spare));
    followTheDiskAfterAFailedDelete();
    notifyPresetsChanged();
    return deleted;
  }
  noteDiskResult(target->sortPresets(bankPath, subBank));
  settle();
  notifyPresetsChanged();
  notifyOtherInstances();
  return 0;
}

// ---- preset files ----

std::unique_ptr<CCPFileIO> BankLibrary::openPresetFile(int32_t bank, int32_t subBank, int32_t preset,
                                                       const char* mode, int32_t* failure) {
  int32_t unused = 0;
  int32_t& why = failure != nullptr ? *failure : unused;
  if (!isRealBank(bank) || presetRecordAt(bank, subBank, preset) == nullptr) {
    why = kNoSuchEntry;
    return nullptr;
  }
  const std::string path =
      childPath(*settings_, presetFolderPath(*settings_, bankFolderPath(bank), subBank, preset), names::kParameterFile);
  auto file = CCPFileIO::create(settings_);
  const int32_t opened = file->openInDataFolder(path.c_str(), mode);
  if (opened == fileio::kOk) return file;
  why = opened == kNoSuchEntry ? fileio::kFailed : opened;
  return nullptr;
}

std::unique_ptr<CCPFileIO> BankLibrary::openPresetFileForWrite(int32_t bank, int32_t subBank, int32_t preset,
                                                               int32_t* failure) {
  const ChangeScope change(*this, &bank, &subBank, &preset);
  if (!change.held()) {
    if (failure != nullptr) *failure = change.failure();
    return nullptr;
  }
  return openPresetFile(bank, subBank, preset, "wb", failure);
}

std::unique_ptr<CCPFileIO> BankLibrary::openPresetFileForRead(int32_t bank, int32_t subBank, int32_t preset) {
  const LibraryLock lock;
  return openPresetFile(bank, subBank, preset, "rt");
}
