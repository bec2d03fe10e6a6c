// Construction and destruction of the plug-in object, and its place among the
// process-wide objects.

#include "plugin/LumoBrakV.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "editor/LumoBrakVEdit.h"
#include "plugin/sound/EngineThread.h"
#include "plugin/presetsession/ProcessWideState.h"
#include "engine/dsp/Allocation.h"
#include "presets/BankLibrary.h"
#include "presets/DataFolder.h"
#include "presets/LibraryLock.h"
#include "presets/PreferencesStore.h"
#include "presets/PresetFileSettings.h"
#include "platform/juce/GuiToolkit.h"
#include "platform/memory/PageMapping.h"

using lumo::plugin::ProgramRecord;

namespace {
constexpr std::size_t kDamagedEntriesListed = 10;

// Entries of the library that could not be read are listed under default
// names (or, holding preset data in the wrong place, left where they are):
// the user hears of them once, without a box that holds up the host.
void reportDamagedLibraryEntries(const BankLibrary& library) {
  const std::vector<std::string> damaged = library.damagedEntries();
  if (damaged.empty()) return;
  juce::String message =
      "Some entries of the preset library could not be read. They are listed under default names, or were "
      "left where they are:\n";
  for (std::size_t k = 0; k < damaged.size() && k < kDamagedEntriesListed; ++k)
    message << "\n" << juce::String::fromUTF8(damaged[k].c_str());
  if (damaged.size() > kDamagedEntriesListed)
    message << "\n... and " << juce::String(static_cast<int>(damaged.size() - kDamagedEntriesListed)) << " more";
  lumo::presets::warnUser(lumo::presets::WarningDelivery::WithoutWaiting, "Preset library", message);
}

void mapFreshPages(void* start, std::size_t bytes) { lumo::platform::mapPagesForWriting(start, bytes); }

constexpr lumo::engine::PageSource kFreshPages{&lumo::platform::takeFreshPages, &lumo::platform::giveBackPages};
}  // namespace


void* LumoBrakV::operator new(std::size_t bytes) {
  // The engine's blocks are mapped the same way from the first instance on,
  // its large ones on pages of their own.
  lumo::engine::setPageMapper(&mapFreshPages);
  lumo::engine::setPageSource(&kFreshPages);
  // The object itself too, from its first byte to its last: the audio
  // thread writes the engine in here, and no page of it may be shared with
  // a forked child (nor with another allocation).
  void* object = lumo::platform::takeFreshPages(bytes);
  if (object == nullptr) throw std::bad_alloc();
  return object;
}

void LumoBrakV::operator delete(void* object, std::size_t bytes) noexcept {
  lumo::platform::giveBackPages(object, bytes);
}

LumoBrakV::LumoBrakV(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumHostParameters),
      presetFileSettings_(new PresetFileSettings(lumo::presets::makeInstrumentFileSettings())) {
  auto& shared = lumo::plugin::processWideState();

  const std::string dataFolder =
      lumo::presets::getProductDataFolder(presetFileSettings_->productFolder(), presetFileSettings_->registryKey());

  // Control maps live in the data folder's "control" folder.
  controlManager_.openConfigurations(juce::File(dataFolder).getChildFile("control").getFullPathName().toStdString());

  {
    std::lock_guard<lumo::platform::CriticalSection> guard(lumo::plugin::instanceLock());
    // JUCE's GUI side is not started here: loading starts no process and
    // writes nothing outside the data folder. The first editor starts it.
    if (shared.theBankLibrary == nullptr) {
      shared.theBankLibrary = new BankLibrary(presetFileSettings_);
      reportDamagedLibraryEntries(*shared.theBankLibrary);
    }
    ++shared.instanceCount;
    countedInstance_ = true;
  }
  shared.theBankLibrary->addListener(&session_);

  // Every new instance loads the preferences file into the shared store.
  lumo::presets::loadPreferences(lumo::presets::preferencesFileIn(dataFolder));

  // The editor registers itself with the base as this plug-in's editor.
  LumoBrakVEdit* newEditor = services_.createEditor();
  if (newEditor == nullptr) {
    constructionFailed_ = true;
    return;
  }
  live_.setEditor(newEditor);

  // New bank files of the autoload folder, one instance at a time.
  {
    std::lock_guard<lumo::platform::CriticalSection> guard(lumo::plugin::autoloadLock());
    session_.autoloadBanks();
  }

  live_.createRecord();
  chunkCopy_ = std::make_unique<ProgramRecord>(live_.record());
  stateWithoutWaiting_ = lumo::engine::allocateArray<StateWithoutWaiting>(1);
  numProgramRecords_ = 1;
  numOutputPins_ = 2;

  if (audioMaster != nullptr) {
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing();
    hasVu(false);
    hasClip(false);
    canMono();
    programsAreChunks();
    setUniqueID(kUniqueId);
  }

  // No host can render yet: this thread may talk to the engine directly.
  lumo::plugin::EngineThreadScope constructing(threads_, false);
  initEngineState();
  live_.parameterTable().build();
  session_.loadFirstPresets();
  // The first sound starts as a sound a host restores does, at its settings:
  // an own chunk set at once plays it the same.
  engineLink_.startNewSound();
  // The motion tracks record into and play from the audio thread's copy of
  // the curves; a finished pass reaches the record's markers through
  // takeFinishedRecordings, on the audio thread that owns the record.
  motion_.start();
  // The first sound's effects get their lines before the first block.
  engine().serviceEffectLines();
  // A state read where nothing may wait starts from the first sound.
  if (stateWithoutWaiting_) stateWithoutWaiting_[0].state = live_.record();
  makeWaitingHostCalls();
}

LumoBrakV::~LumoBrakV() {
  // A preset load still running on the worker uses the record: finish it first.
  presetWorker_.stop();
  lumo::presets::LibraryLock::forgetPutOffWork(this);
  auto& shared = lumo::plugin::processWideState();
  bool settingsHeldByLibrary = false;
  if (shared.theBankLibrary != nullptr) shared.theBankLibrary->removeListener(&session_);

  motion_.stop();
  live_.releaseRecord();
  engine().freeBuffers();

  if (countedInstance_) {
    std::lock_guard<lumo::platform::CriticalSection> guard(lumo::plugin::instanceLock());
    --shared.instanceCount;
    if (shared.instanceCount <= 0) {
      shared.instanceCount = 0;
      BankLibrary* library = shared.theBankLibrary;
      library->forgetAll();
      // The library keeps the settings of the instance that created it; when
      // that instance is already gone, nobody else owns them.
      PresetFileSettings* librarySettings = library->settings();
      delete library;
      shared.theBankLibrary = nullptr;
      if (librarySettings != presetFileSettings_) delete librarySettings;
      lumo::presets::releasePreferences();
      lumo::platform::shutdownGuiToolkit();  // when an editor started it
    }
    settingsHeldByLibrary =
        shared.theBankLibrary != nullptr && shared.theBankLibrary->settings() == presetFileSettings_;
  }
  if (!settingsHeldByLibrary) delete presetFileSettings_;
  presetFileSettings_ = nullptr;
}
