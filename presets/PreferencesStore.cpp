#include "presets/PreferencesStore.h"

#include "presets/TextReading.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace lumo::presets {
namespace {

constexpr int kReadBufferSize = 2048;
// Preference lines are short; this only bounds a damaged file.
constexpr std::size_t kLongestLine = 1 << 20;

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::mutex& storeLifetimeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

jucePreferencesManagerImplementation* thePreferences = nullptr;

namespace {
// Whether stores hold their saves (holdPreferenceSaves), for one made later.
bool preferenceSavesHeld = false;
}  // namespace

jucePreferencesManagerImplementation::jucePreferencesManagerImplementation(Clock clockToUse)
    : juce::PropertySet(true), clock(clockToUse ? std::move(clockToUse) : Clock(&steadyMilliseconds)) {}

jucePreferencesManagerImplementation::~jucePreferencesManagerImplementation() {
  stopTimer();
  try {
    if (hasPendingChanges() && !save()) juce::Logger::writeToLog(kPreferencesSaveFailedMessage);
  } catch (...) {
  }
}

void jucePreferencesManagerImplementation::loadFile(const juce::File& path) {
  // Every plug-in construction loads, on whichever thread the host creates
  // it: the file and the table change under the store's lock.
  const juce::ScopedLock lock(getLock());
  file = path;
  if (file == juce::File()) return;
  if (!file.exists()) file.create();
  // Only a regular file is read: a FIFO in its place would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error)) return;

  juce::FileInputStream input(file);
  if (!input.openedOk()) return;
  juce::BufferedInputStream in(input, kReadBufferSize);

  juce::StringPairArray& table = getAllProperties();
  while (!in.isExhausted()) {
    const std::string line = text::readLineBytes(in, kLongestLine).text;
    const std::size_t colon = line.find(':');
    const juce::String key = juce::String::fromUTF8(line.data(), static_cast<int>(std::min(colon, line.size())));
    if (key.isEmpty()) continue;
    const juce::String value =
        colon == std::string::npos ? juce::String() : juce::String::fromUTF8(line.c_str() + colon + 1);
    // Direct to the table: loading schedules no save. An existing key keeps
    // the form it was first stored in.
    table.set(key, value);
  }
}

juce::String jucePreferencesManagerImplementation::getValue(const juce::String& key,
                                                            const juce::String& defaultText) {
  const juce::ScopedLock lock(getLock());
  if (!containsKey(key)) setValue(key, defaultText);
  return juce::PropertySet::getValue(key, defaultText);
}

void jucePreferencesManagerImplementation::setValue(const juce::String& key, const juce::String& text) {
  if (key.isEmpty()) return;
  juce::PropertySet::setValue(key, juce::var(text));
}

bool jucePreferencesManagerImplementation::hasPendingChanges() const {
  const juce::ScopedLock lock(getLock());
  return needsSaving;
}

void jucePreferencesManagerImplementation::propertyChanged() {
  sendChangeMessage();
  needsSaving = true;
  lastChangeMs = clock();
  if (saveDelayMs > 0) {
    // A running timer is left alone: when it fires it waits for the rest of
    // the delay after this change.
    if (!savesHeld && !isTimerRunning()) startTimer(saveDelayMs);
  } else if (saveDelayMs == 0 && !save()) {
    juce::Logger::writeToLog(kPreferencesSaveFailedMessage);
  }
}

void jucePreferencesManagerImplementation::timerCallback() { saveIfDue(); }

void jucePreferencesManagerImplementation::saveIfDue() {
  std::int64_t waited = 0;
  {
    const juce::ScopedLock lock(getLock());
    if (!needsSaving || savesHeld) {
      stopTimer();
      return;
    }
    waited = clock() - lastChangeMs;
  }
  if (waited >= 0 && waited < saveDelayMs) {
    startTimer(static_cast<int>(saveDelayMs - waited));
    return;
  }
  if (!save()) juce::Logger::writeToLog(kPreferencesSaveFailedMessage);
}

void jucePreferencesManagerImplementation::holdSaves() {
  const juce::ScopedLock lock(getLock());
  savesHeld = true;
  if (!save()) juce::Logger::writeToLog(kPreferencesSaveFailedMessage);
  stopTimer();
}

void jucePreferencesManagerImplementation::resumeSaves() {
  const juce::ScopedLock lock(getLock());
  if (!savesHeld) return;
  savesHeld = false;
  if (needsSaving && saveDelayMs > 0) startTimer(saveDelayMs);
}

bool jucePreferencesManagerImplementation::save() {
  const juce::ScopedLock lock(getLock());
  if (!needsSaving) return true;
  needsSaving = false;
  stopTimer();
  if (file == juce::File()) return false;
  return writeTable();
}

bool jucePreferencesManagerImplementation::writeTable() {
  const juce::File temporary = file.exists() ? file.getNonexistentSibling(false) : file;
  juce::String text;
  const juce::StringPairArray& table = getAllProperties();
  for (int i = 0; i < table.size(); ++i) text << table.getAllKeys()[i] << ":" << table.getAllValues()[i] << "\r\n";

  // A standard stream reports short writes, which a full disk or a size
  // limit produce; only a complete temporary file may replace the old one.
  bool written = false;
  {
    std::ofstream out(temporary.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    out.write(text.toRawUTF8(), static_cast<std::streamsize>(text.getNumBytesAsUTF8()));
    out.flush();
    written = out.good();
    out.close();
    written = written && !out.fail();
  }
  // rename() replaces the old file in one step, so there is always either
  // the old or the new file.
  const bool moved = written && (temporary == file ||
                                 std::rename(temporary.getFullPathName().toRawUTF8(),
                                             file.getFullPathName().toRawUTF8()) == 0);
  if (!moved) {
    temporary.deleteFile();
    return false;
  }
  ++saveCount;
  return true;
}

jucePreferencesManagerImplementation& preferencesStore() {
  std::lock_guard<std::mutex> lock(storeLifetimeMutex());
  if (thePreferences == nullptr) {
    thePreferences = new jucePreferencesManagerImplementation();
    if (preferenceSavesHeld) thePreferences->holdSaves();
  }
  return *thePreferences;
}

jucePreferencesManagerImplementation& loadPreferences(const juce::File& path) {
  jucePreferencesManagerImplementation& store = preferencesStore();
  store.loadFile(path);
  return store;
}

void releasePreferences() {
  jucePreferencesManagerImplementation* store = nullptr;
  {
    std::lock_guard<std::mutex> lock(storeLifetimeMutex());
    store = thePreferences;
    thePreferences = nullptr;
  }
  delete store;
}

void holdPreferenceSaves() {
  std::lock_guard<std::mutex> lock(storeLifetimeMutex());
  preferenceSavesHeld = true;
  if (thePreferences != nullptr) thePreferences->holdSaves();
}

void resumePreferenceSaves() {
  std::lock_guard<std::mutex> lock(storeLifetimeMutex());
  preferenceSavesHeld = false;
  if (thePreferences != nullptr) thePreferences->resumeSaves();
}

}  // namespace lumo::presets
