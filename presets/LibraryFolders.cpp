/*
 * Builds, probes and changes the library's folder tree through the file layer, each function
 * making its own file object for paths relative to the data folder. A folder counts as present
 * when its level's name file opens, and counting walks numbers up from 0 until the first gap.
 * createFilledFolder builds a folder under a hidden name that carries the process id, lets the
 * caller fill it, and renames it into place only when filling succeeded; otherwise it deletes the
 * hidden folder. writeNameFile compares the file's bytes first, so a name file that already holds
 * them is left untouched.
 */
#include "presets/LibraryFolders.h"

#include <algorithm>
#include <memory>

#include <unistd.h>

#include "presets/CCPFileIO.h"
#include "presets/PresetFileSettings.h"

namespace lumo::presets {
namespace {

// Letter and number joined with no separator: ('P', 3) gives "P3", and a negative number keeps its
// sign, ('B', -1) giving "B-1".
std::string lettered(char letter, int32_t number) { return std::string(1, letter) + std::to_string(number); }

// Whether the file holds exactly `bytes` (a name file: a few bytes).
bool holdsExactly(const PresetFileSettings& settings, const std::string& path, const std::string& bytes) {
  auto file = CCPFileIO::create(&settings);
  // A file that does not open never equals the bytes, so writeNameFile goes on to create it.
  if (file->openInDataFolder(path.c_str(), "rb") != fileio::kOk) return false;
  std::string held;
  char byte = 0;
  while (held.size() <= bytes.size() && file->read(&byte, 1, 1) == 1) held.push_back(byte);
  static_cast<void>(file->close());  // nothing was written
  return held == bytes;
}

}  // namespace

bool opensForReading(const PresetFileSettings& settings, const std::string& path) {
  auto file = CCPFileIO::create(&settings);
  if (file->openInDataFolder(path.c_str(), "r") != fileio::kOk) return false;
  static_cast<void>(file->close());  // nothing was written
  return true;
}

std::vector<std::string> listChildNames(const PresetFileSettings& settings, const std::string& folder,
                                        ChildKind kind) {
  auto file = CCPFileIO::create(&settings);
  // Picks the listing call by kind; FilesAndFolders leaves the switch and lists every entry.
  auto list = [&](int32_t capacity, FileNameBuffer* names) {
    switch (kind) {
      case ChildKind::Files: return file->listFiles(folder.c_str(), capacity, names);
      case ChildKind::Folders: return file->listFolders(folder.c_str(), capacity, names);
      case ChildKind::FilesAndFolders: break;
    }
    return file->listEntries(folder.c_str(), capacity, names);
  };
  std::vector<std::string> result;
  // The first listing offers 64 slots; when the file layer reports more names than slots, for
  // example 100, the buffer grows to exactly that count and the folder is listed again, up to
  // three times in all; if every attempt found more than it had room for, the answer stays empty.
  int32_t capacity = 64;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto buffers = std::make_unique<FileNameBuffer[]>(static_cast<std::size_t>(capacity));
    const int32_t found = list(capacity, buffers.get());
    if (found > capacity) {
      capacity = found;  // the folder holds more than the first guess: list again
      continue;
    }
    for (int32_t k = 0; k < found; ++k) result.emplace_back(buffers[static_cast<std::size_t>(k)]);
    break;
  }
  return result;
}

std::string childPath(const PresetFileSettings& settings, const std::string& parent, const std::string& child) {
  return parent + settings.separator() + child;
}

std::string bankFolderPath(const PresetFileSettings& settings, int32_t bank) {
  return childPath(settings, settings.saveFolder(), lettered('P', bank));
}

std::string subBankFolderPath(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank) {
  return childPath(settings, bankPath, lettered('B', subBank));
}

std::string presetFolderPath(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank,
                             int32_t preset) {
  return childPath(settings, subBankFolderPath(settings, bankPath, subBank), lettered('I', preset));
}

int32_t readNameFile(const PresetFileSettings& settings, const std::string& path, std::string& name,
                     std::string& second) {
  auto file = CCPFileIO::create(&settings);
  const int32_t opened = file->openInDataFolder(path.c_str(), "r");
  if (opened != fileio::kOk) return opened;
  FileNameBuffer token{};
  name.clear();
  second.clear();
  // A file with no token leaves both strings empty, and the second token is only read when a first
  // was found.
  if (file->readToken(token) == fileio::kOk) name = token;
  token[0] = '\0';
  if (!name.empty() && file->readToken(token) == fileio::kOk) second = token;
  // The close code is not answered: only the open code or kOk is.
  file->close();
  return fileio::kOk;
}

int32_t readNameFile(const PresetFileSettings& settings, const std::string& path, std::string& name) {
  std::string unused;
  return readNameFile(settings, path, name, unused);
}

