#pragma once
// The plug-in's place in the preset library: the current bank, sub-bank and
// preset with their names, selection with wrapping, loading a preset's text
// file into the program record, saving the record (creating and renaming
// library entries as the names ask; PresetSaveSteps.cpp), deletion,
// export, import and the bank autoload. File I/O here runs on the caller's
// thread, never on the audio thread: a position parameter changed there is
// handed to the preset worker. Every operation holds the library lock from
// start to end, so no synchronisation replaces the lists between its steps,
// and takes the record lock after it where it reads or writes the record.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/vst2/AudioEffectX.h"
#include "plugin/midi/MidiPresetSelection.h"
#include "plugin/model/ProgramRecord.h"
#include "plugin/sound/EngineLink.h"
#include "plugin/sound/LiveProgram.h"
#include "plugin/sound/ParameterDispatch.h"
#include "plugin/sound/PresetPositionWorker.h"
#include "presets/BankLibrary.h"
#include "presets/EntryByNames.h"
#include "presets/EntryIdentity.h"
#include "presets/PresetTreeListener.h"
#include "presets/UserDialogs.h"

namespace lumo::presets {
class CCPFileIO;
class PresetFileSettings;
}  // namespace lumo::presets

namespace lumo::plugin {

struct TestAccess;

// The levels of a library entry.
enum class EntryLevel { Bank = 0, SubBank = 1, Preset = 2 };

class PresetSession final : public PresetTreeListener, public PresetPositionListener, public MidiPresetSelection {
 public:
  // Room for the current and saved names: any name a library entry can
  // bear, so a long name still finds its entry again.
  static constexpr int kPresetNameCapacity = 256;
  // Name copies handed to the editor: at most 31 bytes and a NUL.
  static constexpr int kNameCopySize = 32;

  struct Collaborators {
    // The plug-in as its host sees it: a loaded preset is applied by its
    // setProgram, and the host is asked to show the new program.
    AudioEffectX& host;
    LiveProgram& program;
    EngineLink& link;
    PresetPositionWorker& worker;
    lumo::presets::PresetFileSettings* fileSettings;
  };
  // `threads`: the plug-in's marks of its threads.
  PresetSession(EngineThreads& threads, const Collaborators& collaborators);
  PresetSession(const PresetSession&) = delete;
  PresetSession& operator=(const PresetSession&) = delete;

  // ---- Start ----
  // A usable sound, then the start-up preset (preset 69 of sub-bank 1 of
  // the "All" bank, as far as the library reaches); only the sound the
  // instance ends with reaches the engine.
  void loadFirstPresets();
  // Imports the bank files of the "autoload" folder that name no bank.
  void autoloadBanks();
  std::string autoloadFolderPath() const;

  // ---- Told by the library after its lists changed: the position is found
  // again by the saved names; nothing is loaded ----
  void banksChanged() override;
  void subBanksChanged() override;
  void presetsChanged() override;

  // ---- Position and counts ----
  int32_t currentBankIndex() const { return bankIndex_; }
  int32_t currentSubBankIndex() const { return subBankIndex_; }
  int32_t currentPresetIndex() const { return presetIndex_; }
  int32_t cachedBankCount() const override { return bankCountCache_; }
  int32_t cachedSubBankCount() const override { return subBankCountCache_; }
  int32_t cachedPresetCount() const override { return presetCountCache_; }
  int32_t bankCount() const;
  int32_t subBankCount(int32_t bank) const;
  int32_t presetCount(int32_t bank, int32_t subBank) const;
  bool isUserBank(int32_t bank) const;
  bool hasBankNamed(const char* name) const;
  bool bankHasSubBank(const char* name, int32_t bank) const;
  bool subBankHasPreset(const char* name, int32_t bank, int32_t subBank) const;

