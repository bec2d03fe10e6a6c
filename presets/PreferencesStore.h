#pragma once
// The process-wide preferences store, kept in "Lumo.prefs" in the data
// folder: a key/value table (keys compared ignoring case) that is read once
// per plug-in construction and written back on JUCE's message thread once,
// 300 ms after the last change of a burst, through a temporary sibling file
// that then replaces the old one.
//
// File format: UTF-8 text, one "key:value" entry per line, lines ending with
// CR LF, entries in the order the keys were first added. The value may hold
// further colons; a key cannot.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>

namespace lumo::presets {

constexpr const char* kSkinPreferenceKey = "skin";
constexpr const char* kPreferencesSaveFailedMessage = "Cannot save preferences file";

class jucePreferencesManagerImplementation : public juce::PropertySet,
                                             public juce::ChangeBroadcaster,
                                             private juce::Timer {
 public:
  static constexpr int kDefaultSaveDelayMs = 300;
  // Milliseconds of a steady clock; tests pass their own.
  using Clock = std::function<std::int64_t()>;

  explicit jucePreferencesManagerImplementation(Clock clock = nullptr);
  // Saves pending changes at once; never throws.
  ~jucePreferencesManagerImplementation() override;

  // Makes `path` the store's file, creating it (and its folders) when
  // missing, and adds its entries to the table without scheduling a save.
  // Entries absent from the file stay.
  void loadFile(const juce::File& path);

  // The key's value; a missing key is first stored with the default (which
  // schedules a save).
  juce::String getValue(const juce::String& key, const juce::String& defaultText);
  // Stores the value and schedules a save when it differs from the stored
  // one; an empty key is refused.
  void setValue(const juce::String& key, const juce::String& text);

  // Writes the file when a change is pending; true when nothing is pending
  // or the file was written, false when the write failed (the old file then
  // stays as it was).
  bool save();

  const juce::File& preferencesFile() const { return file; }
  bool hasPendingChanges() const;
  // Number of times the file was written by this store.
  int savesWritten() const { return saveCount; }

  // JUCE's timers run on its message loop: while that is down (no window of
  // ours open) none fires, and a timer left running across its shutdown
  // would stay marked running in the next one. So the toolkit's shutdown
  // holds the saves, writing what is pending at once; changes made while
  // held stay pending until resumeSaves (the toolkit started again) or the
  // store's end.
  void holdSaves();
  void resumeSaves();

  // What the save timer does when it fires: saves when the last change is
  // the save delay old, otherwise waits for the rest of the delay (a
  // restarted timer may fire early).
  void saveIfDue();

 protected:
  void propertyChanged() override;

 private:
  void timerCallback() override;
  bool writeTable();

  Clock clock;
  juce::File file;
  int saveDelayMs = kDefaultSaveDelayMs;
  std::int64_t lastChangeMs = 0;
  bool needsSaving = false;
  bool savesHeld = false;
  int saveCount = 0;
};

// The one store of the process, null until first use.
extern jucePreferencesManagerImplementation* thePreferences;

// The store, created (without loading a file) when there is none yet.
jucePreferencesManagerImplementation& preferencesStore();
// Creates the store when needed and loads `path` into it (every plug-in
// construction does this, also when the store exists).
jucePreferencesManagerImplementation& loadPreferences(const juce::File& path);
// Deletes the store, saving pending changes (the last plug-in instance).
void releasePreferences();
// holdSaves / resumeSaves of the store, also of one created later: for the
// GUI toolkit's shutdown and start.
void holdPreferenceSaves();
void resumePreferenceSaves();

}  // namespace lumo::presets
