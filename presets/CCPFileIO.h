#pragma once
// The file layer of the preset library. Every library file, bank file and the
// sound map's cache files are read and written through this interface. A file
// object is a short-lived tool: create it, open one file, read or write it,
// close it, delete it. Folder operations work in any state.
//
// Paths given to folder operations and to openInDataFolder are relative to the
// data folder and built with "\" (save\P3\B0\I12\Parametres); this layer is
// the one place that turns them into file-system paths. open() takes a full
// path. Results are 0 (or a count) or one of the negative codes below; nothing
// throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lumo::presets {

class PresetFileSettings;

namespace fileio {
constexpr int32_t kOk = 0;
constexpr int32_t kOpenFailed = -1;     // the file cannot be opened or created
constexpr int32_t kNoReadStream = -14;  // nothing open for reading, or a null buffer
constexpr int32_t kNothingOpen = -20;   // close with nothing open
constexpr int32_t kFailed = -21;        // operation failed, not open, or dialog cancelled
constexpr int32_t kEndOfData = -27;     // fewer bytes than asked, empty line, end inside a token
constexpr int32_t kWriteError = -29;    // the write stream failed
constexpr int32_t kNoSpace = -30;       // the disk, or the user's quota, is full
// Why the export dialog's chosen file cannot be made, where the user can
// choose better: the name is a folder's, or its folder does not exist.
constexpr int32_t kChosenFileIsAFolder = -31;
constexpr int32_t kNoSuchFolder = -32;

constexpr int32_t kStateOpen = 0;
constexpr int32_t kStateClosed = 2;

// deleteFolder first moves a folder out of the tree under this prefix, then
// removes it: a folder so named was on its way out when its process ended.
constexpr const char* kDeletingPrefix = ".deleting-";

// Size of the token and name buffers every caller hands in.
constexpr std::size_t kTextBufferSize = 256;
}  // namespace fileio

using FileNameBuffer = char[fileio::kTextBufferSize];

class CCPFileIO {
 public:
  // A new file object (state 2, nothing open) bound to `settings`, which it
  // does not own and which may be null (no registry key, no bank extension).
  static std::unique_ptr<CCPFileIO> create(const PresetFileSettings* settings);

  // Slot 0: releases an open read stream; a file still open for writing is
  // completed as close() would complete it.
  virtual ~CCPFileIO();

  // Slots 1-4: opening.
  virtual int32_t openWithImportDialog(void* owner, const char* pattern, const char* description) = 0;
  virtual int32_t openWithExportDialog(const char* suggestedName, const char* extension) = 0;
  virtual int32_t openInDataFolder(const char* relativePath, const char* mode) = 0;
  virtual int32_t open(const char* fullPath, const char* mode) = 0;
  // Slot 5: 0, -20 when nothing is open, -29 when the written data could not
  // be stored, -30 when the disk was full (the previous file then stays as
  // it was). Opening for writing, writing, creating a folder and renaming
  // likewise answer -30 when the disk is full.
  virtual int32_t close() = 0;
  // Slots 6-8: raw bytes.
  virtual int32_t write(const void* bytes, int32_t itemSize, int32_t itemCount) = 0;
  virtual int32_t read(void* buffer, int32_t itemSize, int32_t itemCount) = 0;
  virtual bool isEndOfFile() = 0;
  // Slots 9-14: folders, relative to the data folder.
  virtual int32_t deleteFile(const char* relativePath) = 0;
  virtual int32_t createFolder(const char* relativeParent, const char* folderName) = 0;
  virtual int32_t deleteFolder(const char* relativePath) = 0;
  virtual int32_t rename(const char* relativeFolder, const char* oldName, const char* newName) = 0;
  virtual int32_t reservedOperation() = 0;
  virtual int32_t moveFolder(const char* from, const char* to) = 0;
  // Slots 15-19: text primitives on the open read stream.
  virtual int32_t skipLine(int32_t maximumLength, char* buffer) = 0;
  virtual int32_t readIntLine(int32_t* out) = 0;
  virtual int32_t readFloat(float* out) = 0;
  virtual int32_t readIntLine2(int32_t* out) = 0;
  // Reads the next token (a run of the bytes '!' to 'z') into `buffer` of
  // `capacity` bytes; a longer token is cut to capacity - 1 bytes and the rest
  // of it is passed over.
  virtual int32_t readToken(char* buffer, std::size_t capacity) = 0;
  // Slots 20-23: position, state, flush.
  virtual int32_t getPosition(int32_t* out) = 0;
  virtual int32_t setPosition(int64_t position) = 0;
  virtual int32_t getState() = 0;
  virtual int32_t flush() = 0;
  // Slots 24-29: listings and the data folder.
  virtual int32_t countFiles(const char* relativeFolder) = 0;
  virtual int32_t countFolders(const char* relativeFolder) = 0;
  // Each listing copies up to `capacity` names (at most 255 bytes and a NUL
  // each) and answers the number of entries found, which may exceed it.
  virtual int32_t listFiles(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) = 0;
  virtual int32_t listFolders(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) = 0;
  virtual int32_t listEntries(const char* relativeFolder, int32_t capacity, FileNameBuffer* names) = 0;
  virtual int32_t getDataFolder(std::string& out) = 0;
  // Slot 30: closes without storing what was written: a file opened for
  // writing keeps what it held before (or stays absent). 0; the failure a
  // write met (-29, or -30 for a full disk), so the caller can tell why it
  // gave up; -20 when nothing is open.
  virtual int32_t abandon() { return close(); }

  // Convenience for the usual fixed-size token buffers.
  template <std::size_t N>
  int32_t readToken(char (&buffer)[N]) {
    return readToken(buffer, N);
  }

 protected:
  explicit CCPFileIO(const PresetFileSettings* fileSettings) : settings(fileSettings) {}

  const PresetFileSettings* settings;
};

}  // namespace lumo::presets