  // ---- Names ----
  // "Error" when there is no library.
  std::string bankName(int32_t bank) const;
  std::string subBankName(int32_t bank, int32_t subBank) const;
  std::string presetName(int32_t bank, int32_t subBank, int32_t preset) const;
  // Copies into kNameCopySize-byte buffers; a negative bank or sub-bank
  // means the current one.
  void copyBankName(char* buffer, int32_t bank) const;
  void copySubBankName(char* buffer, int32_t subBank, int32_t bank) const;
  void copyPresetName(char* buffer, int32_t preset, int32_t bank, int32_t subBank) const;
  // Copies the three current names into kPresetNameCapacity-byte buffers.
  void copyCurrentNames(char* bank, char* subBank, char* preset) const;
  // New current names; the next savePresetText renames the entries to them.
  void setCurrentNames(const char* bank, const char* subBank, const char* preset);
  // The program name of the record from the current names, and back.
  void composeProgramName();
  void splitProgramName();
  // A chunk the host set is the sound (the caller is rewriting the record):
  // a program change still waiting from MIDI, or a load under way, must not
  // replace it.
  void chunkReplacesSound();
  // How many chunks and loads have replaced the sound so far.
  uint64_t soundReplacements() const { return soundReplacements_.load(std::memory_order_acquire); }
  // Then the chunk's names (`names`, from the record it set, when the sound
  // had been replaced `replacements` times) become the session's, and the
  // entry they name in the tree as it is now becomes its own, as if it had
  // loaded it (PresetSessionRestoring.cpp). Never waits for the library or
  // another process: where this process's library is busy, the worker
  // hands them over once it is free, unless the sound was replaced again
  // meanwhile.
  void takeNamesFromChunk(const lumo::presets::NamesInState& names, uint64_t replacements);
  // The worker's side: the names a chunk left to it.
  void takeStateNamesLeftToTheWorker();

  // ---- Selecting and loading ----
  void selectBankByName(const char* name);
  void selectSubBankByName(const char* name);
  void selectPresetByName(const char* name);
  void selectBank(int32_t bank);
  void selectSubBank(int32_t subBank);
  void selectPresetInSubBank(int32_t preset);
  // Moves to a preset and loads it with the audio silenced.
  int32_t selectPreset(int32_t bank, int32_t subBank, int32_t preset);
  // 0, or 1 when the preset file cannot be opened (the sound is then kept).
  int32_t loadPresetText();
  // The same for a load asked for when `chunksSet` chunks had been set (a
  // chunk set since then wins) and the values set so far had the stamp
  // `since` (those set later win over the preset). A MIDI program change's
  // load lets the notes sound on until the preset takes their place, and
  // releases them then, unless the MIDI after it plays on already, having
  // waited for it longer than a player waits (EngineLink::notesPlayOn): those
  // notes are the player's, and sounding voices keep sounding.
  enum class AskedBy { Anyone, ProgramChange };
  int32_t loadPresetText(uint64_t chunksSet, uint64_t since, AskedBy askedBy = AskedBy::Anyone);
  // Parameters 120-122 (bank, sub-bank, preset position). On the audio thread
  // the work is handed to the preset worker; elsewhere it is done at once.
  void onPresetPositionParameter(int index, float value) override;
  // Moves the preset position and loads a preset when a program change waits.
  void applyPresetPosition(int index, float value);
  // The worker's side of a position parameter's change.
  void performPresetPosition(int index);
  // True when `value` names the entry the session is on and nothing would
  // move it: a sound re-sent as a whole (a host's setProgram or chunk) then
  // leaves the worker, and the record it would take, alone, so the host's
  // values set meanwhile reach the very next block.
  bool namesWhereTheSessionStands(int index, float value) const;
  void markProgramChangePending() override {
    chunksAtProgramChange_.store(chunksSet_.load(std::memory_order_acquire), std::memory_order_relaxed);
    settingAtProgramChange_.store(program_.latestSetting(), std::memory_order_relaxed);
    programChangePending_.store(1, std::memory_order_release);
  }
  bool programChangePending() const { return programChangePending_.load() != 0; }
  SoundRequests positionRequests() const override { return {worker_.positionsAsked(), worker_.positionsDone()}; }
  // Preset-position work done on the calling thread / handed to the worker.
  int presetPositionsAppliedDirectly() const { return presetPositionsDirect_.load(); }
  int presetPositionsAppliedByWorker() const { return presetPositionsDeferred_.load(); }

