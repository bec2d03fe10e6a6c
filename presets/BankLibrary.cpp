#include "presets/BankLibrary.h"

#include <algorithm>

BankLibrary::BankLibrary(PresetFileSettings* settings) : settings_(settings) {}

BankLibrary::~BankLibrary() = default;

void BankLibrary::addListener(PresetTreeListener* listener) { listeners_.push_back(listener); }

void BankLibrary::removeListener(PresetTreeListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void BankLibrary::forgetAll() { listeners_.clear(); }

void BankLibrary::notifyBanksChanged() {
  for (auto* l : listeners_) l->banksChanged();
}
void BankLibrary::notifySubBanksChanged() {
  for (auto* l : listeners_) l->subBanksChanged();
}
void BankLibrary::notifyPresetsChanged() {
  for (auto* l : listeners_) l->presetsChanged();
}

int32_t BankLibrary::getSubBankCount(int32_t bank) const { return 0; }

int32_t BankLibrary::getPresetCount(int32_t bank, int32_t subBank) const {
  return bank == realBankCount() ? 0 : -1;
}

const char* BankLibrary::getBankName(int32_t bank) const {
  return bank == realBankCount() ? "All" : "Error";
}
