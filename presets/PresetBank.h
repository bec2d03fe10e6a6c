#pragma once
// One bank of the library in memory (name, factory or user, stamp, folder
// number, sub-banks) and the bank level of the folder tree: sub-bank folders
// B<s> with their name files, sorting and renumbering. The bank file
// (".lumobank") export and import live in BankFile.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presets/BankChunkIO.h"
#include "presets/EntryIdentity.h"
#include "presets/PresetSubBank.h"
#include "presets/UserDialogs.h"

namespace lumo::presets {

class CCPFileIO;
class PresetFileSettings;

namespace bankfile {
constexpr int32_t kImpossibleCount = -5;
constexpr int32_t kCorrupted = -1;    // the second chunk is no "BANK"
constexpr int32_t kMissingEntry = -1;  // a sub-bank or preset is not there
constexpr int32_t kWriteFailed = -1;  // a file of the new bank folder could not be written

enum class ExportKind : int32_t { Bank = 0, SubBank = 1, Preset = 2 };
}  // namespace bankfile

class PresetBank {
 public:
  explicit PresetBank(const PresetFileSettings* settings);
  ~PresetBank();
  PresetBank(const PresetBank&) = delete;
  PresetBank& operator=(const PresetBank&) = delete;

  void setName(const std::string& text) { name_ = text; }
  const std::string& name() const { return name_; }
  const std::array<char, 4>& stamp() const { return stamp_; }

  int32_t subBankCount() const { return static_cast<int32_t>(subBanks_.size()); }
  PresetSubBank* subBankAt(int32_t s) const;
  int32_t findSubBank(const std::string& subBankName) const;

  // Appends; the sub-bank's number becomes its position. With `write` also
  // creates its folder whole, with a folder for each preset of its list
  // whose "Parametres" `content` writes (empty without), and when that fails
  // the entry goes again. 0 or the folder-writing code.
  int32_t addSubBank(std::unique_ptr<PresetSubBank> subBank, const std::string& bankPath, bool write,
                     const FileContent& content = {});
  // Creates <bank path>\B<s> and its NomBanque (no NUL).
  [[nodiscard]] int32_t writeSubBankFolder(const std::string& subBankName, const std::string& bankPath, int32_t s) const;
  // Deletes the preset folders, NomBanque and the folder of sub-bank s; -1
  // when s is out of range.
  [[nodiscard]] int32_t deleteSubBankFolder(const std::string& bankPath, int32_t s) const;
  // Removes the entry and its folder; 0 or the file layer's code.
  [[nodiscard]] int32_t deleteSubBank(const std::string& bankPath, int32_t s);
  void clearSubBankList() { subBanks_.clear(); }

  // Stable sort by name, then renumbering; 0, or -1 when a folder could not be renamed.
  [[nodiscard]] int32_t sortSubBanks(const std::string& bankPath);
  [[nodiscard]] int32_t renumberSubBankFolders(const std::string& bankPath);

  // ---- Bank files (BankFile.cpp) ----
  // Writes a bank file of the whole bank, one sub-bank or one preset of the
  // folder tree into the opened file. 0 or a non-zero code.
  [[nodiscard]] int32_t exportToFile(CCPFileIO* file, int32_t kind, const std::string& folderName, int32_t bank, int32_t subBank,
                       int32_t preset);
  // Reads a whole bank file into this (fresh) bank without touching the
  // disk. 0 or a non-zero code; on failure the bank holds no sub-bank.
  // A file whose second chunk is no bank is reported to the user as corrupted.
  [[nodiscard]] int32_t readBankFile(CCPFileIO* file, WarningDelivery warnings = WarningDelivery::WaitForUser);
  // Writes the bank as save\P<bank>. The folder is built under a temporary
  // name and moved into place only when every file was written, so a failed
  // import leaves no partial bank behind. With `content`, that writes every
  // preset's "Parametres" instead of the parameters of its record. 0, or -1
  // (fileio::kNoSpace when the disk was full).
  [[nodiscard]] int32_t writeAsNewBankFolder(int32_t bank, const FileContent& content = {});

  // The folder number P<index>; -1 until the library appends the bank.
  int32_t index = -1;
  bool isUser = true;
  // Its folder when the lists were read (PresetRecord::listedFolder).
  FolderIdentity listedFolder;

 private:
  [[nodiscard]] int32_t loadForExport(int32_t kind, const std::string& bankPath, int32_t subBank, int32_t preset);
  [[nodiscard]] int32_t readBankFileContents(WarningDelivery warnings);
  [[nodiscard]] int32_t writeBankFolderContents(const std::string& bankPath, const FileContent& content);

  const PresetFileSettings* settings_;
  std::vector<std::unique_ptr<PresetSubBank>> subBanks_;
  std::array<char, 4> stamp_ = {'0', '0', '0', '0'};
  BankChunkIO chunkStream_;
  std::string name_ = "Bank?";
};

// Shows the "Import failed" warning box (through the installed dialogs).
void showImportCorruptedMessage(WarningDelivery delivery = WarningDelivery::WaitForUser);

// Where an export that made no bank file stopped: the chosen file could not
// be opened, a file of the entry in the library could not be read, or the
// bank file could not be stored whole.
enum class ExportStep { OpenFile, ReadLibrary, StoreFile };
// Shows the "Export failed" warning box for the `entry` ("bank", "sub-bank"
// or "preset") with the file layer's code of the failed step; a full disk,
// a chosen path that is a folder and a chosen folder that does not exist
// are told as such.
void showExportFailedMessage(const char* entry, ExportStep step, int32_t code,
                             WarningDelivery delivery = WarningDelivery::WaitForUser);

}  // namespace lumo::presets