  // Held around a selection or deletion that may load a preset (in place of
  // the library lock alone): the stamp of the values set when it was asked
  // for is taken before it waits for the library, so values the host sets
  // while it waits or reads win over the preset. The outermost call on the
  // library lock's thread gives its stamp.
  struct SessionCall {
    // `patience`: Brief for a load that the audio thread asked for (a MIDI
    // program change), which a change waiting for another process gives way to.
    explicit SessionCall(PresetSession& session,
                         lumo::presets::LibraryLock::Patience patience = lumo::presets::LibraryLock::Patience::Usual);
    ~SessionCall() { --session.callDepth_; }
    SessionCall(const SessionCall&) = delete;
    SessionCall& operator=(const SessionCall&) = delete;
    PresetSession& session;
    const uint64_t since;
    const lumo::presets::LibraryLock libraryLock;
  };

  // ---- Saving (PresetSaveSteps.cpp, PresetSessionSaving.cpp) ----
  // Writes the sound into the preset this session loaded, saved or made
  // last, found by what it is (EntryIdentity.h), renaming it to the current
  // names: where another program renamed or moved it, into it under its new
  // names; where it removed it, into a new entry under the names it bore,
  // made unique. Either is told to the user. A rename asked for an entry
  // another program renamed or removed meanwhile is refused. A chunk's
  // names that named no preset, or no one preset, when it was set make new
  // entries for the levels they did not single out (told where these do
  // not bear the chunk's names, or where which was meant was unsure).
  // Without any (a start that read nothing), the saved names name the
  // entries, made where missing.
  // 0, or 1 when the preset could not be stored: the user is told, the
  // previous file stays, what this save made is removed again and the
  // session stays on its preset (under the names it bears now).
  // Every save stores the sound as it was when it was asked for, whatever
  // a chunk or a program change set while it waited for the library. A save
  // (or a save as a new bank) that waits for another process gives way to a
  // program change after a moment; it then stores that sound where it was
  // asked to go, once it has the library, and the user is told. Other saves
  // as new entries, and saves made inside a hold of the library, fail then,
  // saying the sound was not saved.
  int32_t savePresetText();
  // Writes the sound as it is now over an existing preset of a user bank,
  // which becomes the current preset; nothing is loaded.
  int32_t savePresetTextAt(int32_t bank, int32_t subBank, int32_t preset);
  int32_t saveAsNewBank();
  int32_t saveAsNewSubBank(int32_t bank);
  int32_t saveAsNewPreset(int32_t bank, int32_t subBank);
  // The entries these and the deletions below address are those at the
  // indices given, as the caller's lists showed them, except where the
  // indices are the session's own position outside "All" (the tool bar's
  // "this preset", "this sub-bank", "this bank"): then they address the
  // session's own preset, its sub-bank or its bank, found by what it is.
  // Renamed or moved by another program, it is acted on under its new names
  // and the user is told; removed, nothing is done and the user is told.

  // ---- Deleting, export, import ----
  // 0, or the library's code when the entry could not be deleted (the user
  // is told; nothing was removed and the position stays).
  int32_t deleteBank(int32_t bank);
  int32_t deleteSubBank(int32_t bank, int32_t subBank);
  int32_t deletePreset(int32_t bank, int32_t subBank, int32_t preset);
  // Exports write the current bank, sub-bank or preset (the session's own,
  // found as above) into the opened file and close it: 0 once it is stored
  // whole, else 1 and the user is told why (a file that could not be stored
  // leaves what the chosen path held).
  // Imports answer 0 on success, 1 for a null file or a failed import.
  int32_t exportBank(lumo::presets::CCPFileIO* file);
  int32_t exportSubBank(lumo::presets::CCPFileIO* file);
  int32_t exportPreset(lumo::presets::CCPFileIO* file);
  // A corrupted file is reported as `warnings` says (the autoload posts it:
  // no box may hold up the plug-in's construction).
  int32_t importBankFile(lumo::presets::CCPFileIO* file,
                         lumo::presets::WarningDelivery warnings = lumo::presets::WarningDelivery::WaitForUser);
  // The library's listener (not owned) hears its list changes, from any thread.
  void addPresetTreeListener(PresetTreeListener* listener);
  void removePresetTreeListener(PresetTreeListener* listener);
  lumo::presets::PresetFileSettings* fileSettings() const { return fileSettings_; }

