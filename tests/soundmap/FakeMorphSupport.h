/*
 * A fake ISoundMapSupport for morph tests with four parameters, whose values are stored as raw
 * floats at the start of a ProgramRecord. sound and value write and read those slots, and the
 * overrides route parameter reads and writes through them. A write with no record counts as a live
 * change: it is logged in liveChanges and applied to current. setCurrentProgram records whether
 * the embedded process lock was held at that moment and counts the calls. Preset and file queries
 * return fixed failure or empty values.
 */
#pragma once
// A small instrument for morph tests: four parameters of chosen kinds whose
// values sit in the first floats of the program record, a live program, the
// live changes it was sent and whether the process lock was held while the
// live program was replaced.

#include <cstring>
#include <utility>
#include <vector>

#include "plugin/api/ISoundMapSupport.h"
#include "plugin/api/ProcessLockImpl.h"
#include "presets/CCPFileIO.h"

namespace lumo::soundmap {

class FakeMorphSupport : public ISoundMapSupport {
 public:
  static constexpr int kParameters = 4;
  // Parameter 0 continuous and live, 1 a switch, 2 stepped, 3 continuous
  // and not live.
  int kinds[kParameters] = {0, 1, 2, 0};
  bool live[kParameters] = {true, true, false, false};

  // current starts all zero, so every parameter reads 0 until set.
  FakeMorphSupport() { std::memset(static_cast<void*>(&current), 0, sizeof current); }

  // Copies up to kParameters values into the first float slots; missing values stay 0 and extra
  // ones are ignored. For example, sound({0.5f}) gives 0.5, 0, 0, 0.
  static ProgramRecord sound(std::vector<float> values) {
    ProgramRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    for (int p = 0; p < kParameters && p < int(values.size()); ++p) std::memcpy(slot(record, p), &values[std::size_t(p)], sizeof(float));
    return record;
  }
  static float value(const ProgramRecord& record, int p) {
    float v;
    // The const_cast only lets slot be reused; nothing is written through it.
    std::memcpy(&v, slot(const_cast<ProgramRecord&>(record), p), sizeof v);
    return v;
  }

  // A negative index starts the walk at 0, then 1, 2 and 3; after 3 it returns -1, which ends the
  // walk.
  int getNextParameterIndex(int index) override { return index < 0 ? 0 : index + 1 < kParameters ? index + 1 : -1; }
  float getParameterWeight(int) override { return 1.0f; }
  bool isLiveParameter(int index) override { return live[index]; }
  int getParameterMorphKind(int index) override { return kinds[index]; }
  ProgramRecord getDefaultProgram() override { return sound({}); }
  ProgramRecord getCurrentProgram() override { return current; }
  void setCurrentProgram(const ProgramRecord& record) override {
    // Sampled before the assignment, so tests can check that a program swap happened under the
    // process lock.
    lockedWhileSet = lock.isProcessLocked();
    current = record;
    ++programsSet;
  }
  void sanitizeProgram(ProgramRecord&) override {}
  void getParameterFeatures(std::vector<float>&, const ProgramRecord&) override {}
  void getMatrixFeatures(std::vector<float>&, const ProgramRecord&) override {}
  void notifyPresetChanged() override {}
  void closeSoundMap() override {}
  float getParameterValue(int index, const ProgramRecord& record) override { return value(record, index); }
  // With a record, only that record changes. With nullptr, the change goes live: it is logged and
  // written into current.
  void setParameterValue(int index, ProgramRecord* record, float v) override {
    if (record != nullptr) {
      std::memcpy(slot(*record, index), &v, sizeof v);
      return;
    }
    liveChanges.emplace_back(index, v);
    std::memcpy(slot(current, index), &v, sizeof v);
  }
  int32_t nextPresetIndex(int32_t) override { return -1; }
  // Every load reports failure (1), and the preset queries below answer with placeholders.
  int32_t loadPresetAt(int32_t) override { return 1; }
  std::string presetNameAt(int32_t) override { return "Error"; }
  std::string getPresetAuthor(int32_t) override { return ""; }
  int16_t getPresetCategory(int32_t) override { return 0; }
  lumo::presets::PresetFileSettings* getPresetFileSettings() override { return nullptr; }
  std::string getPresetCachePath() override { return "save\\presetCache.dat"; }
  std::string getMapBackgroundPath(bool) override { return "save\\mapBackground.png"; }
  ProcessLockImpl* getProcessLock() override { return &lock; }
  bool readPresetProgram(int32_t, ProgramRecord& record) override {
    record = sound({});
    return false;
  }
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetSound(int32_t) override { return nullptr; }
  void readPresetSound(lumo::presets::CCPFileIO&, ProgramRecord&) override {}

  ProgramRecord current;
  ProcessLockImpl lock;
  bool lockedWhileSet = false;
  int programsSet = 0;
  std::vector<std::pair<int, float>> liveChanges;

 private:
  // Byte offset of float slot p. For example, p = 2 lands 8 bytes into the record.
  static char* slot(ProgramRecord& record, int p) { return reinterpret_cast<char*>(&record) + sizeof(float) * std::size_t(p); }
};

}  // namespace lumo::soundmap
