#pragma once
// A library listener that notes every notification it hears, in order, as
// "banks", "subBanks" or "presets".

#include <string>
#include <vector>

#include "presets/PresetTreeListener.h"

namespace lumo::testing {

struct RecordingListener : PresetTreeListener {
  std::vector<std::string> heard;
  void banksChanged() override { heard.push_back("banks"); }
  void subBanksChanged() override { heard.push_back("subBanks"); }
  void presetsChanged() override { heard.push_back("presets"); }
};

}  // namespace lumo::testing