 private:
  friend struct TestAccess;
  // Sets the library's counts MIDI program and bank selection go by (a test
  // does, to select without a library).
  void setPresetCounts(int banks, int subBanks, int presets) {
    bankCountCache_ = banks;
    subBankCountCache_ = subBanks;
    presetCountCache_ = presets;
  }

  void refreshAndWrapPosition();
  void storePositionValues();
  // One of the three position parameters (bank, sub-bank, preset) from the
  // current indices and counts.
  void storePositionValue(int index);
  void findPositionBySavedNames();
  // After the lists changed: the position by the saved names, then, when
  // that is not the session's preset, the preset found by what it is, whose
  // names the session takes. A save under way places itself.
  void followTheListsChange();
  // Puts the instance on a real preset, or on the same preset in "All",
  // with fresh counts.
  void placeAt(int32_t bank, int32_t subBank, int32_t preset, bool inAll);
  void copyLibraryNamesToCurrent();
  // The preset at the current position (wrapped to the library), read into
  // `loaded` as the record would be after its load, with its PARAM_FREQ_ECOUT
  // value; the engine is not told. False, and the position as it was, when
  // its file cannot be opened. Under the library lock. With `Yes`, what
  // other processes changed is taken up first (a process that keeps the tree
  // locked is waited for kLoadWait at most; then the lists name the preset).
  enum class TakeUpOthers { No, Yes };
  static constexpr std::chrono::milliseconds kLoadWait = lumo::presets::CrossProcessLock::kStartWait;
  // The notes sounding are stopped as the read begins, unless `askedBy` is
  // a program change (its load releases them as the preset takes their place).
  bool readPresetAtPosition(ProgramRecord& loaded, int32_t& loadedFreqEcout,
                            TakeUpOthers takeUpOthers = TakeUpOthers::Yes, AskedBy askedBy = AskedBy::Anyone);
  // The preset read without the tree taken up becomes the session's, with
  // the names of its own folders (`names`: bank, sub-bank, preset).
  void takeEntryAsRead(const std::array<std::string, 3>& names, const lumo::presets::EntryIdentity& folders);
  // Tells the user why a load asked for read nothing, without waiting.
  static void tellLoadRefused(const juce::String& why);
  // Makes a read preset the record, with its position and program name,
  // without telling the engine (setProgram does).
  void adoptLoadedPreset(const ProgramRecord& loaded, int32_t loadedFreqEcout);
  // Holds the library for a load in `scope` (waiting for another process's
  // change under way) and takes up the tree as it is: lists older than it
  // are read again and the instance stays on the preset it was put on, found
  // again by its names; one that is gone leaves the numbers, which then name
  // what the disk holds there. False when another process kept the tree
  // locked: nothing is read then.
  bool takeUpTheTree(std::optional<BankLibrary::ChangeScope>& scope, std::chrono::milliseconds wait);
  int32_t exportKind(lumo::presets::CCPFileIO* file, int32_t kind);
  // Exports the entry of `kind` (0 bank, 1 sub-bank, 2 preset) at a real
  // position: 0, or the bank file's code.
  int32_t exportEntryAt(lumo::presets::CCPFileIO* file, int32_t kind, const BankLibrary::Position& at);

