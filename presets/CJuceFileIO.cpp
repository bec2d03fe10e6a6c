/*
 * Implements the preset library's file layer on JUCE and std::filesystem. An object holds one read
 * stream (a buffered input over an opened file) or one write stream (a ReplacingFileWriter whose
 * data is stored only when it commits). openFile picks between them by the mode string, and close,
 * abandon and the destructor end them. Relative paths are resolved against the data folder, looked
 * up anew from the settings on each call; deletes and renames are limited to paths strictly inside
 * that folder. Text primitives read the open read stream through the text helpers, while folder
 * operations and listings work whatever is open.
 */
#include "presets/CJuceFileIO.h"

#include "presets/DataFolder.h"
#include "presets/DiskFull.h"
#include "presets/OpenedFileStream.h"
#include "presets/PresetFileSettings.h"
#include "presets/TextReading.h"
#include "presets/UserDialogs.h"

#include <climits>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace lumo::presets {
namespace {

using namespace fileio;

constexpr const char* kImportTitle = "Please select the file you want to import...";
constexpr const char* kExportTitle = "Please select the file you want to export...";
constexpr const char* kReplaceQuestionSuffix = " already exists. Do you want to replace it ?";
constexpr const char* kReplaceQuestionMessage =
    "A file or folder with the same name already exists. Replacing it will overwrite its contents.";

// The bytes are taken as UTF-8 text.
juce::String fromBytes(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

// A name is cut to kTextBufferSize - 1 bytes and then NUL-terminated, so a 300-byte name keeps its
// first 255 bytes and buffer[255] holds the NUL.
void copyName(const juce::File& entry, FileNameBuffer& buffer) {
  const std::string name = entry.getFileName().toStdString();
  const std::size_t length = std::min(name.size(), kTextBufferSize - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
}

// Whether every entry under `folder` can be removed: the folder's parent
// and every folder inside must let this process change its entries (the
// kernel answers for root too, which an immutable folder or a read-only
// mount still stops). Links are not followed.
bool canRemoveWhole(const std::filesystem::path& folder) {
  // Write and search permission are needed to remove a folder's entries, and read permission to
  // list them during the walk below.
  auto changeable = [](const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK | X_OK | R_OK) == 0;
  };
  if (!changeable(folder.parent_path()) || !changeable(folder)) return false;
  std::error_code error;
  // An error at any step, including reading an entry's kind, ends the walk and makes the answer
  // false.
  std::filesystem::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error))
    if (it->is_directory(error) && !it->is_symlink(error) && !changeable(it->path())) return false;
  return !error;
}

// A file-system call that failed: a full disk, or any other reason.
int32_t failureOf(const std::error_code& error) { return meansDiskFull(error.value()) ? kNoSpace : kFailed; }

// Used by rename to refuse replacing a folder that still holds anything.
bool isNonEmptyFolder(const juce::File& file) {
  return file.isDirectory() &&
         file.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*") > 0;
}

}  // namespace

// The only file layer made here is the JUCE-backed one.
std::unique_ptr<CCPFileIO> CCPFileIO::create(const PresetFileSettings* settings) {
  return std::make_unique<CJuceFileIO>(settings);
}

CCPFileIO::~CCPFileIO() = default;

CJuceFileIO::CJuceFileIO(const PresetFileSettings* fileSettings) : CCPFileIO(fileSettings) {}

CJuceFileIO::~CJuceFileIO() {
  // A written file that was never closed is stored all the same when every
  // write succeeded.
  if (writeStream) writeStream->commit();
}

// With null settings the key is empty. The folder is located on every call, so each path
// resolution sees the current location.
std::string CJuceFileIO::dataFolder() const {
  const std::string key = settings != nullptr ? settings->registryKey() : std::string();
  return locateDataFolder(product::kProductFolder, key, FolderCreation::LeaveAsIs);
}

// A null path gives no file, and each caller turns that into its own failure code.
std::optional<juce::File> CJuceFileIO::resolve(const char* relativePath, PathReach reach) const {
  if (relativePath == nullptr) return std::nullopt;
  return resolveLibraryPath(dataFolder(), relativePath, reach);
}

