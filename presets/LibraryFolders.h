#pragma once
// The library's folder tree under "save": path texts for banks (P<b>),
// sub-banks (B<s>) and presets (I<i>), their name files, counting of the
// dense folder numbers and the two-step folder renames used when lists are
// renumbered. Every function creates its own file object and destroys it
// before returning.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumo::presets {

class CCPFileIO;
class PresetFileSettings;

namespace names {
constexpr const char* kBankNameFile = "NomPreset";
constexpr const char* kSubBankNameFile = "NomBanque";
constexpr const char* kPresetNameFile = "NomInstrument";
constexpr const char* kParameterFile = "Parametres";
constexpr const char* kFactoryMark = "FACTORY";
// Names given to an entry whose own name cannot be read.
constexpr const char* kDefaultBankName = "Default_Bank";
constexpr const char* kDefaultSubBankName = "Default_SubBank";
constexpr const char* kDefaultPresetName = "Default_Preset";
// Hidden names under which a folder is built before it moves into place in
// one step: one still so named was left by a process that ended before it
// had finished it (the file layer's ".deleting-" folders likewise).
constexpr const char* kCreatingPrefix = ".creating-";
constexpr const char* kImportingPrefix = ".importing-";
}  // namespace names

// True for a folder name that only a process's unfinished work bears.
bool isUnfinishedWorkName(const std::string& name);

enum class ChildKind { Files, Folders, FilesAndFolders };
// The names of every child of a folder of the data folder, in the order the
// file system lists them; empty when the folder does not exist.
std::vector<std::string> listChildNames(const PresetFileSettings& settings, const std::string& folder,
                                        ChildKind kind);

// "save\P<b>" (the folder name and separator of the settings).
std::string bankFolderPath(const PresetFileSettings& settings, int32_t bank);
// <bank path>\B<s> and <bank path>\B<s>\I<i>.
std::string subBankFolderPath(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank);
std::string presetFolderPath(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank,
                             int32_t preset);
std::string childPath(const PresetFileSettings& settings, const std::string& parent, const std::string& child);

// Reads the first token of a name file ("" when the file holds none); 0 or
// the open code.
[[nodiscard]] int32_t readNameFile(const PresetFileSettings& settings, const std::string& path, std::string& name);
// As readNameFile, also answering the second token (a factory bank's mark).
[[nodiscard]] int32_t readNameFile(const PresetFileSettings& settings, const std::string& path, std::string& name,
                     std::string& second);

enum class NameFileForm {
  Plain,           // the name's bytes, opened with "w"
  TerminatedByNul  // the name's bytes and a NUL, opened with "wb"
};
// Replaces a name file, unless it holds these bytes already; 0 or the open
// (or close) code.
[[nodiscard]] int32_t writeNameFile(const PresetFileSettings& settings, const std::string& path, const std::string& name,
                      NameFileForm form);
// Creates an empty file (mode "w"); 0 or the open code.
[[nodiscard]] int32_t writeEmptyFile(const PresetFileSettings& settings, const std::string& path);

// Writes a file's bytes into the file opened for it; 0 or a non-zero code.
using FileContent = std::function<int32_t(CCPFileIO& file)>;
// Writes a file (mode "wb") with `content`, or an empty one when there is
// none; 0 or the first failing code.
[[nodiscard]] int32_t writeFile(const PresetFileSettings& settings, const std::string& path,
                                const FileContent& content);

// Whether the file at `path` (in the data folder) opens for reading.
bool opensForReading(const PresetFileSettings& settings, const std::string& path);

// 0 when the name file of that folder opens for reading, else -1.
int32_t subBankFolderExists(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank);
int32_t presetFolderExists(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank,
                           int32_t preset);
bool bankFolderExists(const PresetFileSettings& settings, int32_t bank);

// Number of consecutive folder numbers from 0 whose name file opens.
int32_t countBankFolders(const PresetFileSettings& settings);
int32_t countSubBankFolders(const PresetFileSettings& settings, const std::string& bankPath);
int32_t countPresetFolders(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank);

// Folder renames inside one parent: <letter><from> to the bare number <to>,
// and back from the bare number <n> to <letter><n>. 0 or the file layer's code.
[[nodiscard]] int32_t renameLetterFolderToNumber(const PresetFileSettings& settings, const std::string& parent, char letter,
                                   int32_t from, int32_t to);
[[nodiscard]] int32_t renameNumberToLetterFolder(const PresetFileSettings& settings, const std::string& parent, char letter,
                                   int32_t number);

// Creates <parent>\<name>; 0 or the file layer's code.
[[nodiscard]] int32_t createFolder(const PresetFileSettings& settings, const std::string& parent, const std::string& name);
// Creates <parent>\<name> whole or not at all: the folder is built under a
// hidden name, `fill` writes its contents there (it gets that folder's path
// and answers 0 or a code), and only then does it move into place in one
// step. An entry of that name that holds anything is never replaced. A
// failure leaves nothing behind; 0 or the first failing code.
[[nodiscard]] int32_t createFilledFolder(const PresetFileSettings& settings, const std::string& parent,
                                         const std::string& name,
                                         const std::function<int32_t(const std::string& folder)>& fill);
// Deletes a file or (recursively) a folder; 0 or the file layer's code.
[[nodiscard]] int32_t deleteFile(const PresetFileSettings& settings, const std::string& path);
[[nodiscard]] int32_t deleteFolder(const PresetFileSettings& settings, const std::string& path);

}  // namespace lumo::presets
