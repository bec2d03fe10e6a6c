#pragma once
// Blends up to four program records into one, parameter by parameter, as
// the instrument's parameter table gives them: continuous parameters take
// the weighted mean, switches the value of the heaviest record, stepped
// parameters the weighted mean rounded to a whole number.

#include "plugin/api/ISoundMapSupport.h"

namespace lumo::soundmap {

// How a parameter blends (ISoundMapSupport::getParameterMorphKind).
enum MorphKind { kMorphContinuous = 0, kMorphSwitch = 1, kMorphStepped = 2 };

constexpr int kMorphSlots = 4;

class CMorphEngine {
 public:
  using ProgramRecord = ISoundMapSupport::ProgramRecord;

  explicit CMorphEngine(ISoundMapSupport* support = nullptr) : support_(support) {}
  virtual ~CMorphEngine() = default;

  void setSupport(ISoundMapSupport* support) { support_ = support; }
  ISoundMapSupport* support() const { return support_; }

  // Writes the blend of `records` (null where a slot is empty) with
  // `weights` into the parameters of `out`; the rest of `out` stays. Slots
  // with a weight of 0 or less (or no record) take no part. False, and `out`
  // untouched, when no slot takes part or there is no support.
  bool blendPresets(ProgramRecord& out, const ProgramRecord* const records[], const float weights[],
                    int count) const;

 private:
  ISoundMapSupport* support_ = nullptr;
};

}  // namespace lumo::soundmap
