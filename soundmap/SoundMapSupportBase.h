#pragma once
// The part of the sound map's door that does not depend on the live
// instrument: parameter-table queries, feature vectors, the library walk,
// names, categories, file paths and reading a preset's sound apart from the
// live program. The plug-in's implementation derives from it and adds what
// touches its own sound, editor and process lock; the headless map support
// of the command-line tool and the tests does the same with a record of its
// own.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/api/ISoundMapSupport.h"

class BankLibrary;

namespace lumo::plugin {
class ParameterTable;
}

class SoundMapSupportBase : public ISoundMapSupport {
 public:
  SoundMapSupportBase() = default;
  ~SoundMapSupportBase() override = default;

  // ---- Parameter table ----
  int getNextParameterIndex(int index) override;
  float getParameterWeight(int index) override;
  bool isLiveParameter(int index) override;
  int getParameterMorphKind(int index) override;
  ProgramRecord getDefaultProgram() override;
  void sanitizeProgram(ProgramRecord& record) override;
  void getParameterFeatures(std::vector<float>& out, const ProgramRecord& record) override;
  void getMatrixFeatures(std::vector<float>& out, const ProgramRecord& record) override {}
  float getParameterValue(int index, const ProgramRecord& record) override;
  // With a record: the table writes into it. With null: setLiveParameter.
  void setParameterValue(int index, ProgramRecord* record, float value) override;

  // ---- Library ----
  int32_t nextPresetIndex(int32_t id) override;
  std::string presetNameAt(int32_t id) override;
  int32_t originPresetId(int32_t id) override;
  std::string getPresetAuthor(int32_t id) override;
  int16_t getPresetCategory(int32_t id) override;
  bool readPresetProgram(int32_t id, ProgramRecord& record) override;
  std::unique_ptr<lumo::presets::CCPFileIO> openPresetSound(int32_t id) override;
  void readPresetSound(lumo::presets::CCPFileIO& file, ProgramRecord& record) override;

  // ---- Files ----
  std::string getPresetCachePath() override;
  std::string getMapBackgroundPath(bool absolute) override;

 protected:
  // The parameter table of the instrument, built before the map is used.
  virtual const lumo::plugin::ParameterTable& soundMapParameterTable() const = 0;
  // The preset library, or null when there is none.
  virtual BankLibrary* soundMapLibrary() const = 0;
  // A live change of one parameter (the instrument's own setter).
  virtual void setLiveParameter(int index, float value) = 0;

 private:
  class LibraryReading;
};