  // The preset this session loaded, saved or made last: what it is and the
  // names it bore then (its real bank's, also when seen in "All"). Or the
  // entry a chunk's names named when it was set, as far as they named one:
  // the levels they named nothing at, or did not single out one entry at
  // (`beyondKnown`), are unknown, and the session never takes another entry
  // for them (`names` are then the chunk's).
  struct SessionEntry {
    enum class Beyond { NotFromNames, NamedNothing, Uncertain };
    lumo::presets::EntryIdentity identity;
    std::string names[3];
    Beyond beyondKnown = Beyond::NotFromNames;
    // From a chunk: the levels known from the bank down, and nothing further.
    bool fromNamesAlone() const { return beyondKnown != Beyond::NotFromNames; }
    int levelsKnown() const {
      return !identity.bank.known() ? 0 : !identity.subBank.known() ? 1 : !identity.preset.known() ? 2 : 3;
    }
  };
  // Where the session stands: its position, saved names and preset.
  struct Standing {
    BankLibrary::Position position;
    bool inAll = false;
    std::string savedNames[3];
    SessionEntry entry;
  };
  Standing standing() const;
  // One save's steps (PresetSaveSteps.cpp).
  class SaveSteps;

  // ---- The session's own entry as the tool bar addresses it (PresetSessionOwnEntry.cpp) ----
  // True when indices given down to `level` are the session's own position,
  // where the lists show the preset it holds (or the one a chunk's names
  // may name). In "All" only its preset is, where `seenInAll`.
  bool addressesOwnEntry(EntryLevel level, int32_t bank, int32_t subBank = 0, int32_t preset = 0,
                         bool seenInAll = false);
  // The session's preset (`known`) found again, by what it is, for an
  // operation on it at `level`. Under a ChangeScope.
  struct OwnEntryFound {
    BankLibrary::Position at;  // -1 at the levels another program removed
    bool reached = false;      // `level` is there
    std::string names[3];      // its names now, as far as it is there
    juce::String renamed;      // what the user is told of a rename meanwhile, or ""
    juce::String removed;      // what the user is told when it is not reached
  };
  static OwnEntryFound findOwnEntry(const SessionEntry& known, EntryLevel level);
  // Under an operation's ChangeScope: names a chunk left to the worker are
  // taken first; then true when the session holds an entry, or a chunk's
  // names that named none for certain (`known` is then it).
  bool holdsOwnEntry(SessionEntry& known);
  int32_t deleteOwnEntry(EntryLevel level, const SessionEntry& known);

