#pragma once
// The one door through which the sound map (browser, list, map view, map
// builder, feature extraction, morpher) reaches the instrument: its presets,
// parameters, program record, files and editor. The plug-in object
// implements it; the map side keeps the pointer and never owns it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/model/ProgramRecord.h"

namespace lumo::presets {
class CCPFileIO;
class PresetFileSettings;
}

class ProcessLockImpl;

class ISoundMapSupport {
 public:
  using ProgramRecord = lumo::plugin::ProgramRecord;

  virtual ~ISoundMapSupport() = default;

  // ---- Parameters ----
  // index < 0: the smallest parameter index; else the next larger one, -1
  // after the last or for an index the table does not hold.
  virtual int getNextParameterIndex(int index) = 0;
  virtual float getParameterWeight(int index) = 0;  // sound-map weight, 0 when absent
  virtual bool isLiveParameter(int index) = 0;      // a host-visible parameter
  // 1 when morphing takes the dominant preset's value, 0 when it blends.
  virtual int getParameterMorphKind(int index) = 0;

  // ---- Programs ----
  virtual ProgramRecord getDefaultProgram() = 0;
  virtual ProgramRecord getCurrentProgram() = 0;
  // Copies the record over the live program and applies it to the engine,
  // keeping the audio silent for the swap itself (callers hold no lock).
  virtual void setCurrentProgram(const ProgramRecord& record) = 0;
  virtual void sanitizeProgram(ProgramRecord& record) = 0;
  // Appends weight x value for every parameter of the table, in index order.
  virtual void getParameterFeatures(std::vector<float>& out, const ProgramRecord& record) = 0;
  // Appends the modulation-matrix features; this instrument has none.
  virtual void getMatrixFeatures(std::vector<float>& out, const ProgramRecord& record) = 0;

  // ---- Editor ----
  virtual void notifyPresetChanged() = 0;
  virtual void closeSoundMap() = 0;

  // ---- Values ----
  virtual float getParameterValue(int index, const ProgramRecord& record) = 0;
  // With a record: writes into that record only. With null: a live change of
  // the instrument's sound (engine, editor and host follow).
  virtual void setParameterValue(int index, ProgramRecord* record, float value) = 0;

  // ---- Presets by packed identifier ----
  // The library walk: -1 starts it, -1 ends it. Only presets that exist are
  // visited, each once; the "All" bank is not walked.
  virtual int32_t nextPresetIndex(int32_t id) = 0;
  // Selects and loads the preset into the live instrument; 0 on success.
  virtual int32_t loadPresetAt(int32_t id) = 0;
  // The map asks only for identifiers of its walk; for one that names no
  // preset the answer is "Error" ("" from the plug-in, whose test interface
  // answers with the same operation).
  virtual std::string presetNameAt(int32_t id) = 0;
  virtual std::string getPresetAuthor(int32_t id) = 0;  // the bank's name
  virtual int16_t getPresetCategory(int32_t id) = 0;
  // The identifier of the same preset in its own bank: a preset chosen in
  // the "All" bank is listed there under another position, which the map,
  // built from the walk, does not know. Any other identifier is answered as
  // it is.
  virtual int32_t originPresetId(int32_t id) { return id; }

  virtual bool reservedQueryA() { return false; }
  virtual bool reservedQueryB() { return false; }

  // ---- Files ----
  virtual lumo::presets::PresetFileSettings* getPresetFileSettings() = 0;
  // save\presetCache.dat, relative to the data folder.
  virtual std::string getPresetCachePath() = 0;
  // save\mapBackground.png; with `absolute` the data folder and a separator
  // stand in front.
  virtual std::string getMapBackgroundPath(bool absolute) = 0;

  // The lock that keeps the audio silent while the live program is rewritten.
  virtual ProcessLockImpl* getProcessLock() = 0;

  // Reads the preset's sound into `record` without touching the live
  // instrument (no load, no host or editor callback): what the map builder
  // walks with. False when the preset does not exist or its file cannot be
  // read; `record` then holds the default sound.
  virtual bool readPresetProgram(int32_t id, ProgramRecord& record) = 0;
  // readPresetProgram in two halves, for the map's walk, which opens the
  // presets one after the other under the library lock and reads their
  // sounds on several threads: the preset's sound file opened (null when the
  // preset or its file does not exist; an open file keeps the contents it
  // had, whatever the library does meanwhile), then the sound that file
  // holds read over `record`, on any thread, touching nothing but the two.
  virtual std::unique_ptr<lumo::presets::CCPFileIO> openPresetSound(int32_t id) = 0;
  virtual void readPresetSound(lumo::presets::CCPFileIO& file, ProgramRecord& record) = 0;
};
