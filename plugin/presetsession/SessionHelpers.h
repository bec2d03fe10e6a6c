#pragma once
// What the preset session's files share: the process's library, the texts
// the user is told when an operation fails or had to follow its entry, name
// copies into the fixed buffers the record and the editor hold, and index
// wrapping.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "plugin/presetsession/PresetSession.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "presets/BankLibrary.h"
#include "presets/DiskFull.h"
#include "presets/UniqueName.h"
#include "presets/UserDialogs.h"

namespace lumo::plugin::session {

inline BankLibrary* library() { return processWideState().theBankLibrary; }

inline constexpr const char* kSaveFailedTitle = "Save failed";
// A save that went through but had to follow its preset elsewhere.
inline constexpr const char* kSavedTitle = "Preset saved";
inline constexpr const char* kSaveFailedMessage =
    "The preset could not be saved: its file is read-only or the disk refused to store it.";
using lumo::presets::kDiskFullReason;
inline constexpr const char* kImportFailedTitle = "Import failed";
// A rename or creation that asked for a name another entry bears on disk.
using lumo::presets::kNameTakenMessage;
using lumo::presets::kRenameRefusedTitle;
inline constexpr const char* kLibraryBusyMessage =
    "Another program using the preset library kept it busy too long; please try again.";
// What the user is told when a change could not hold the library's lock
// file: another process kept it (kLibraryBusy), or it cannot be locked at
// all (kLibraryLockRefused), which only its removal mends.
inline juce::String libraryLockMessage(int32_t code) {
  if (code != BankLibrary::kLibraryLockRefused) return kLibraryBusyMessage;
  const BankLibrary* lib = library();
  const juce::String path = juce::String::fromUTF8(lib != nullptr ? lib->lockFilePath().c_str() : "");
  return "The preset library's lock file \"" + path +
         "\" cannot be locked: it is not a plain file this program may open (a folder, a link or another "
         "user's file). Changes are refused until it is removed; please remove it (it is made again as needed).";
}
// Why a save could not have the library's lock file. One that gave way to a
// program change asked for meanwhile never asks to try again: that would
// store the preset replacing the sound.
inline constexpr const char* kGaveWayToAProgramChangeMessage =
    "This sound was not saved: while another program kept the preset library busy, a program change asked for "
    "another preset, which replaces this sound.";
inline juce::String saveRefusal(const BankLibrary::ChangeScope& change) {
  return change.gaveWay() ? juce::String(kGaveWayToAProgramChangeMessage) : libraryLockMessage(change.failure());
}
inline bool isLibraryLockFailure(int32_t code) {
  return code == BankLibrary::kLibraryBusy || code == BankLibrary::kLibraryLockRefused;
}
inline constexpr const char* kEntryGoneMessage = "Another program has removed or renamed this entry meanwhile.";
// "Save As" over a preset of a factory bank, or into one.
inline constexpr const char* kFactoryBankMessage =
    "A factory bank takes no new sub-banks or presets, and its presets cannot be replaced.";
// "Save As" over a preset chosen in "All".
inline constexpr const char* kSeenInAllMessage = "A preset is replaced in its own bank, not through \"All\".";
// A load that read nothing: the sound and the names stay.
inline constexpr const char* kLoadRefusedTitle = "Preset not loaded";
inline constexpr const char* kPresetUnreadableMessage =
    "The preset could not be loaded: its file cannot be read. The sound and the names stay as they were.";
inline constexpr const char* kPresetInAChangeMessage =
    "The preset could not be loaded: another program using the preset library is in the middle of a change and "
    "keeps it busy (it may be stopped in a debugger), and the preset is not where the lists show it meanwhile. "
    "The sound and the names stay as they were.";
inline constexpr const char* kDeleteFailedTitle = "Delete failed";
inline constexpr const char* kDeleteFailedMessage =
    "A folder of it cannot be removed (it may be write-protected). Nothing was deleted.";
inline constexpr const char* kExportFailedTitle = "Export failed";

inline const char* levelWord(EntryLevel level) {
  return level == EntryLevel::Bank ? "bank" : level == EntryLevel::SubBank ? "sub-bank" : "preset";
}
// "Preset deleted", "Bank exported": the title of a box that tells how an
// operation on an entry went.
inline juce::String doneTitle(EntryLevel level, const char* done) {
  const juce::String word(levelWord(level));
  return word.substring(0, 1).toUpperCase() + word.substring(1) + " " + done;
}
// An entry's names down to `level`: bank "A", sub-bank "B", preset "C".
inline juce::String namedAs(const std::string* names, EntryLevel level = EntryLevel::Preset) {
  juce::String text;
  for (int k = 0; k <= int(level); ++k)
    text << (k == 0 ? "" : ", ") << levelWord(EntryLevel(k)) << " \"" << juce::String::fromUTF8(names[k].c_str())
         << "\"";
  return text;
}
// What the user is told of an operation on the session's entry at `level`
// that another program renamed (`was` against `now`) or removed (`gone`,
// the first level, from the bank down, that is no more): "this preset", or
// "this preset's bank" where it was the bank.
inline juce::String entryAndLevel(EntryLevel level, int changed) {
  juce::String what = juce::String("this ") + levelWord(level);
  if (changed < int(level)) what << "'s " << levelWord(EntryLevel(changed));
  return what;
}
inline juce::String renamedMeanwhile(EntryLevel level, const std::string* was, const std::string* now) {
  int changed = int(level);
  while (changed > 0 && was[changed] == now[changed]) --changed;
  return "Another program has renamed " + entryAndLevel(level, changed) + " meanwhile.";
}
inline juce::String removedMeanwhile(EntryLevel level, EntryLevel gone) {
  return "Another program has removed " + entryAndLevel(level, int(gone)) + " meanwhile.";
}
inline const char* underItsNewNames(EntryLevel level) {
  return level == EntryLevel::Bank ? "under its new name: " : "under its new names: ";
}
// A save that followed the session's preset to the names it bears now.
inline juce::String followedTo(const std::string* names) {
  return "Another program has renamed this entry meanwhile. The sound was saved into it under its new names: " +
         namedAs(names) + ".";
}

// Marks a save under way while it lives: the session's listeners then leave
// the position and names to the save. Under the library lock.
class SaveUnderWay {
 public:
  explicit SaveUnderWay(int& depth) : depth_(depth) { ++depth_; }
  ~SaveUnderWay() { --depth_; }
  SaveUnderWay(const SaveUnderWay&) = delete;
  SaveUnderWay& operator=(const SaveUnderWay&) = delete;

 private:
  int& depth_;
};

// A box the user closes (shown once the library lock is let go).
inline void warnUser(const juce::String& title, const juce::String& message) {
  lumo::presets::warnUser(lumo::presets::WarningDelivery::WaitForUser, title, message);
}

// Copies a name into a buffer of `capacity` bytes, cut to fit, NUL-terminated.
inline void copyName(char* buffer, std::size_t capacity, const std::string& name) {
  if (buffer == nullptr || capacity == 0) return;
  const std::size_t length = std::min(name.size(), capacity - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
}

template <std::size_t N>
void copyName(char (&buffer)[N], const std::string& name) {
  copyName(buffer, N, name);
}

// An index at or above its count becomes 0, a negative one count - 1.
inline int32_t wrapIndex(int32_t index, int32_t count) {
  if (index >= count) return 0;
  if (index < 0) return count - 1;
  return index;
}

}  // namespace lumo::plugin::session