  // ---- The entry a save at given indices means (PresetSessionChosenEntry.cpp) ----
  // Taken before the save takes up the tree, as the caller's list showed it.
  struct EntryAsked {
    EntryLevel level = EntryLevel::Preset;
    // The indices are the session's position, where the lists show its own
    // entry (the tool bar's "this" entry).
    bool own = false;
    // The indices are the session's position, but the lists no longer show
    // its own entry there (another program removed or moved it and the
    // lists were read again): "this" entry is not the one that took its place.
    bool standsWhereItWas = false;
    SessionEntry known;   // the session's own entry
    SessionEntry chosen;  // the entry the lists show there, by what it is and its names
    juce::String refused; // why no entry there takes a save ("" when one may)
  };
  EntryAsked entryAskedAt(EntryLevel level, int32_t bank, int32_t subBank = -1, int32_t preset = -1);
  // That entry now, by what it is, under a ChangeScope held: the session's
  // own, or the one the list showed, as findOwnEntry finds it (a level the
  // lists knew no folder of is not reached); not reached where the
  // session's own entry is gone from where it stands.
  OwnEntryFound reachEntryAsked(EntryAsked& asked);
  // What every save into a chosen entry does first (PresetSessionSaving.cpp):
  // the entry asked for at `level`, reached under `change`, taken up here
  // and held by the caller through its save. Not reached where the entry
  // takes no save, the library could not be had or the entry is gone: the
  // user has been told then and nothing is to be replaced.
  OwnEntryFound reachEntryToSaveInto(std::optional<BankLibrary::ChangeScope>& change, EntryLevel level, int32_t bank,
                                     int32_t subBank = -1, int32_t preset = -1);
  SessionEntry chosenInTheLists(EntryLevel level, int32_t bank, int32_t subBank, int32_t preset) const;
  bool standsWhereItsEntryWas(EntryLevel level, int32_t bank, int32_t subBank, int32_t preset);
  void loadFirstPresetOfTheSubBank();
  // "Save As" a new sub-bank of the bank (`parent` Bank) or a new preset of
  // the sub-bank (`parent` SubBank) the caller's list showed at the indices.
  int32_t saveAsNewEntryIn(EntryLevel parent, int32_t bank, int32_t subBank = -1);
  // Tells of a save into a new entry of the session's sub-bank or bank that
  // another program renamed meanwhile (`renamed`, empty when none did).
  void tellSavedInRenamed(const juce::String& renamed) const;
  // ---- A chunk's names (PresetSessionRestoring.cpp) ----
  // The entry the names name in the tree as it is now, as far as they
  // single one out.
  SessionEntry entryNamedBy(const lumo::presets::NamesInState& names, lumo::presets::TreeAtRest atRest) const;
  // The names of the chunk set when the sound had been replaced
  // `replacements` times become the current and saved ones, and `entry` the
  // session's.
  void takeStateNames(const lumo::presets::NamesInState& names, const SessionEntry& entry, uint64_t replacements);
  // Takes names a chunk left to the worker, unless a later chunk or load
  // replaced the sound since; while a save is under way, only names of a
  // chunk set before it was asked for (or before `upTo` replacements).
  // Under the library lock.
  void takeStateNamesLeft(uint64_t upTo = UINT64_MAX);
  // What a chunk set while this process's library was busy left.
  struct StateNamesLeft {
    bool waiting = false;
    uint64_t replacements = 0;
    lumo::presets::NamesInState names;
    SessionEntry entry;
  };
  std::mutex stateNamesLeftMutex_;
  StateNamesLeft stateNamesLeft_;  // under stateNamesLeftMutex_
  // Puts the session back on the preset of `where`, found by what it is,
  // under the names it bears now; one that is gone (or unknown) leaves the
  // position of `where`, in range, and its saved names. The current names
  // become the saved ones.
  void returnTo(const Standing& where);
  // The preset at a real position becomes the session's.
  void takeEntryAt(int32_t bank, int32_t subBank, int32_t preset);
  void stopNotesBeforeLoad();

  // ---- The sound the session's preset holds on disk (PresetSessionSoundOnDisk.cpp) ----
  // As far as the session knows: the sound it loaded or stored there last,
  // while no chunk has replaced its sound since (`chunks`, of chunksSet_).
  // Another program may have saved over it meanwhile; a rename without an
  // edit of the session's own keeps the file as it is then.
  struct SoundOnDisk {
    ProgramRecord sound{};
    int32_t freqEcout = 0;
    uint64_t chunks = 0;
    bool known = false;
  };
  void noteSoundOnDisk(const ProgramRecord& sound, int32_t freqEcout);
  // True unless the sound a save would store now (the record, or the one a
  // save that gave way was asked for) is the one the session's preset held
  // when it loaded or stored it last.
  bool soundEditedSinceOnDisk();
  SoundOnDisk soundOnDisk_;  // under the library lock

  // ---- The sound a save stores (PresetSessionGivingWay.cpp) ----
  // The sound as it was when a save was asked for, with how many chunks and
  // loads had replaced the sound by then. Whatever replaces the sound while
  // the save waits for the library (a chunk the host sets, a program
  // change), the save stores this one, and names a chunk left to the worker
  // meanwhile are taken only after it.
  struct AskedSound {
    ProgramRecord sound;
    int32_t freqEcout = 0;
    uint64_t replacements = 0;
    // What the session's preset held on disk then, and the chunks set by
    // then: a rename is weighed against them.
    SoundOnDisk soundOnDisk;
    uint64_t chunks = 0;
  };
  // Under the library lock: names a chunk left before are taken first, so
  // that the sound and where the session stands are of one moment.
  AskedSound soundAsked();
  // Holds the sound asked for while it lives (under the library lock),
  // unless a save further out holds one.
  class HoldingTheSoundAsked {
   public:
    explicit HoldingTheSoundAsked(PresetSession& session);
    ~HoldingTheSoundAsked();
    HoldingTheSoundAsked(const HoldingTheSoundAsked&) = delete;
    HoldingTheSoundAsked& operator=(const HoldingTheSoundAsked&) = delete;