// ---- opening and closing ----

int32_t CJuceFileIO::openWithImportDialog(void*, const char* pattern, const char*) {
  // The filter comes from the caller's pattern, else from the settings' bank extension, else it is
  // empty.
  std::string filter = pattern != nullptr ? pattern
                       : settings != nullptr ? settings->bankFileExtension()
                                             : std::string();
  // An extension such as ".ext" becomes "*.ext", so the dialog treats it as a wildcard pattern.
  if (!filter.empty() && filter[0] == '.') filter = "*" + filter;
  const auto chosen = userDialogs().chooseFileToOpen(
      kImportTitle, juce::File::getSpecialLocation(juce::File::userHomeDirectory), fromBytes(filter));
  // A cancelled dialog answers kFailed.
  if (!chosen) return kFailed;
  return openFile(*chosen, "r");
}

int32_t CJuceFileIO::openWithExportDialog(const char*, const char* extension) {
  const std::string ext = extension != nullptr ? extension
                          : settings != nullptr ? settings->bankFileExtension()
                                                : std::string();
  const auto chosen = userDialogs().chooseFileToSave(
      kExportTitle, juce::File::getSpecialLocation(juce::File::userHomeDirectory), fromBytes(ext));
  if (!chosen) return kFailed;
  // A given extension replaces whatever extension the chosen name has.
  const juce::File target = ext.empty() ? *chosen : chosen->withFileExtension(fromBytes(ext));
  // An existing target is replaced only when the user says so; a refusal counts as a cancel.
  if (target.exists() &&
      !userDialogs().askQuestion(target.getFileName() + kReplaceQuestionSuffix, kReplaceQuestionMessage,
                                 "Replace", "Cancel"))
    return kFailed;
  // Told apart from the other refusals (a write-protected folder, a
  // read-only file), so the user hears what to choose instead.
  if (target.isDirectory()) return kChosenFileIsAFolder;
  if (!target.getParentDirectory().isDirectory()) return kNoSuchFolder;
  // What an export killed at its last step left beside its file goes.
  ReplacingFileWriter::removeLeftBehindIn(target.getParentDirectory());
  // "wb" writes line endings exactly as given.
  return openFile(target, "wb");
}

int32_t CJuceFileIO::openInDataFolder(const char* relativePath, const char* mode) {
  // Anywhere lets this reach the data folder itself, unlike the delete and rename operations.
  const auto file = resolve(relativePath, PathReach::Anywhere);
  if (!file) return kOpenFailed;
  return openFile(*file, mode);
}

int32_t CJuceFileIO::open(const char* fullPath, const char* mode) {
  if (fullPath == nullptr) return kOpenFailed;
  const auto file = resolveFullPath(dataFolder(), fullPath);
  if (!file) return kOpenFailed;
  return openFile(*file, mode);
}

int32_t CJuceFileIO::openFile(const juce::File& file, const char* mode) {
  if (mode == nullptr) return kOpenFailed;
  // Without 'b', text lines are written with CRLF endings (see below).
  openedForWrite = std::strchr(mode, 'w') != nullptr;

  if (openedForWrite) {
    auto writer = std::make_unique<ReplacingFileWriter>();
    const LineEndings endings = std::strchr(mode, 'b') != nullptr ? LineEndings::AsWritten
                                                                  : LineEndings::CarriageReturnLineFeed;
    // When the writer cannot open, any stream already held stays as it was.
    if (!writer->open(file, endings)) return writer->lackedSpace() ? kNoSpace : kOpenFailed;
    // A write stream already open is stored before the new one takes its place.
    if (writeStream) writeStream->commit();
    writeStream = std::move(writer);
    state = kStateOpen;
    return kOk;
  }

  // Any mode without 'w' opens the file for reading.
  auto input = OpenedFileStream::open(file);
  if (input == nullptr) return kOpenFailed;
  return openStream(std::move(input));
}

