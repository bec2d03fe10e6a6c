#pragma once
// Told after every change of the preset library's bank, sub-bank or preset lists.
class PresetTreeListener {
 public:
  virtual ~PresetTreeListener() = default;
  virtual void banksChanged() = 0;
  virtual void subBanksChanged() = 0;
  virtual void presetsChanged() = 0;
};