   private:
    PresetSession& session_;
    std::optional<AskedSound> asked_;
  };
  // What a save was asked to store: the sound, where the session stood, the
  // names typed and the save-as asked for.
  struct AskedSave {
    AskedSound sound;
    Standing standing;
    std::string currentNames[3];
    int32_t pending[3] = {};
  };
  // Runs `save` as the outermost call on the library. One that gives way
  // to a program change, or meets a chunk the host sets, waits for it and
  // then stores the sound asked for, where it was asked to go, the session
  // staying on the preset the program change or chunk brought (or says
  // that sound was not saved); on the preset stored into, the session then
  // holds what was stored.
  int32_t saveBehindProgramChanges(int32_t (PresetSession::*save)());
  AskedSave askedSave();
  int32_t storeAsAsked(const AskedSave& asked, int32_t (PresetSession::*save)());
  void standAsAsked(const AskedSave& asked);
  // The sound a save writes: the one asked for, else the record as it is.
  void copySoundToStore(ProgramRecord& sound, int32_t& freqEcout);
  const AskedSound* askedSound_ = nullptr;  // under the library lock
  // A save that stores a sound some program change or chunk has replaced
  // since: what it writes is not what the session holds afterwards.
  bool storingAReplacedSound_ = false;  // under the library lock

  EngineThreads& threads_;
  AudioEffectX& host_;
  LiveProgram& program_;
  EngineLink& link_;
  PresetPositionWorker& worker_;
  lumo::presets::PresetFileSettings* fileSettings_;

  std::atomic<int32_t> programChangePending_{0};
  // Chunks set by the host so far (a load that sees one arrive keeps out),
  // and when the pending program change came.
  std::atomic<uint64_t> chunksSet_{0};
  std::atomic<uint64_t> chunksAtProgramChange_{0};
  std::atomic<uint64_t> settingAtProgramChange_{0};

  int callDepth_ = 0;       // under the library lock
  uint64_t callSince_ = 0;  // under the library lock
  // Preset position in the library, changed under the library lock. The
  // audio thread reads the counts for MIDI program and bank selection, the
  // editor the indices without that lock.
  std::atomic<int32_t> bankIndex_{0};
  std::atomic<int32_t> subBankIndex_{0};
  std::atomic<int32_t> presetIndex_{0};
  std::atomic<int32_t> bankCountCache_{0};
  std::atomic<int32_t> subBankCountCache_{0};
  std::atomic<int32_t> presetCountCache_{0};
  char currentBankName_[kPresetNameCapacity] = {};
  char currentSubBankName_[kPresetNameCapacity] = {};
  char currentPresetName_[kPresetNameCapacity] = {};
  char savedBankName_[kPresetNameCapacity] = {};
  char savedSubBankName_[kPresetNameCapacity] = {};
  char savedPresetName_[kPresetNameCapacity] = {};
  SessionEntry entry_;  // under the library lock
  // Chunks and loads that replaced the sound so far, and the chunks set
  // when the last load did (both changed owning the record).
  std::atomic<uint64_t> soundReplacements_{0};
  uint64_t chunksAtLastLoad_ = 0;
  int savesUnderWay_ = 0;  // under the library lock
  int32_t newBankPending_ = 0;
  int32_t newSubBankPending_ = 0;
  int32_t newPresetPending_ = 0;
  std::atomic<int> presetPositionsDirect_{0};
  std::atomic<int> presetPositionsDeferred_{0};
};

}  // namespace lumo::plugin