int32_t CJuceFileIO::openStream(std::unique_ptr<juce::InputStream> input) {
  if (input == nullptr) return kOpenFailed;
  openedForWrite = false;
  // The buffered stream takes ownership of the raw input and deletes it when it is reset.
  readStream = std::make_unique<juce::BufferedInputStream>(input.release(), kReadBufferSize, true);
  state = kStateOpen;
  return kOk;
}

// good() is read before commit and lackedSpace() after it. Stored gives 0, no space gives -30,
// otherwise -21 when every write succeeded but storing failed, and -29 when a write itself failed.
int32_t CJuceFileIO::finishWriting() {
  const bool writesSucceeded = writeStream->good();
  const bool stored = writeStream->commit();
  const bool lackedSpace = writeStream->lackedSpace();
  writeStream.reset();
  state = kStateClosed;
  if (stored) return kOk;
  if (lackedSpace) return kNoSpace;
  return writesSucceeded ? kFailed : kWriteError;
}

// A write stream is ended before a read stream is looked at.
int32_t CJuceFileIO::close() {
  if (writeStream) return finishWriting();
  if (readStream) {
    readStream.reset();
    state = kStateClosed;
    return kOk;
  }
  return kNothingOpen;
}

int32_t CJuceFileIO::abandon() {
  if (!writeStream) return close();
  // The failure a write met is reported without storing anything.
  const int32_t met = writeStream->good() ? kOk : writeStream->lackedSpace() ? kNoSpace : kWriteError;
  writeStream.reset();  // the writer removes its uncommitted temporary
  state = kStateClosed;
  return met;
}

// ---- raw bytes ----

int32_t CJuceFileIO::write(const void* bytes, int32_t itemSize, int32_t itemCount) {
  // Writing needs an open write stream; a negative size or count is refused before anything is
  // written.
  if (!writeStream || state != kStateOpen || itemSize < 0 || itemCount < 0) return kFailed;
  // The product is taken in 64 bits, so 70000 items of 70000 bytes do not overflow.
  const int64_t total = int64_t(itemSize) * itemCount;
  if (total == 0) return kOk;
  // A null source with a nonzero size answers -14, as the header's code list says.
  if (bytes == nullptr) return kNoReadStream;
  if (writeStream->write(bytes, static_cast<std::size_t>(total))) return kOk;
  return writeStream->lackedSpace() ? kNoSpace : kWriteError;
}

int32_t CJuceFileIO::read(void* buffer, int32_t itemSize, int32_t itemCount) {
  if (!readStream || buffer == nullptr) return kNoReadStream;
  if (itemSize < 0 || itemCount < 0) return kFailed;
  const int64_t total = int64_t(itemSize) * itemCount;
  // JUCE's read takes an int count, so larger requests are refused.
  if (total > INT_MAX) return kFailed;
  // A zero-byte request still answers the item count, so a size of 0 with 5 items gives 5.
  if (total == 0) return itemCount;
  const int got = readStream->read(buffer, static_cast<int>(total));
  // Success answers items, not bytes. For example, 3 items of 4 bytes ask for 12; if only 8
  // arrive, the answer is -27.
  return got < total ? kEndOfData : itemCount;
}

// With nothing open for reading, the file counts as ended.
bool CJuceFileIO::isEndOfFile() { return !readStream || readStream->isExhausted(); }

// ---- folders ----

int32_t CJuceFileIO::deleteFile(const char* relativePath) {
  // Strict reach keeps the data folder itself from being deleted.
  const auto file = resolve(relativePath, PathReach::StrictlyInsideDataFolder);
  if (!file) return kFailed;
  // A missing entry counts as deleted. A dangling link does not exist but is still a link, so it
  // is removed.
  if (!file->exists() && !file->isSymbolicLink()) return kOk;
  return file->deleteFile() ? kOk : kFailed;  // a folder goes only when empty
}