int32_t writeNameFile(const PresetFileSettings& settings, const std::string& path, const std::string& name,
                      NameFileForm form) {
  const bool terminated = form == NameFileForm::TerminatedByNul;
  // A name never carries a NUL of its own into the file.
  const std::string bytes = name.substr(0, name.find('\0'));
  // A file that holds these very bytes stays as it is: every save rewrites
  // the names of its bank, sub-bank and preset, and where the file system
  // keeps no mark of a folder's making an unchanged name file vouches for its
  // folder to every other process (EntryIdentity.h).
  if (holdsExactly(settings, path, terminated ? bytes + '\0' : bytes)) return fileio::kOk;
  auto file = CCPFileIO::create(&settings);
  // Plain names go through text mode "w", NUL-terminated ones through binary "wb", as NameFileForm
  // describes.
  const int32_t opened = file->openInDataFolder(path.c_str(), terminated ? "wb" : "w");
  if (opened != fileio::kOk) return opened;
  int32_t result = file->write(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
  // The empty literal's own terminator supplies the single NUL byte written after the name.
  if (terminated && result == fileio::kOk) result = file->write("", 1, 1);
  const int32_t closed = file->close();
  // A failed write's code wins over the close code; the file is closed either way.
  return result != fileio::kOk ? result : closed;
}

int32_t writeEmptyFile(const PresetFileSettings& settings, const std::string& path) {
  auto file = CCPFileIO::create(&settings);
  const int32_t opened = file->openInDataFolder(path.c_str(), "w");
  if (opened != fileio::kOk) return opened;
  return file->close();
}

int32_t writeFile(const PresetFileSettings& settings, const std::string& path, const FileContent& content) {
  // No content means an empty file opened with "w", not "wb".
  if (!content) return writeEmptyFile(settings, path);
  auto file = CCPFileIO::create(&settings);
  const int32_t opened = file->openInDataFolder(path.c_str(), "wb");
  if (opened != fileio::kOk) return opened;
  const int32_t written = content(*file);
  const int32_t closed = file->close();
  // The content's non-zero code wins over the close code.
  return written != 0 ? written : closed;
}

// Presence is judged by the name file alone: a folder whose name file is missing or unreadable
// counts as absent, as does a name file whose folder holds nothing else.
int32_t subBankFolderExists(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank) {
  return opensForReading(settings,
                         childPath(settings, subBankFolderPath(settings, bankPath, subBank), names::kSubBankNameFile))
             ? 0
             : -1;
}

int32_t presetFolderExists(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank,
                           int32_t preset) {
  return opensForReading(settings, childPath(settings, presetFolderPath(settings, bankPath, subBank, preset),
                                             names::kPresetNameFile))
             ? 0
             : -1;
}

bool bankFolderExists(const PresetFileSettings& settings, int32_t bank) {
  return opensForReading(settings, childPath(settings, bankFolderPath(settings, bank), names::kBankNameFile));
}

// Stops at the first gap: with P0, P1 and P3 present the count is 2, and P3 is never looked at.
int32_t countBankFolders(const PresetFileSettings& settings) {
  int32_t n = 0;
  while (bankFolderExists(settings, n)) ++n;
  return n;
}

int32_t countSubBankFolders(const PresetFileSettings& settings, const std::string& bankPath) {
  int32_t n = 0;
  while (subBankFolderExists(settings, bankPath, n) == 0) ++n;
  return n;
}

int32_t countPresetFolders(const PresetFileSettings& settings, const std::string& bankPath, int32_t subBank) {
  int32_t n = 0;
  while (presetFolderExists(settings, bankPath, subBank, n) == 0) ++n;
  return n;
}

// First half of a renumbering rename: ('B', 2, 5) renames B2 to "5"; a bare number is no lettered
// name, so it cannot collide with a folder still in use.
int32_t renameLetterFolderToNumber(const PresetFileSettings& settings, const std::string& parent, char letter,
                                   int32_t from, int32_t to) {
  auto file = CCPFileIO::create(&settings);
  return file->rename(parent.c_str(), lettered(letter, from).c_str(), std::to_string(to).c_str());
}

// Second half: ('B', 5) renames "5" to B5.
int32_t renameNumberToLetterFolder(const PresetFileSettings& settings, const std::string& parent, char letter,
                                   int32_t number) {
  auto file = CCPFileIO::create(&settings);
  return file->rename(parent.c_str(), std::to_string(number).c_str(), lettered(letter, number).c_str());
}

int32_t createFolder(const PresetFileSettings& settings, const std::string& parent, const std::string& name) {
  auto file = CCPFileIO::create(&settings);
  return file->createFolder(parent.c_str(), name.c_str());
}

int32_t createFilledFolder(const PresetFileSettings& settings, const std::string& parent, const std::string& name,
                           const std::function<int32_t(const std::string& folder)>& fill) {
  // A file in the way is not replaced (a folder that holds anything never is).
  const std::vector<std::string> files = listChildNames(settings, parent, ChildKind::Files);
  if (std::find(files.begin(), files.end(), name) != files.end()) return fileio::kFailed;
  // For a name "P0" and process 1234 the folder is built as ".creating-P0-1234", which
  // isUnfinishedWorkName recognises.
  const std::string building = names::kCreatingPrefix + name + "-" + std::to_string(::getpid());
  const std::string buildingPath = childPath(settings, parent, building);
  (void)deleteFolder(settings, buildingPath);  // one left by an earlier process of this number
  // A non-zero create code is answered as it is, with nothing to clean up.
  const int32_t created = createFolder(settings, parent, building);
  if (created != 0) return created;
  int32_t result = fill(buildingPath);
  // The rename into place runs only when fill answered 0.
  if (result == 0) {
    auto file = CCPFileIO::create(&settings);
    result = file->rename(parent.c_str(), building.c_str(), name.c_str());
  }
  // Both a failed fill and a failed rename leave the hidden folder deleted; the result of that
  // deletion is ignored.
  if (result != 0) (void)deleteFolder(settings, buildingPath);
  return result;
}

bool isUnfinishedWorkName(const std::string& name) {
  // rfind from position 0 matches only at the start, so "x.creating-" is no unfinished work.
  for (const char* prefix : {names::kCreatingPrefix, names::kImportingPrefix, fileio::kDeletingPrefix})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

int32_t deleteFile(const PresetFileSettings& settings, const std::string& path) {
  auto file = CCPFileIO::create(&settings);
  return file->deleteFile(path.c_str());
}

int32_t deleteFolder(const PresetFileSettings& settings, const std::string& path) {
  auto file = CCPFileIO::create(&settings);
  return file->deleteFolder(path.c_str());
}

}  // namespace lumo::presets