int32_t CJuceFileIO::createFolder(const char* relativeParent, const char* folderName) {
  if (relativeParent == nullptr || folderName == nullptr) return kFailed;
  const auto folder = resolve(joinLibraryPath(relativeParent, folderName).c_str(), PathReach::Anywhere);
  if (!folder) return kFailed;
  if (folder->isDirectory()) return kOk;
  const std::string path = folder->getFullPathName().toStdString();
  std::error_code error;
  // Missing parent folders are made too.
  std::filesystem::create_directories(path, error);
  // Made here, or by another process meanwhile: what counts is that it is there.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return kOk;
  return failureOf(error);
}

int32_t CJuceFileIO::deleteFolder(const char* relativePath) {
  const auto folder = resolve(relativePath, PathReach::StrictlyInsideDataFolder);
  if (!folder) return kFailed;
  // A folder already gone counts as deleted.
  if (!folder->exists() && !folder->isSymbolicLink()) return kOk;
  // A link, or an entry that is not a folder, is removed by itself; a link's target is never
  // touched.
  if (folder->isSymbolicLink() || !folder->isDirectory()) return folder->deleteFile() ? kOk : kFailed;
  // All or nothing: a folder that cannot be emptied whole is left as it is,
  // and one that can is first moved out of the tree in one step, so no
  // reader ever sees it half deleted.
  const std::filesystem::path path = folder->getFullPathName().toStdString();
  if (!canRemoveWhole(path)) return kFailed;
  // The hidden name is unique within the same parent, so the move below stays a single rename
  // within one file system.
  const juce::File leaving = folder->getParentDirectory().getNonexistentChildFile(
      kDeletingPrefix + folder->getFileName() + "-" + juce::String::toHexString(juce::Random().nextInt64()), "",
      false);
  std::error_code error;
  std::filesystem::rename(path, leaving.getFullPathName().toStdString(), error);
  // When the move fails, the folder stays where it was, whole.
  if (error) return failureOf(error);
  // Checked above; should something still stay, it is out of the tree and
  // hidden, and the result says the folder is gone from its place.
  (void)leaving.deleteRecursively(false);
  return kOk;
}

int32_t CJuceFileIO::rename(const char* relativeFolder, const char* oldName, const char* newName) {
  if (relativeFolder == nullptr || oldName == nullptr || newName == nullptr) return kFailed;
  const auto from = resolve(joinLibraryPath(relativeFolder, oldName).c_str(), PathReach::StrictlyInsideDataFolder);
  const auto to = resolve(joinLibraryPath(relativeFolder, newName).c_str(), PathReach::StrictlyInsideDataFolder);
  if (!from || !to) return kFailed;
  // Old and new names that resolve to one path are left alone.
  if (*from == *to) return kOk;
  if (!from->exists()) return kFailed;

  if (to->exists()) {
    // A target holding anything is never thrown away by a rename.
    if (isNonEmptyFolder(*to)) return kFailed;
    // A file and an empty folder give way; rename() replaces one of the same
    // kind in a single step, another kind is removed first.
    if (to->isDirectory() != from->isDirectory() && !to->deleteFile()) return kFailed;
  }
  std::error_code error;
  // A failed rename reports a full disk as -30 and anything else as -21.
  std::filesystem::rename(from->getFullPathName().toStdString(), to->getFullPathName().toStdString(), error);
  return error ? failureOf(error) : kOk;
}

// ---- text primitives ----

int32_t CJuceFileIO::skipLine(int32_t, char* buffer) {
  // The line is kept in lastLine; the caller's buffer is only checked for null, and maximumLength
  // is not used.
  if (!readStream || buffer == nullptr) return kNoReadStream;
  lastLine = text::readLineBytes(*readStream).text;
  return kOk;
}

int32_t CJuceFileIO::readIntLine(int32_t* out) {
  // The state is checked before the stream, so a closed object answers -21 even with no stream.
  if (state != kStateOpen || out == nullptr) return kFailed;
  if (!readStream) return kNoReadStream;
  const text::LineRead line = text::readLineBytes(*readStream);
  // A zero-length line, whether empty or at the end of the stream, answers -27.
  if (line.length == 0) return kEndOfData;
  *out = text::leadingInteger(line.text);
  return kOk;
}

int32_t CJuceFileIO::readFloat(float* out) {
  if (state != kStateOpen || out == nullptr) return kFailed;
  if (!readStream) return kNoReadStream;
  // Tokens longer than the buffer are cut, as readToken describes.
  char token[kTextBufferSize];
  const text::TokenRead got = text::readTokenBytes(*readStream, token, sizeof token);
  // A number is a number also when the file ends right after it.
  if (got.length == 0) return kEndOfData;
  *out = text::decimalValue(token);
  return kOk;
}

int32_t CJuceFileIO::readToken(char* buffer, std::size_t capacity) {
  // A zero capacity is refused, since no byte could be left for the NUL.
  if (state != kStateOpen || buffer == nullptr || capacity == 0) return kFailed;
  if (!readStream) return kNoReadStream;
  const text::TokenRead got = text::readTokenBytes(*readStream, buffer, capacity);
  if (got.length > 0) return kOk;
  // Finding no token answers -27 only once the stream is exhausted; otherwise it still answers 0.
  return readStream->isExhausted() ? kEndOfData : kOk;
}

// ---- position, flush ----

int32_t CJuceFileIO::getPosition(int32_t* out) {
  if (out == nullptr) return kFailed;
  // The read stream's position comes first, then the write stream's; with neither, the answer is
  // -14.
  int64_t position = -1;
  if (readStream) position = readStream->getPosition();
  else if (writeStream) position = writeStream->position();
  else return kNoReadStream;
  // The result must fit the 32-bit out value, so positions past INT32_MAX answer -21.
  if (position < 0 || position > INT32_MAX) return kFailed;
  *out = static_cast<int32_t>(position);
  return kOk;
}

// Only a read stream can be repositioned.
int32_t CJuceFileIO::setPosition(int64_t position) {
  if (!readStream) return kNoReadStream;
  if (position < 0) return kFailed;
  return readStream->setPosition(position) ? kOk : kFailed;
}

int32_t CJuceFileIO::flush() {
  // With nothing written, there is nothing to flush, so this succeeds.
  if (!writeStream) return kOk;
  if (writeStream->flush()) return kOk;
  return writeStream->lackedSpace() ? kNoSpace : kWriteError;
}

// ---- listings ----

int32_t CJuceFileIO::countChildren(const char* relativeFolder, int types) {
  const auto folder = resolve(relativeFolder, PathReach::Anywhere);
  if (!folder) return kFailed;
  // Only direct children are counted, every name matching "*".
  return folder->getNumberOfChildFiles(types, "*");
}

int32_t CJuceFileIO::listChildren(const char* relativeFolder, int types, int32_t capacity,
                                  FileNameBuffer* names) {
  // A null names array is refused before the folder is resolved.
  if (names == nullptr) return kNoReadStream;
  const auto folder = resolve(relativeFolder, PathReach::Anywhere);
  if (!folder) return kFailed;
  // The search does not descend into subfolders.
  const juce::Array<juce::File> children = folder->findChildFiles(types, false, "*");
  // A capacity of zero or less copies nothing, but the full count is still returned, so callers
  // can compare it with their capacity to see how much was left out.
  for (int i = 0; i < children.size() && i < capacity; ++i) copyName(children.getReference(i), names[i]);
  return children.size();
}

int32_t CJuceFileIO::countFiles(const char* relativeFolder) {
  return countChildren(relativeFolder, juce::File::findFiles);
}

int32_t CJuceFileIO::countFolders(const char* relativeFolder) {
  return countChildren(relativeFolder, juce::File::findDirectories);
}

int32_t CJuceFileIO::listFiles(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) {
  return listChildren(relativeFolder, juce::File::findFiles, capacity, names);
}

int32_t CJuceFileIO::listFolders(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) {
  return listChildren(relativeFolder, juce::File::findDirectories, capacity, names);
}

int32_t CJuceFileIO::listEntries(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) {
  return listChildren(relativeFolder, juce::File::findFilesAndDirectories, capacity, names);
}

// This always answers 0, whatever folder is found.
int32_t CJuceFileIO::getDataFolder(std::string& out) {
  out = dataFolder();
  return kOk;
}

}  // namespace lumo::presets
